// The lookup index behind FindSection and FindItem: hash tables of first-match positions,
// checked against the lists they describe on every use. Not part of the public interface.
#ifndef QUELVANE_INIFILE_LOOKUP_INDEX_H_
#define QUELVANE_INIFILE_LOOKUP_INDEX_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "inifile/ini_file.h"
#include "inifile/text.h"

namespace inifile {

// Open addressing with linear probing. A 32-bit slot holds position + 1 in its low bits (0:
// empty), as many as the table's positions need, and a tag of the text's hash in the bits
// above; the texts themselves stay in the list, so the table costs 4 bytes a slot. Only the
// first position of each text is kept. The tag lets a probe skip most strangers without
// reading their text, and tell a key of the same tag from a stranger that moved into the
// position (see LookupIndex::Judge).
// The table is sized once for the positions it will take; one that runs out of room
// refuses further entries and is rebuilt larger by its owner.
class PositionTable {
 public:
  static constexpr size_t kMaxPositions = UINT32_MAX - 1;

  static uint32_t Hash(std::string_view text);
  void Clear();
  // Empties the table and makes room for `count` texts at positions below `count`.
  void Reset(size_t count);
  // Whether two hashes agree in the bits that the slots keep.
  bool SameTag(uint32_t a, uint32_t b) const { return ((a ^ b) & tagMask) == 0; }
  size_t Count() const { return count; }
  // Asks the processor to fetch the slot where a search for `hash` starts.
  void Prefetch(uint32_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(slots.data() + SlotOf(hash));  // harmless on an empty table
#else
    (void)hash;
#endif
  }

  // `textAt(position)` gives the text stored at a position of the list. False when the
  // table has no room for the position; a text already present is left at its first place.
  template <typename TextAt>
  bool Insert(uint32_t hash, uint32_t position, std::string_view text, TextAt textAt);
  template <typename TextAt>
  bool Find(uint32_t hash, std::string_view text, TextAt textAt, uint32_t* position) const;

  // What a probe makes of a position whose stored hash matched.
  enum Verdict { kTake, kSkip, kStale };
  // Walks the positions stored under `hash` in probe order, asking `judge` about each;
  // returns kTake with the position, kSkip when none was taken, or kStale.
  template <typename Judge>
  Verdict Probe(uint32_t hash, Judge judge, uint32_t* position) const;

 private:
  // The high bits of the hash pick the slot, its low bits make the tag.
  size_t SlotOf(uint32_t hash) const {
    return static_cast<size_t>((static_cast<uint64_t>(hash) * slots.size()) >> 32);
  }
  uint32_t TagBits(uint32_t hash) const {
    return static_cast<uint32_t>(static_cast<uint64_t>(hash & tagMask) << positionBits);
  }

  std::vector<uint32_t> slots;
  size_t count = 0;
  size_t maxCount = 0;
  unsigned positionBits = 0;
  uint32_t positionMask = 0;  // of a slot
  uint32_t tagMask = 0;       // of a hash
};

template <typename TextAt>
bool PositionTable::Insert(uint32_t hash, uint32_t position, std::string_view text, TextAt textAt) {
  uint32_t found;
  if (Find(hash, text, textAt, &found)) return true;
  if (count >= maxCount || position >= positionMask) return false;
  size_t at = SlotOf(hash);
  while (slots[at] != 0) at = at + 1 == slots.size() ? 0 : at + 1;
  slots[at] = TagBits(hash) | (position + 1);
  ++count;
  return true;
}

template <typename Judge>
PositionTable::Verdict PositionTable::Probe(uint32_t hash, Judge judge, uint32_t* position) const {
  if (slots.empty()) return kSkip;
  uint32_t tag = TagBits(hash);
  for (size_t at = SlotOf(hash);; at = at + 1 == slots.size() ? 0 : at + 1) {
    uint32_t slot = slots[at];
    if (slot == 0) return kSkip;
    if ((slot & ~positionMask) != tag) continue;
    uint32_t candidate = (slot & positionMask) - 1;
    Verdict verdict = judge(candidate);
    if (verdict != kSkip) {
      *position = candidate;
      return verdict;
    }
  }
}

template <typename TextAt>
bool PositionTable::Find(uint32_t hash, std::string_view text, TextAt textAt,
                         uint32_t* position) const {
  auto judge = [&](uint32_t at) { return SameText(textAt(at), text) ? kTake : kSkip; };
  return Probe(hash, judge, position) == kTake;
}

// The index of one section's entries, with what it was built from: the list's size and
// storage, its last key, and where the run of entries with that key at the list's end starts
// with the key just before that run. A direct erase followed by an append keeps size and
// storage but, unless it changes no key at all, changes one of these.
struct ItemIndex {
  PositionTable table;
  size_t size = 0;
  const IniItem* data = nullptr;
  std::string lastKey;
  size_t lastRunStart = 0;
  std::string keyBeforeLastRun;
  bool built = false;
  bool complete = true;  // every entry appended so far has found room
};

class LookupIndex {
 public:
  // Lists shorter than these are scanned; a table does not pay for itself there.
  static constexpr size_t kMinIndexedItems = 24;
  static constexpr size_t kMinIndexedSections = 12;

  IniSection* FindSection(const std::vector<std::unique_ptr<IniSection>>& sections,
                          const std::string& name);
  IniItem* FindItem(IniSection* section, const std::string& key);
  void ItemsChanged(IniSection* section);
  void SectionsChanged(const std::vector<std::unique_ptr<IniSection>>& sections);
  // The reader's side: a section's index filled while its entries are parsed, sized from
  // the number of entries expected. StartItems gives none for a section that stays small.
  ItemIndex* StartItems(IniSection* section, size_t expected);
  void ItemAppended(ItemIndex* index, const std::vector<IniItem>& list);
  void FinishItems(IniSection* section, ItemIndex* index);

 private:
  // The usual case, that nothing changed since the last lookup, without a call.
  void SyncSections(const std::vector<std::unique_ptr<IniSection>>& sections) {
    bool unchanged = sections.size() == sectionsIndexed &&
                     (sectionsIndexed == 0 || sections.back().get() == lastSection);
    if (sectionsDirty || !unchanged) ResyncSections(sections);
  }
  void ResyncSections(const std::vector<std::unique_ptr<IniSection>>& sections);
  void AddSections(const std::vector<std::unique_ptr<IniSection>>& sections, size_t from);
  bool SectionsAppended(const std::vector<std::unique_ptr<IniSection>>& sections) const;
  // Builds the index from the list, with room for `room` entries (at least the list's).
  static void Rebuild(IniSection* section, ItemIndex* index, size_t room);
  void InsertAhead(ItemIndex* index, const std::vector<IniItem>& list, size_t at);
  static PositionTable::Verdict Judge(const PositionTable& table, const std::vector<IniItem>& list,
                                      uint32_t at, const std::string& key, uint32_t hash);
  static bool StillDescribes(const IniSection& section, const ItemIndex& index);
  static void Record(const IniSection& section, ItemIndex* index);

  PositionTable sectionTable;
  size_t sectionsIndexed = 0;
  const IniSection* lastSection = nullptr;
  bool sectionsDirty = true;
  std::unordered_map<const IniSection*, ItemIndex> items;
  // Entries the reader appended whose slots are being fetched; inserted in their order.
  static constexpr size_t kAhead = 16;
  uint32_t aheadHash[kAhead];
  uint32_t aheadPosition[kAhead];
  size_t aheadCount = 0;
  // items[sections[p]] for the section at position p once a lookup found it there, so that
  // FindSection can hand its entry index to the FindItem that follows without a map search.
  std::vector<ItemIndex*> indexAt;
  // The last section asked about, so that runs of lookups in one section skip the map.
  const IniSection* cachedSection = nullptr;
  ItemIndex* cachedIndex = nullptr;
};

}  // namespace inifile

#endif  // QUELVANE_INIFILE_LOOKUP_INDEX_H_
