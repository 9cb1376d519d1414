// The lookup index: tables of first positions for the names of the sections and for the keys
// of each large section, rebuilt from the lists whenever a change is not a plain append.
#include "inifile/lookup_index.h"

#include <algorithm>

#include "inifile/text.h"

namespace inifile {
namespace {

auto IsKeyAt(const std::vector<IniItem>& items, const std::string& key) {
  return [&items, &key](uint32_t at) { return SameText(items[at].key, key); };
}

}  // namespace

LookupIndex::LookupIndex(const SectionVector* sections) : sections(*sections) {}

IniItem* LookupIndex::ScanItems(IniSection* section, const std::string& key) {
  for (IniItem& item : section->items) {
    if (SameText(item.key, key)) return &item;
  }
  return nullptr;
}

// The names' table holds only sections not handed out, whose names only the library changes.
inline bool LookupIndex::IsKeptName(uint32_t position, const std::string& name) const {
  return !states[position].handedOut && SameText(sections[position]->name, name);
}

// The table answers for the sections not handed out; one of those handed out may come first.
bool LookupIndex::FindSection(const std::string& name, size_t* position) {
  if (sections.size() < kMinIndexedSections || sections.size() > PositionTable::kMaxPositions) {
    return ScanSections(name, position);
  }
  if (!namesIndexed) IndexNames();
  auto isKept = [&](uint32_t at) { return IsKeptName(at, name); };
  uint32_t kept;
  size_t first = names.Find(PositionTable::Hash(name), isKept, &kept) ? kept : sections.size();
  for (size_t at : handedOut) {
    if (at >= first) break;
    if (SameText(sections[at]->name, name)) {
      first = at;
      break;
    }
  }
  if (first == sections.size()) return false;
  *position = first;
  return true;
}

IniItem* LookupIndex::FindItem(size_t position, const std::string& key) {
  IniSection* section = sections[position].get();
  std::vector<IniItem>& items = section->items;
  SectionState& state = states[position];
  if (state.handedOut || items.size() < kMinIndexedItems ||
      items.size() > PositionTable::kMaxPositions) {
    return ScanItems(section, key);
  }
  if (!state.indexed) IndexKeys(position, items.size() + items.size() / 4 + 16);
  uint32_t found;
  if (!state.keys.Find(PositionTable::Hash(key), IsKeyAt(items, key), &found)) return nullptr;
  return &items[found];
}

void LookupIndex::HandOut(size_t position) {
  SectionState& state = states[position];
  if (state.handedOut) return;
  state.handedOut = true;
  state.indexed = false;
  state.keys.Clear();
  if (namesIndexed)
    handedOut.insert(std::upper_bound(handedOut.begin(), handedOut.end(), position), position);
}

// An append is added to the names' table; anything else moves positions, so it is rebuilt.
void LookupIndex::SectionInserted(size_t position) {
  states.insert(states.begin() + position, SectionState(sections[position].get()));
  if (!namesIndexed) return;
  const std::string& name = sections[position]->name;
  auto isKept = [&](uint32_t at) { return IsKeptName(at, name); };
  namesIndexed = position + 1 == sections.size() &&
                 names.Insert(PositionTable::Hash(name), static_cast<uint32_t>(position), isKept);
}

void LookupIndex::SectionErased(size_t position) {
  states.erase(states.begin() + position);
  namesIndexed = false;
}

void LookupIndex::Cleared() {
  states.clear();
  names.Clear();
  handedOut.clear();
  namesIndexed = false;
}

void LookupIndex::ItemAppendedElsewhere(size_t position) {
  SectionState& state = states[position];
  if (state.indexed) AppendKey(position, &state);
}

// A full table is rebuilt with twice the room, which keeps a run of appends cheap.
void LookupIndex::AppendKey(size_t position, SectionState* state) {
  const std::vector<IniItem>& items = sections[position]->items;
  if (items.size() > PositionTable::kMaxPositions) {
    state->indexed = false;
    return;
  }
  uint32_t last = static_cast<uint32_t>(items.size() - 1);
  const std::string& key = items[last].key;
  if (!state->keys.Insert(PositionTable::Hash(key), last, IsKeyAt(items, key)))
    IndexKeys(position, 2 * items.size());
}

void LookupIndex::ItemErased(size_t position) { states[position].indexed = false; }

void LookupIndex::StartLoading(size_t position, size_t expected) {
  if (expected < kMinIndexedItems || expected > PositionTable::kMaxPositions) return;
  SectionState& state = states[position];
  state.keys.Reset(expected);
  state.indexed = false;
  filling = position;
  filler.Start(&state.keys);
}

// Without a count beforehand, or with one that fell short, a large section is indexed now.
void LookupIndex::FinishLoading() {
  if (!filler.Filling()) return;
  const std::vector<IniItem>& items = sections[filling]->items;
  bool complete = filler.Finish(KeysOf(items));
  SectionState& state = states[filling];
  if (complete && items.size() <= PositionTable::kMaxPositions) {
    state.indexed = true;
  } else if (items.size() >= kMinIndexedItems) {
    IndexKeys(filling, items.size());
  }
}

void LookupIndex::IndexNames() {
  names.Reset(4 * sections.size());
  handedOut.clear();
  for (size_t at = 0; at < sections.size(); ++at) {
    if (states[at].handedOut) {
      handedOut.push_back(at);
      continue;
    }
    const std::string& name = sections[at]->name;
    auto isKept = [&](uint32_t p) { return IsKeptName(p, name); };
    names.Insert(PositionTable::Hash(name), static_cast<uint32_t>(at), isKept);
  }
  namesIndexed = true;
}

void LookupIndex::IndexKeys(size_t position, size_t room) {
  const std::vector<IniItem>& items = sections[position]->items;
  SectionState& state = states[position];
  auto keyAt = KeysOf(items);
  state.keys.Reset(std::max(room, items.size()));
  PositionFiller rebuild;
  rebuild.Start(&state.keys);
  for (size_t at = 0; at < items.size(); ++at)
    rebuild.Add(static_cast<uint32_t>(at), items[at].key, keyAt);
  state.indexed = rebuild.Finish(keyAt);
}

}  // namespace inifile
