// The lookup index: first-match positions of section names and of keys, kept in step with
// the library's own changes through its hooks and checked against the lists on every use.
//
// What the checks guarantee for a section's entries, which callers may change directly:
// an index is used only while the list has the size, the storage address and the last key
// it was built from, and a found position is taken only if it holds the key and the entry
// before it does not. So the answer equals the linear scan's first match after any direct
// change that moves the size or the storage (an append or an erase, one at a time between
// lookups), and after any one erase followed by one append: either the last key differs,
// or the appended key was already present and every entry behind the erased one moved up by
// exactly one place, which the check of the entry before the candidate sees. Not seen are
// several erases balanced by as many appends within the same capacity between two lookups,
// and keys or section names changed in place through the public fields.
#include "inifile/lookup_index.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace inifile {
namespace {

using SectionList = std::vector<std::unique_ptr<IniSection>>;

IniItem* ScanItems(IniSection* section, const std::string& key) {
  for (IniItem& item : section->items) {
    if (item.key == key) return &item;
  }
  return nullptr;
}

IniSection* ScanSections(const SectionList& sections, const std::string& name) {
  for (const auto& section : sections) {
    if (section->name == name) return section.get();
  }
  return nullptr;
}

}  // namespace

uint32_t PositionTable::Hash(std::string_view text) {
  size_t hash = std::hash<std::string_view>()(text);
  return static_cast<uint32_t>(hash ^ (static_cast<uint64_t>(hash) >> 32));
}

void PositionTable::Clear() {
  slots.clear();
  count = 0;
}

// Room for `count` texts at a load of at most three quarters.
void PositionTable::Reserve(size_t wanted) {
  size_t size = wanted + wanted / 3 + 1;
  if (size <= slots.size()) return;
  if (!slots.empty()) size = std::max(size, slots.size() * 2);
  std::vector<uint64_t> old;
  old.swap(slots);
  slots.assign(size, 0);
  for (uint64_t slot : old) {
    if (slot != 0) Place(slot);
  }
}

void PositionTable::Grow() { Reserve(slots.empty() ? 16 : slots.size()); }

void PositionTable::Place(uint64_t slot) {
  size_t at = SlotOf(static_cast<uint32_t>(slot >> 32));
  while (slots[at] != 0) at = at + 1 == slots.size() ? 0 : at + 1;
  slots[at] = slot;
}

IniSection* LookupIndex::FindSection(const SectionList& sections, const std::string& name) {
  if (sections.size() < kMinIndexedSections || sections.size() > PositionTable::kMaxPositions) {
    return ScanSections(sections, name);
  }
  SyncSections(sections);
  uint32_t position;
  auto nameAt = [&sections](uint32_t at) -> std::string_view { return sections[at]->name; };
  bool found = sectionTable.Find(PositionTable::Hash(name), name, nameAt, &position);
  return found ? sections[position].get() : nullptr;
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
  if (!index->built || !StillDescribes(*section, *index)) Rebuild(section, index);
  auto keyAt = [&list](uint32_t at) -> std::string_view { return list[at].key; };
  uint32_t hash = PositionTable::Hash(key);
  uint32_t position;
  if (!index->table.Find(hash, key, keyAt, &position)) return nullptr;
  if (position > 0 && list[position - 1].key == key) {
    // Entries moved up behind the index's back: it no longer holds first positions.
    Rebuild(section, index);
    if (!index->table.Find(hash, key, keyAt, &position)) return nullptr;
  }
  return &list[position];
}

void LookupIndex::BuildItems(IniSection* section) {
  if (section->items.size() < kMinIndexedItems ||
      section->items.size() > PositionTable::kMaxPositions) {
    return;
  }
  Rebuild(section, &items[section]);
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
    index.table.Insert(PositionTable::Hash(list[last].key), last, list[last].key, keyAt);
    Record(*section, &index);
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
void LookupIndex::SyncSections(const SectionList& sections) {
  bool unchanged = sections.size() == sectionsIndexed &&
                   (sectionsIndexed == 0 || sections.back().get() == lastSection);
  if (!sectionsDirty && unchanged) return;
  if (sectionsDirty || !SectionsAppended(sections)) {
    sectionTable.Clear();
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
  sectionTable.Reserve(sections.size());
  for (size_t at = from; at < sections.size(); ++at) {
    const std::string& name = sections[at]->name;
    sectionTable.Insert(PositionTable::Hash(name), static_cast<uint32_t>(at), name, nameAt);
  }
  sectionsIndexed = sections.size();
  lastSection = sections.empty() ? nullptr : sections.back().get();
}

// A large table does not fit the cache, so the slots are fetched a few entries ahead.
void LookupIndex::Rebuild(IniSection* section, ItemIndex* index) {
  constexpr size_t kAhead = 32;
  std::vector<IniItem>& list = section->items;
  auto keyAt = [&list](uint32_t at) -> std::string_view { return list[at].key; };
  PositionTable& table = index->table;
  table.Clear();
  table.Reserve(list.size());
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

bool LookupIndex::StillDescribes(const IniSection& section, const ItemIndex& index) {
  const std::vector<IniItem>& list = section.items;
  return list.size() == index.size && list.data() == index.data &&
         (list.empty() || list.back().key == index.lastKey);
}

void LookupIndex::Record(const IniSection& section, ItemIndex* index) {
  index->size = section.items.size();
  index->data = section.items.data();
  index->lastKey = section.items.empty() ? std::string() : section.items.back().key;
  index->built = true;
}

}  // namespace inifile
