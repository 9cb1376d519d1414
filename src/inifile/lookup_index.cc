// The lookup index: tables of first positions for the pairs of names and keys, for the names of
// the sections and for the keys of each large section, rebuilt from the lists whenever a change
// is not a plain append (the pairs' table only where the rebuild's cost is paid for).
#include "inifile/lookup_index.h"

#include <algorithm>
#include <cstdint>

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
  if (state.paired && pairsKept) {
    // The section's name is in the table once, with this section's place.
    auto isHere = [&](uint32_t at) {
      return at >> entryBits == position && SameText(items[at & entryMask].key, key);
    };
    uint32_t found;
    if (!pairs.Find(PairHash(section->name, key), isHere, &found)) return nullptr;
    return &items[found & entryMask];
  }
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
  DropPairs();
  ++handedOutCount;
  state.handedOut = true;
  state.indexed = false;
  state.keys.Clear();
  if (namesIndexed)
    handedOut.insert(std::upper_bound(handedOut.begin(), handedOut.end(), position), position);
}

// An append is added to the names' table; anything else moves positions, so it is rebuilt.
// An empty section appended is added to the pairs' table when it is the first of its name.
void LookupIndex::SectionInserted(size_t position) {
  states.insert(states.begin() + position, SectionState(sections[position].get()));
  bool atEnd = position + 1 == sections.size();
  if (namesIndexed) {
    const std::string& name = sections[position]->name;
    auto isKept = [&](uint32_t at) { return IsKeptName(at, name); };
    namesIndexed =
        atEnd && names.Insert(PositionTable::Hash(name), static_cast<uint32_t>(position), isKept);
  }
  if (!pairsKept && !pairsFilling) return;
  if (!atEnd || !sections[position]->items.empty()) {
    DropPairs();
    return;
  }
  states[position].paired = IsFirstOfName(position);
}

void LookupIndex::SectionErased(size_t position) {
  if (states[position].handedOut) --handedOutCount;
  states.erase(states.begin() + position);
  namesIndexed = false;
  DropPairs();
}

void LookupIndex::Cleared() {
  states.clear();
  names.Clear();
  handedOut.clear();
  namesIndexed = false;
  handedOutCount = 0;
  DropPairs();
}

void LookupIndex::ItemAppendedElsewhere(size_t position) {
  SectionState& state = states[position];
  if (state.indexed) AppendKey(position, &state);
  if (state.paired) AppendPair(position);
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

void LookupIndex::ItemErased(size_t position) {
  SectionState& state = states[position];
  state.indexed = false;
  if (state.paired) DropPairs();
}

void LookupIndex::StartDocument(size_t sectionCount, size_t entries, size_t largest) {
  DropPairs();
  if (handedOutCount != 0 || !StartPairs(&filler, sectionCount, entries, largest)) return;
  pairsFilling = true;
  filling = SIZE_MAX;
}

void LookupIndex::StartLoading(size_t position, size_t expected) {
  if (pairsFilling) {
    StartPairsOf(position);
    return;
  }
  if (expected < kMinIndexedItems || expected > PositionTable::kMaxPositions) return;
  SectionState& state = states[position];
  state.keys.Reset(expected);
  state.indexed = false;
  filling = position;
  filler.Start(&state.keys);
}

// Without a count beforehand, or with one that fell short, a large section is indexed now.
void LookupIndex::FinishLoading() {
  if (pairsFilling || !filler.Filling()) return;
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

// Of the sections not handed out, whose names only the library changes; the first of a name
// is the one that FindSection gives.
bool LookupIndex::IsFirstOfName(size_t position) {
  size_t first;
  return !states[position].handedOut && FindSection(sections[position]->name, &first) &&
         first == position;
}

size_t LookupIndex::EntryCount() const {
  size_t count = 0;
  for (const auto& section : sections) count += section->items.size();
  return count;
}

// Room for what the list holds and what the hints announce, with some to spare for appends;
// the positions' bits from the most sections and the largest section, if they leave enough
// for the tags. The entries that the list holds are added to `pairFiller`, which goes on. A
// short list, whose names are scanned, saves no probe by it.
bool LookupIndex::StartPairs(PositionFiller* pairFiller, size_t sectionCount, size_t entries,
                             size_t largest) {
  size_t held = 0;
  for (const auto& section : sections) {
    held += section->items.size();
    largest = std::max(largest, section->items.size());
  }
  entries = std::max(entries, held);
  sectionCount = std::max(sectionCount, sections.size());
  if (sectionCount < kMinIndexedSections) return false;
  unsigned bits = PositionTable::BitsFor(largest);
  uint64_t positions = static_cast<uint64_t>(sectionCount) << bits;
  if (bits >= 32 || PositionTable::BitsFor(positions) > 32 - kMinPairTagBits) return false;
  entryBits = bits;
  entryMask = static_cast<uint32_t>((uint64_t{1} << bits) - 1);
  pairs.Reset(entries + entries / 16 + 16, positions);
  for (SectionState& state : states) {
    state.keys.Clear();  // the pairs' table answers in their stead
    state.indexed = false;
  }
  pairFiller->Start(&pairs);
  for (size_t at = 0; at < sections.size(); ++at) {
    SectionState& state = states[at];
    state.paired = IsFirstOfName(at);
    if (!state.paired) continue;
    const IniSection& section = *sections[at];
    uint64_t seed = PositionTable::PairSeed(section.name);
    for (size_t entry = 0; entry < section.items.size(); ++entry) {
      uint32_t pair = static_cast<uint32_t>(at << entryBits | entry);
      pairFiller->AddHashed(pair, PositionTable::PairHash(seed, section.items[entry].key),
                            SamePairs());
    }
  }
  return true;
}

// Paid for by the lookups answered without the table since it was dropped, once they are as
// many as the document's entries; with a section handed out it waits as long again.
void LookupIndex::BuildPairsIfPaidFor() {
  size_t entries = EntryCount();
  if (entries > lookupsWithoutPairs) {  // the document grew meanwhile
    lookupsBeforePairs = entries - lookupsWithoutPairs;
    lookupsWithoutPairs = entries;
    return;
  }
  BuildPairs();
}

// The whole table from the list, unless the positions' bits leave too few for the tags or a
// section is handed out.
void LookupIndex::BuildPairs() {
  DropPairs();
  PositionFiller pairFiller;
  if (handedOutCount == 0 && StartPairs(&pairFiller, 0, 0, 0)) {
    pairsKept = pairFiller.FinishWith(SamePairs());
    if (pairsKept) return;
    DropPairs();
  }
}

void LookupIndex::DropPairs() {
  if (pairsFilling) filler.FinishWith(SamePairs());
  if (pairsKept || pairsFilling) {
    for (SectionState& state : states) state.paired = false;
  }
  pairsKept = pairsFilling = false;
  pairs.Clear();
  lookupsBeforePairs = lookupsWithoutPairs = std::max(EntryCount(), kMinIndexedItems);
}

// The first position of a key is kept; a table without room, or a section or entry place
// beyond its bits, drops it.
void LookupIndex::AppendPair(size_t position) {
  if (pairsFilling) {
    if (position != filling) StartPairsOf(position);
    if (position == filling) ItemAppended(position);
    return;
  }
  const IniSection& section = *sections[position];
  size_t last = section.items.size() - 1;
  uint64_t wide = static_cast<uint64_t>(position) << entryBits | last;
  uint32_t pair = static_cast<uint32_t>(wide);
  auto isSame = [&](uint32_t at) { return SamePairs()(at, pair); };
  bool fits = last <= entryMask && wide < UINT32_MAX;
  if (!fits || !pairs.Insert(PairHash(section.name, section.items[last].key), pair, isSame))
    DropPairs();
}

// The reader's filling of the pairs' table goes on with the section at `position`, whose
// positions must fit the table's.
void LookupIndex::StartPairsOf(size_t position) {
  if (!states[position].paired) {
    filling = SIZE_MAX;
    return;
  }
  if ((static_cast<uint64_t>(position) << entryBits) > UINT32_MAX) {
    DropPairs();
    return;
  }
  filling = position;
  fillingSeed = PositionTable::PairSeed(sections[position]->name);
}

// The finished filling is kept unless some pair found no room, when it is built again whole.
void LookupIndex::FinishDocument() {
  FinishLoading();
  if (!pairsFilling) return;
  pairsFilling = false;
  filling = SIZE_MAX;
  pairsKept = filler.FinishWith(SamePairs());
  if (!pairsKept) BuildPairs();
}

int LookupIndex::PairInGroups(const std::string& name, const std::string& key, uint32_t* pair) {
  bool absent;
  *pair = pairs.CandidateInGroups(PairHash(name, key), &absent);
  if (*pair != PositionTable::kNoPosition) return Ok;
  return absent ? MissingOf(name) : kUnsettled;
}

// The names' table is built by the time the pairs' table is (IsFirstOfName), and is dropped
// with it on any change but an append, so it answers alone here.
int LookupIndex::MissingOf(const std::string& name) {
  auto isName = [&](uint32_t at) { return SameText(sections[at]->name, name); };
  uint32_t found;
  if (namesIndexed && handedOut.empty()) {
    return names.Find(PositionTable::Hash(name), isName, &found) ? KeyNotFound : SectionNotFound;
  }
  size_t position;
  return FindSection(name, &position) ? KeyNotFound : SectionNotFound;
}

}  // namespace inifile
