// The lookup index: first-match positions of section names and of keys, kept in step with
// the library's own changes through its hooks and checked against the lists on every use.
//
// What the checks guarantee for a section's entries, which callers may change directly:
// an index is used only while the list keeps the size, the storage address, the last key and
// the key just before the run of that last key that it was built from; otherwise the next
// lookup rebuilds it. One direct append or erase changes the size. One erase followed by one
// append (or the other way round, within the capacity) keeps size and storage, and either
// moves a different key into the last place, or moves the key before the last run up into
// it, or (the erased entry being in that run and the appended one of the same key) leaves
// every key where it was, so that first positions still hold. So the answer is the linear
// scan's first match after every change made through the library and after direct changes
// of at most one append, one erase, or one erase and one append between two lookups in the
// section. Not seen: several erases balanced by as many appends within the same capacity
// between two lookups, and keys changed in place through the public fields. A position is
// also believed only while the entry there has the key or another key of the same tag, and
// a key not found is looked for in the last entry: cheap checks that catch some of what the
// checks above cannot.
#include "inifile/lookup_index.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "inifile/prefault.h"
#include "inifile/text.h"

namespace inifile {
namespace {

using SectionList = std::vector<std::unique_ptr<IniSection>>;

IniItem* ScanItems(IniSection* section, const std::string& key) {
  for (IniItem& item : section->items) {
    if (SameText(item.key, key)) return &item;
  }
  return nullptr;
}

IniSection* ScanSections(const SectionList& sections, const std::string& name) {
  for (const auto& section : sections) {
    if (SameText(section->name, name)) return section.get();
  }
  return nullptr;
}

uint64_t Load8(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

uint64_t Load4(const char* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// Both halves of the full product folded together: one multiplication mixes every input
// bit into the high bits that pick a slot.
uint64_t MultiplyFold(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
  unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
#else
  uint64_t x = (a ^ (b >> 29)) * 0xBF58476D1CE4E5B9ULL;
  x ^= (b + 0x9E3779B97F4A7C15ULL) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
#endif
}

// How many bits it takes to write `value`.
unsigned BitsFor(uint64_t value) {
  unsigned bits = 0;
  while (bits < 64 && value >> bits != 0) ++bits;
  return bits;
}

constexpr uint64_t kSeed0 = 0xA0761D6478BD642FULL;
constexpr uint64_t kSeed1 = 0xE7037ED1A0B428DBULL;
constexpr uint64_t kSeed2 = 0x8EBC6AF09C88C6E3ULL;

}  // namespace

// Keys and names are short: up to 16 bytes take two loads (overlapping when shorter) and
// one multiplication; byte order does not matter for a hash used only within one process.
uint32_t PositionTable::Hash(std::string_view text) {
  const char* bytes = text.data();
  size_t size = text.size();
  uint64_t a, b;
  uint64_t seed = kSeed0 ^ size;
  if (size >= 8 && size <= 16) {
    a = Load8(bytes);
    b = Load8(bytes + size - 8);
  } else if (size >= 4 && size < 8) {
    a = Load4(bytes);
    b = Load4(bytes + size - 4);
  } else if (size > 0 && size < 4) {
    a = static_cast<uint64_t>(static_cast<unsigned char>(bytes[0])) << 16 |
        static_cast<uint64_t>(static_cast<unsigned char>(bytes[size / 2])) << 8 |
        static_cast<unsigned char>(bytes[size - 1]);
    b = 0;
  } else if (size == 0) {
    a = b = 0;
  } else {
    size_t at = 0;
    for (; at + 16 < size; at += 16) {
      seed = MultiplyFold(Load8(bytes + at) ^ kSeed1, Load8(bytes + at + 8) ^ seed);
    }
    a = Load8(bytes + size - 16);
    b = Load8(bytes + size - 8);
  }
  uint64_t hash = MultiplyFold(a ^ kSeed1, b ^ seed);
  hash = MultiplyFold(hash ^ kSeed2, size ^ kSeed1);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

void PositionTable::Clear() {
  slots.clear();
  count = 0;
  maxCount = 0;
  positionBits = 0;
  positionMask = 0;
  tagMask = 0;
}

// A load of at most three quarters. Positions 0 .. wanted - 1 are stored as 1 .. wanted.
void PositionTable::Reset(size_t wanted) {
  wanted = std::min<size_t>(std::max<size_t>(wanted, 4), kMaxPositions);
  size_t size = wanted + wanted / 3 + 1;
  if (size > slots.capacity()) {
    std::vector<uint32_t>().swap(slots);
    slots.reserve(size);
    PrefaultForWrite(slots.data(), size * sizeof(uint32_t));
  }
  slots.assign(size, 0);
  maxCount = wanted;
  count = 0;
  positionBits = BitsFor(wanted);
  positionMask = static_cast<uint32_t>((uint64_t{1} << positionBits) - 1);
  tagMask = positionBits >= 32 ? 0 : UINT32_MAX >> positionBits;
}

IniSection* LookupIndex::FindSection(const SectionList& sections, const std::string& name) {
  if (sections.size() < kMinIndexedSections || sections.size() > PositionTable::kMaxPositions) {
    return ScanSections(sections, name);
  }
  SyncSections(sections);
  uint32_t position;
  auto nameAt = [&sections](uint32_t at) -> std::string_view { return sections[at]->name; };
  if (!sectionTable.Find(PositionTable::Hash(name), name, nameAt, &position)) return nullptr;
  IniSection* section = sections[position].get();
  if (section->items.size() >= kMinIndexedItems) {
    ItemIndex*& index = indexAt[position];
    if (index == nullptr) index = &items[section];
    cachedSection = section;
    cachedIndex = index;
  }
  return section;
}

IniItem* LookupIndex::FindItem(IniSection* section, const std::string& key) {
  std::vector<IniItem>& list = section->items;
  if (list.size() < kMinIndexedItems || list.size() > PositionTable::kMaxPositions) {
    return ScanItems(section, key);
  }
  if (section != cachedSection) {
    cachedIndex = &items[section];
    cachedSection = section;
  }
  ItemIndex* index = cachedIndex;
  // The slot is fetched while the checks below wait for the list's last entry.
  uint32_t hash = PositionTable::Hash(key);
  index->table.Prefetch(hash);
  if (!index->built || !StillDescribes(*section, *index)) {
    Rebuild(section, index, list.size() + list.size() / 4 + 16);
  }
  uint32_t position;
  PositionTable::Verdict verdict = index->table.Probe(
      hash, [&](uint32_t at) { return Judge(index->table, list, at, key, hash); }, &position);
  // Not found, yet the last entry has the key: it was appended behind the index's back.
  bool appendedUnseen = verdict == PositionTable::kSkip && SameText(list.back().key, key);
  if (verdict == PositionTable::kStale || appendedUnseen) {
    // Entries moved behind the index's back: it no longer holds first positions.
    Rebuild(section, index, list.size() + list.size() / 4 + 16);
    auto keyAt = [&list](uint32_t at) -> std::string_view { return list[at].key; };
    if (!index->table.Find(hash, key, keyAt, &position)) return nullptr;
    verdict = PositionTable::kTake;
  }
  return verdict == PositionTable::kTake ? &list[position] : nullptr;
}

// A position stored for `key` (or for a key of the same tag) in an index that matches the
// list's size, storage and last keys. A position past the end, or an entry there whose key
// no longer has the stored tag, shows that entries moved behind the index's back.
inline PositionTable::Verdict LookupIndex::Judge(const PositionTable& table,
                                          const std::vector<IniItem>& list, uint32_t at,
                                          const std::string& key, uint32_t hash) {
  if (at >= list.size()) return PositionTable::kStale;
  if (SameText(list[at].key, key)) return PositionTable::kTake;
  // Another key of the same tag, as the table was built; or a stranger moved in.
  return table.SameTag(PositionTable::Hash(list[at].key), hash) ? PositionTable::kSkip
                                                                : PositionTable::kStale;
}

ItemIndex* LookupIndex::StartItems(IniSection* section, size_t expected) {
  if (expected < kMinIndexedItems || expected > PositionTable::kMaxPositions) return nullptr;
  ItemIndex* index = &items[section];
  index->built = false;
  index->complete = true;
  index->table.Reset(expected);
  return index;
}

// The key is hashed while the reader still has it in the cache; its slot is fetched and
// filled a few entries later, when it has arrived from memory.
void LookupIndex::ItemAppended(ItemIndex* index, const std::vector<IniItem>& list) {
  size_t last = list.size() - 1;
  if (last >= PositionTable::kMaxPositions) return;  // FinishItems sees the size
  uint32_t hash = PositionTable::Hash(list[last].key);
  index->table.Prefetch(hash);
  if (aheadCount == kAhead) InsertAhead(index, list, kAhead);
  aheadHash[aheadCount] = hash;
  aheadPosition[aheadCount] = static_cast<uint32_t>(last);
  ++aheadCount;
}

// Inserts the first `count` waiting entries and moves the rest to the front.
void LookupIndex::InsertAhead(ItemIndex* index, const std::vector<IniItem>& list, size_t count) {
  auto keyAt = [&list](uint32_t at) -> std::string_view { return list[at].key; };
  for (size_t i = 0; i < count; ++i) {
    if (!index->table.Insert(aheadHash[i], aheadPosition[i], list[aheadPosition[i]].key, keyAt)) {
      index->complete = false;  // more entries than counted: FinishItems rebuilds
    }
  }
  std::memmove(aheadHash, aheadHash + count, (aheadCount - count) * sizeof aheadHash[0]);
  std::memmove(aheadPosition, aheadPosition + count,
               (aheadCount - count) * sizeof aheadPosition[0]);
  aheadCount -= count;
}

// Without a started index (no count beforehand, or a count that fell short) a large
// section is indexed now.
void LookupIndex::FinishItems(IniSection* section, ItemIndex* index) {
  if (index != nullptr) InsertAhead(index, section->items, aheadCount);
  size_t size = section->items.size();
  if (size > PositionTable::kMaxPositions) return;
  if (index != nullptr && index->complete) {
    Record(*section, index);
  } else if (size >= kMinIndexedItems) {
    Rebuild(section, &items[section], size);
  }
}

// The library tells of every change: an entry appended is added, a change that leaves the
// keys alone keeps the index, anything else makes the next lookup rebuild it.
void LookupIndex::ItemsChanged(IniSection* section) {
  auto found = items.find(section);
  if (found == items.end() || !found->second.built) return;
  ItemIndex& index = found->second;
  std::vector<IniItem>& list = section->items;
  bool oldLastInPlace =
      index.size == 0 || (index.size <= list.size() && list[index.size - 1].key == index.lastKey);
  if (list.size() == index.size + 1 && oldLastInPlace &&
      list.size() <= PositionTable::kMaxPositions) {
    auto keyAt = [&list](uint32_t at) -> std::string_view { return list[at].key; };
    uint32_t last = static_cast<uint32_t>(list.size() - 1);
    if (index.table.Insert(PositionTable::Hash(list[last].key), last, list[last].key, keyAt)) {
      Record(*section, &index);
    } else {
      Rebuild(section, &index, 2 * list.size());  // full: doubling keeps appends cheap
    }
  } else if (list.size() == index.size && oldLastInPlace) {
    index.data = list.data();
  } else {
    index.built = false;
  }
}

void LookupIndex::SectionsChanged(const SectionList& sections) {
  if (!sectionsDirty && SectionsAppended(sections)) {
    AddSections(sections, sectionsIndexed);
    return;
  }
  sectionsDirty = true;
  cachedSection = nullptr;
  cachedIndex = nullptr;
  indexAt.clear();
  if (sections.empty()) {
    items.clear();
    return;
  }
  std::unordered_set<const IniSection*> live;
  for (const auto& section : sections) live.insert(section.get());
  for (auto it = items.begin(); it != items.end();) {
    it = live.count(it->first) ? std::next(it) : items.erase(it);
  }
}

bool LookupIndex::SectionsAppended(const SectionList& sections) const {
  return sections.size() > sectionsIndexed &&
         (sectionsIndexed == 0 || sections[sectionsIndexed - 1].get() == lastSection);
}

// The reader appends sections without telling; appends are picked up here.
void LookupIndex::ResyncSections(const SectionList& sections) {
  if (sectionsDirty || !SectionsAppended(sections)) {
    sectionTable.Clear();
    indexAt.clear();
    sectionsIndexed = 0;
    lastSection = nullptr;
    sectionsDirty = false;
  }
  AddSections(sections, sectionsIndexed);
}

void LookupIndex::AddSections(const SectionList& sections, size_t from) {
  if (sections.size() > PositionTable::kMaxPositions) {
    sectionsDirty = true;
    return;
  }
  auto nameAt = [&sections](uint32_t at) -> std::string_view { return sections[at]->name; };
  for (size_t at = from; at < sections.size(); ++at) {
    const std::string& name = sections[at]->name;
    if (!sectionTable.Insert(PositionTable::Hash(name), static_cast<uint32_t>(at), name, nameAt)) {
      // Full: start again with room for twice as many.
      sectionTable.Reset(2 * sections.size());
      at = static_cast<size_t>(-1);
    }
  }
  indexAt.resize(sections.size(), nullptr);
  sectionsIndexed = sections.size();
  lastSection = sections.empty() ? nullptr : sections.back().get();
}

// A large table does not fit the cache, so the slots are fetched a few entries ahead.
void LookupIndex::Rebuild(IniSection* section, ItemIndex* index, size_t room) {
  constexpr size_t kAhead = 32;
  std::vector<IniItem>& list = section->items;
  auto keyAt = [&list](uint32_t at) -> std::string_view { return list[at].key; };
  PositionTable& table = index->table;
  table.Reset(std::max(room, list.size()));
  uint32_t hashes[kAhead];
  for (size_t at = 0; at < kAhead && at < list.size(); ++at) {
    hashes[at] = PositionTable::Hash(list[at].key);
    table.Prefetch(hashes[at]);
  }
  for (size_t at = 0; at < list.size(); ++at) {
    uint32_t hash = hashes[at % kAhead];
    if (at + kAhead < list.size()) {
      uint32_t ahead = PositionTable::Hash(list[at + kAhead].key);
      hashes[at % kAhead] = ahead;
      table.Prefetch(ahead);
    }
    table.Insert(hash, static_cast<uint32_t>(at), list[at].key, keyAt);
  }
  Record(*section, index);
}

inline bool LookupIndex::StillDescribes(const IniSection& section, const ItemIndex& index) {
  const std::vector<IniItem>& list = section.items;
  if (list.size() != index.size || list.data() != index.data) return false;
  if (list.empty()) return true;
  return SameText(list.back().key, index.lastKey) &&
         (index.lastRunStart == 0 ||
          SameText(list[index.lastRunStart - 1].key, index.keyBeforeLastRun));
}

void LookupIndex::Record(const IniSection& section, ItemIndex* index) {
  const std::vector<IniItem>& list = section.items;
  index->size = list.size();
  index->data = list.data();
  index->built = true;
  if (list.empty()) {
    index->lastKey.clear();
    index->lastRunStart = 0;
    index->keyBeforeLastRun.clear();
    return;
  }
  index->lastKey = list.back().key;
  size_t start = list.size() - 1;
  while (start > 0 && list[start - 1].key == index->lastKey) --start;
  index->lastRunStart = start;
  index->keyBeforeLastRun = start > 0 ? list[start - 1].key : std::string();
}

}  // namespace inifile
