// The lookup index behind the document's section and key lookups: the first positions of
// names and keys, told of every change by its one owner, SectionList. Not public interface.
#ifndef QUELVANE_INIFILE_LOOKUP_INDEX_H_
#define QUELVANE_INIFILE_LOOKUP_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inifile/ini_file.h"
#include "inifile/position_table.h"
#include "inifile/text.h"

namespace inifile {

using SectionVector = std::vector<std::unique_ptr<IniSection>>;

// Every answer is the linear scan's first match. Only SectionList, which owns the list, uses
// an index: it reports each change it makes, so the tables of the sections it has not handed
// out for changing describe them exactly. A section handed out may be changed by its holder in any
// way: its entries are scanned and its name is compared on every lookup, until it leaves the
// list (a removal, a Clear or a Load).
class LookupIndex {
 public:
  // Lists shorter than these are scanned; a table does not pay for itself there.
  static constexpr size_t kMinIndexedItems = 24;
  static constexpr size_t kMinIndexedSections = 12;

 private:
  friend class SectionList;

  // The index of `sections`, which must outlive it and change only as reported below.
  explicit LookupIndex(const SectionVector* sections);

  // The first section named `name`: true with its place in the list, else false.
  bool FindSection(const std::string& name, size_t* position);
  // The first entry with `key` in the section at `position`, or null.
  IniItem* FindItem(size_t position, const std::string& key);
  // The first entry with `key` in the first section named `name`: Ok with it in `*item`, else
  // SectionNotFound or KeyNotFound. FindSection and FindItem in one pass, inline where both
  // tables answer: the getters' path.
  int FindEntry(const std::string& name, const std::string& key, const IniItem** item);
  // FindEntry's answer where both tables' first candidates settle it, which is the common
  // lookup's whole path; kUnsettled where FindEntry must be asked. Nothing is called on the
  // way but a table's search past its first group of slots (a text further on, or a miss).
  int FindEntryAtOnce(const std::string& name, const std::string& key, const IniItem** item) const;
  static constexpr int kUnsettled = -1;
  // The section at `position` has been handed out for changing.
  void HandOut(size_t position);

  // The library's changes, each reported right after it was made to the list.
  void SectionInserted(size_t position);
  void SectionErased(size_t position);
  void Cleared();
  void ItemAppended(size_t position);
  void ItemErased(size_t position);

  // The reader's side: `expected` entries are about to be appended to the section at
  // `position`, the list's last; their keys are indexed as they come (ItemAppended) and
  // FinishLoading ends that. A count that falls short costs a rebuild, nothing else.
  void StartLoading(size_t position, size_t expected);
  void FinishLoading();

  // A lookup reads its section's state on one cache line: the table and the section itself,
  // without the list's slot on the way.
  struct alignas(64) SectionState {
    explicit SectionState(const IniSection* section) : section(section) {}
    PositionTable keys;         // first positions of the keys, while `indexed`
    const IniSection* section;  // the list's section at the state's place
    bool indexed = false;
    bool handedOut = false;
  };
  static_assert(sizeof(void*) != 8 || sizeof(SectionState) == 64, "a state a cache line");

  static IniItem* ScanItems(IniSection* section, const std::string& key);
  bool ScanSections(const std::string& name, size_t* position) const;
  bool IsKeptName(uint32_t position, const std::string& name) const;
  void IndexNames();
  void IndexKeys(size_t position, size_t room);
  void AppendKey(size_t position, SectionState* state);
  void ItemAppendedElsewhere(size_t position);
  // A list's keys as the position tables read them.
  static auto KeysOf(const std::vector<IniItem>& items) {
    return [&items](uint32_t at) -> std::string_view { return items[at].key; };
  }

  const SectionVector& sections;
  std::vector<SectionState> states;  // one for each section, in list order
  // First positions of the names of sections not handed out, and the places of the sections
  // handed out in increasing order, while `namesIndexed`.
  PositionTable names;
  std::vector<size_t> handedOut;
  bool namesIndexed = false;
  PositionFiller filler;
  size_t filling = 0;  // the section the filler works on
};

inline bool LookupIndex::ScanSections(const std::string& name, size_t* position) const {
  for (size_t at = 0; at < sections.size(); ++at) {
    if (SameText(sections[at]->name, name)) {
      *position = at;
      return true;
    }
  }
  return false;
}

// The names' table answers alone while no section is handed out, a short list is scanned
// here, and a section's keys' table answers whenever it is kept (`indexed`); anything else
// goes the general way, out of line.
QUELVANE_ALWAYS_INLINE int LookupIndex::FindEntry(const std::string& name, const std::string& key,
                                                  const IniItem** item) {
  size_t position;
  if (namesIndexed && handedOut.empty()) {
    auto isName = [&](uint32_t at) { return SameText(sections[at]->name, name); };
    uint32_t found;
    if (!names.Find(PositionTable::Hash(name), isName, &found)) return SectionNotFound;
    position = found;
  } else if (sections.size() < kMinIndexedSections) {
    if (!ScanSections(name, &position)) return SectionNotFound;
  } else if (!FindSection(name, &position)) {
    return SectionNotFound;
  }
  const SectionState& state = states[position];
  const IniItem* entry;
  if (state.indexed) {
    const std::vector<IniItem>& items = sections[position]->items;
    auto isKey = [&](uint32_t at) { return SameText(items[at].key, key); };
    uint32_t found;
    if (!state.keys.Find(PositionTable::Hash(key), isKey, &found)) return KeyNotFound;
    entry = &items[found];
  } else {
    entry = FindItem(position, key);
    if (entry == nullptr) return KeyNotFound;
  }
  *item = entry;
  return Ok;
}

// Only sections not handed out are in the names' table, a short list is scanned, and an
// indexed section's keys' table describes it: a candidate that holds the text sought is the
// first match. Both tables are Reset before they are marked as kept (IndexNames, IndexKeys,
// StartLoading), as FirstCandidate requires.
QUELVANE_ALWAYS_INLINE int LookupIndex::FindEntryAtOnce(const std::string& name,
                                                        const std::string& key,
                                                        const IniItem** item) const {
  size_t position;
  if (namesIndexed && handedOut.empty()) {
    uint32_t candidate = names.FirstCandidate(PositionTable::Hash(name));
    if (candidate == PositionTable::kNoPosition) {
      bool absent;
      candidate = names.CandidateInGroups(name, &absent);
      if (candidate == PositionTable::kNoPosition) return absent ? SectionNotFound : kUnsettled;
    }
    if (!SameText(states[candidate].section->name, name)) return kUnsettled;
    position = candidate;
  } else if (sections.size() >= kMinIndexedSections) {
    return kUnsettled;
  } else if (!ScanSections(name, &position)) {
    return SectionNotFound;
  }
  const SectionState& state = states[position];
  const IniSection& section = *state.section;
  if (!state.indexed) return kUnsettled;
  uint32_t at = state.keys.FirstCandidate(PositionTable::Hash(key));
  if (at == PositionTable::kNoPosition) {
    bool absent;
    at = state.keys.CandidateInGroups(key, &absent);
    if (at == PositionTable::kNoPosition) return absent ? KeyNotFound : kUnsettled;
  }
  if (!SameText(section.items[at].key, key)) return kUnsettled;
  *item = &section.items[at];
  return Ok;
}

// Inline, since the reader calls it for every entry it appends: the section being filled
// hands the new key to the filler while the entry's bytes are in the cache.
inline void LookupIndex::ItemAppended(size_t position) {
  if (position != filling || !filler.Filling()) {
    ItemAppendedElsewhere(position);
    return;
  }
  const std::vector<IniItem>& items = sections[position]->items;
  uint32_t last = static_cast<uint32_t>(items.size() - 1);
  filler.Add(last, items[last].key, KeysOf(items));
}

}  // namespace inifile

#endif  // QUELVANE_INIFILE_LOOKUP_INDEX_H_
