// A lookup step by step, from the model's loop to GetStringValue: each step adds one thing that
// our lookup does, timed on the same loaded document, first passes in fresh processes and later
// passes alternately in one, so that what each step costs can be read off (docs/benchmarks.md).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_process.h"
#include "ini_generator.h"
#include "inifile/ini_file.h"
#include "inifile/lookup_index.h"
#include "inifile/position_table.h"
#include "inifile/text.h"

namespace {

using inifile::IniItem;
using inifile::IniSection;
using inifile::PositionTable;
using Clock = std::chrono::steady_clock;

constexpr size_t kLookupCount = 100000;
constexpr uint64_t kFileSeed = 1;
constexpr uint64_t kLookupSeed = 3;  // the micro-benchmarks' and the callgrind drivers' pairs

// The ladder's variants. The filler ones are the model with that many independent additions a
// lookup, which occupy the processor's window of instructions as a search's would but wait for
// no data; "2-pairs-table" is steps 2 and 3 in one probe of a table keyed by both texts (section
// name and key), which the library does not have; "2-directory" is step 3 with the names'
// table's probe replaced by one read of a directory at the name's hash, whose slot names the
// only section whose name falls there (or tells that none or several do), the name compared
// with the key at the end; "2-regions" is the pairs' table cut into regions, one for each slot of
// such a directory, holding the pairs of the sections whose names fall there, so that each
// section's pairs are filled within its region; "3-section-call" is step 3 behind a call as
// GetStringValue's, to tell the call's share of what ours adds to step 3; "4-ours-unprepared" is
// ours right after the load, nothing prepared (the harness's).
const std::vector<std::string>& VariantNames() {
  static const std::vector<std::string> names = {
    "0-model",
    "1-key",
    "2-keys-table",
    "2-pairs-table",
    "2-directory",
    "2-regions",
    "3-section",
    "3-section-call",
    "4-ours",
#if defined(__GNUC__) && defined(__x86_64__)
    "0-filler-50",
    "0-filler-100",
    "0-filler-150",
    "0-filler-200",
    "0-filler-250",
#endif
  };
  return names;
}
constexpr const char* kUnprepared = "4-ours-unprepared";

// `kCount` additions on five registers, five chains each as long as a fifth of them, begun
// afresh every lookup so that no chain runs from one lookup into the next. An assembler block
// that the compiler must keep and cannot shorten.
template <int kCount>
QUELVANE_ALWAYS_INLINE void Filler() {
#if defined(__GNUC__) && defined(__x86_64__)
  static_assert(kCount % 5 == 0, "five registers");
  if constexpr (kCount > 0) {
    uint64_t a = 0, b = 0, c = 0, d = 0, e = 0;
    asm volatile(
        ".rept %c5\n\t"
        "add $1, %0\n\tadd $1, %1\n\tadd $1, %2\n\tadd $1, %3\n\tadd $1, %4\n\t"
        ".endr"
        : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e)
        : "i"(kCount / 5));
  }
#endif
}

// The keys' table of a section, kept as the index keeps it (a table and whether it is kept).
struct KeptSection {
  PositionTable keys;
  bool indexed = false;
};

// The document as our library loaded it, with the places of the lookups' answers found before
// any timing, and the tables of names and keys built by the bench as the index builds them.
class Ladder {
 public:
  Ladder(inifile::IniFile* ini, const bench::Lookups* lookups) : ini(*ini), lookups(*lookups) {}

  // `entries[i]`: the place of lookup i's entry in its section's list. Reads the sections'
  // names and builds the tables; touches no entry but to read the keys into the tables. False
  // when a lookup's section is not in the document.
  bool Prepare(const std::vector<uint32_t>& entries);
  // Whether the prepared places hold the keys sought; run after the timing.
  bool PlacesHoldTheKeys() const;
  // One timed pass of the variant: ms, and the sum of the values' sizes in `*checksum`; -1 for
  // a name that is no variant.
  double Run(const std::string& variant, uint64_t* checksum);

 private:
  void IndexKeys(size_t position);
  void IndexNames();
  void IndexPairs();
  void IndexDirectory();
  void IndexRegions();
  const IniItem* FindInRegion(const std::string& name, const std::string& key) const;
  const IniItem* FindThroughDirectory(const std::string& name, const std::string& key) const;
  static uint32_t PairHash(const std::string& name, const std::string& key);
  // The fewest bits whose power of two is `count` or more.
  static unsigned BitsFor(size_t count) {
    unsigned bits = 0;
    while (bits < 63 && (size_t{1} << bits) < count) ++bits;
    return bits;
  }
  // The entry's place in a pair's position; the section's (or its place in a region) is above.
  uint32_t EntryOfPair(uint32_t position) const { return position & ((1u << pairItemBits) - 1); }
  QUELVANE_NO_INLINE const IniItem* FindPairOneByOne(const std::string& name,
                                                     const std::string& key) const;
  const IniItem* FindPair(const std::string& name, const std::string& key) const;
  QUELVANE_NO_INLINE const IniItem* FindKeyOneByOne(size_t position, const std::string& key) const;
  QUELVANE_NO_INLINE size_t FindSectionOneByOne(const std::string& name) const;
  const IniItem* FindKey(size_t position, const std::string& key) const;
  size_t FindSection(const std::string& name) const;
  // Step 3 with the copy, out of line and answering as GetStringValue does.
  QUELVANE_NO_INLINE int GetValue(const std::string& section, const std::string& key,
                                  std::string* value) const;

  template <typename Lookup>
  QUELVANE_NO_INLINE double TimePass(Lookup lookup, uint64_t* checksum) const;
  template <int kFiller>
  double RunModel(uint64_t* checksum) const;

  inifile::IniFile& ini;
  const bench::Lookups& lookups;
  std::vector<const IniSection*> sections;  // in list order
  std::vector<KeptSection> kept;            // one for each section
  PositionTable names;
  bool namesIndexed = false;
  // Each section's first entry of each key, at (section << pairItemBits | entry).
  PositionTable pairs;
  unsigned pairItemBits = 0;
  bool pairsIndexed = false;
  // At the name hash's high bits: position + 1 of the only section whose name falls there, 0
  // for none, kShared for several; while `directoryShift` is not 32.
  static constexpr uint32_t kShared = UINT32_MAX;
  std::vector<uint32_t> directory;
  unsigned directoryShift = 32;
  // The regions at the name hash's high bits, while `regionShift` is not 32: each a table of
  // its sections' pairs at (the section's place among them << pairItemBits | entry).
  struct Region {
    PositionTable pairs;
    static constexpr size_t kMaxSections = 4;
    const IniSection* sections[kMaxSections] = {};
    size_t sectionCount = 0;
  };
  std::vector<Region> regions;
  unsigned regionShift = 32;
  std::vector<size_t> sectionAt;        // lookup i's section
  std::vector<const IniItem*> entryAt;  // lookup i's entry
};

bool Ladder::Prepare(const std::vector<uint32_t>& entries) {
  std::vector<std::string> list;
  ini.GetSectionNames(&list);
  const inifile::IniFile& loaded = ini;
  std::unordered_map<std::string, size_t> positions;
  for (const std::string& name : list) {
    positions.emplace(name, sections.size());
    sections.push_back(loaded.FindSection(name));
  }
  kept.resize(sections.size());
  for (size_t at = 0; at < sections.size(); ++at) IndexKeys(at);
  IndexNames();
  IndexPairs();
  IndexDirectory();
  IndexRegions();
  for (size_t i = 0; i < lookups.size(); ++i) {
    auto found = positions.find(lookups[i].first);
    if (found == positions.end() || entries[i] >= sections[found->second]->items.size())
      return false;
    sectionAt.push_back(found->second);
    entryAt.push_back(sections[found->second]->items.data() + entries[i]);
  }
  return true;
}

bool Ladder::PlacesHoldTheKeys() const {
  for (size_t i = 0; i < lookups.size(); ++i) {
    if (entryAt[i]->key != lookups[i].second || FindKey(sectionAt[i], lookups[i].second) == nullptr)
      return false;
  }
  return true;
}

// As the reader fills a section's table while loading: room for its entries, then each key in
// list order through the filler.
void Ladder::IndexKeys(size_t position) {
  const std::vector<IniItem>& items = sections[position]->items;
  if (items.size() < inifile::LookupIndex::kMinIndexedItems) return;
  auto keyAt = [&items](uint32_t at) -> std::string_view { return items[at].key; };
  KeptSection& section = kept[position];
  section.keys.Reset(items.size());
  inifile::PositionFiller filler;
  filler.Start(&section.keys);
  for (size_t at = 0; at < items.size(); ++at)
    filler.Add(static_cast<uint32_t>(at), items[at].key, keyAt);
  section.indexed = filler.Finish(keyAt);
}

// As the index builds its names' table on the first lookup: room for four times the sections.
void Ladder::IndexNames() {
  if (sections.size() < inifile::LookupIndex::kMinIndexedSections) return;
  names.Reset(4 * sections.size());
  for (size_t at = 0; at < sections.size(); ++at) {
    const std::string& name = sections[at]->name;
    auto isName = [&](uint32_t p) { return inifile::SameText(sections[p]->name, name); };
    names.Insert(PositionTable::Hash(name), static_cast<uint32_t>(at), isName);
  }
  namesIndexed = true;
}

// Both hashes, the name's scattered over the key's: a bench stand-in for one hash of both texts.
uint32_t Ladder::PairHash(const std::string& name, const std::string& key) {
  return PositionTable::Hash(key) ^ (PositionTable::Hash(name) * 0x9E3779B1u);
}

// Positions are (section, entry) in as many bits as the sections times the largest section's
// entries take, and the table is Reset for that many: on wide 1.6 times the entries, so its
// slots are more than a table sized for the entries would have. Each probe is still one miss.
void Ladder::IndexPairs() {
  size_t largest = 0;
  for (const IniSection* section : sections) largest = std::max(largest, section->items.size());
  pairItemBits = BitsFor(largest);
  uint64_t range = static_cast<uint64_t>(sections.size()) << pairItemBits;
  if (sections.empty() || range > PositionTable::kMaxPositions) return;
  pairs.Reset(range);
  for (size_t s = 0; s < sections.size(); ++s) {
    const IniSection& section = *sections[s];
    for (size_t at = 0; at < section.items.size(); ++at) {
      const std::string& key = section.items[at].key;
      auto isPair = [&](uint32_t p) {
        const IniSection& other = *sections[p >> pairItemBits];
        return inifile::SameText(other.name, section.name) &&
               inifile::SameText(other.items[EntryOfPair(p)].key, key);
      };
      uint32_t position = static_cast<uint32_t>(s << pairItemBits | at);
      if (!pairs.Insert(PairHash(section.name, key), position, isPair)) return;
    }
  }
  pairsIndexed = true;
}

const IniItem* Ladder::FindPairOneByOne(const std::string& name, const std::string& key) const {
  size_t position = FindSection(name);
  return position == SIZE_MAX ? nullptr : FindKey(position, key);
}

// One hash of both texts, the first slot of its group showing the tag, the section's name and
// the entry's key compared; anything else out of line.
QUELVANE_ALWAYS_INLINE const IniItem* Ladder::FindPair(const std::string& name,
                                                       const std::string& key) const {
  if (pairsIndexed) {
    uint32_t at = pairs.FirstCandidate(PairHash(name, key));
    if (at != PositionTable::kNoPosition) {
      const IniSection& section = *sections[at >> pairItemBits];
      const IniItem& item = section.items[EntryOfPair(at)];
      if (inifile::SameText(section.name, name) && inifile::SameText(item.key, key)) return &item;
    }
  }
  return FindPairOneByOne(name, key);
}

// Sixteen slots or more a section: about one section in sixteen shares its slot and goes the
// names' table's way.
void Ladder::IndexDirectory() {
  if (!namesIndexed) return;
  unsigned bits = BitsFor(16 * sections.size());
  if (bits == 0 || bits > 31) return;
  directory.assign(size_t{1} << bits, 0);
  directoryShift = 32 - bits;
  for (size_t at = 0; at < sections.size(); ++at) {
    uint32_t& slot = directory[PositionTable::Hash(sections[at]->name) >> directoryShift];
    slot = slot == 0 ? static_cast<uint32_t>(at + 1) : kShared;
  }
}

// A slot that names one section answers for every name that falls there: that section's, or
// none in the document.
QUELVANE_ALWAYS_INLINE const IniItem* Ladder::FindThroughDirectory(const std::string& name,
                                                                   const std::string& key) const {
  if (directoryShift < 32) {
    uint32_t slot = directory[PositionTable::Hash(name) >> directoryShift];
    if (slot == 0) return nullptr;
    if (slot != kShared) {
      size_t position = slot - 1;
      const KeptSection& state = kept[position];
      const IniSection& section = *sections[position];
      if (state.indexed) {
        uint32_t at = state.keys.FirstCandidate(PositionTable::Hash(key));
        if (at != PositionTable::kNoPosition && inifile::SameText(section.items[at].key, key) &&
            inifile::SameText(section.name, name))
          return &section.items[at];
      }
    }
  }
  return FindPairOneByOne(name, key);
}

// As many regions as sections or more; a region of more than four sections has no table, and
// its names go the names' table's way (about one section in fifty on wide).
void Ladder::IndexRegions() {
  if (!namesIndexed || !pairsIndexed) return;
  unsigned bits = BitsFor(sections.size());
  if (bits == 0 || bits > 31) return;
  regions.resize(size_t{1} << bits);
  regionShift = 32 - bits;
  std::vector<uint32_t> regionOf(sections.size());
  for (size_t at = 0; at < sections.size(); ++at) {
    regionOf[at] = PositionTable::Hash(sections[at]->name) >> regionShift;
    Region& region = regions[regionOf[at]];
    if (region.sectionCount < Region::kMaxSections)
      region.sections[region.sectionCount] = sections[at];
    ++region.sectionCount;
  }
  for (Region& region : regions) {
    if (region.sectionCount > 0 && region.sectionCount <= Region::kMaxSections)
      region.pairs.Reset(region.sectionCount << pairItemBits);
  }
  for (size_t at = 0; at < sections.size(); ++at) {
    Region& region = regions[regionOf[at]];
    if (region.sectionCount > Region::kMaxSections) continue;
    uint32_t local = 0;
    while (region.sections[local] != sections[at]) ++local;
    const IniSection& section = *sections[at];
    for (size_t entry = 0; entry < section.items.size(); ++entry) {
      const std::string& key = section.items[entry].key;
      auto isPair = [&](uint32_t p) {
        const IniSection& other = *region.sections[p >> pairItemBits];
        return inifile::SameText(other.name, section.name) &&
               inifile::SameText(other.items[EntryOfPair(p)].key, key);
      };
      region.pairs.Insert(PairHash(section.name, key),
                          local << pairItemBits | static_cast<uint32_t>(entry), isPair);
    }
  }
}

// The region at the name's hash, its table probed with the pair's hash as the pairs' table is.
QUELVANE_ALWAYS_INLINE const IniItem* Ladder::FindInRegion(const std::string& name,
                                                           const std::string& key) const {
  if (regionShift < 32) {
    uint32_t nameHash = PositionTable::Hash(name);
    const Region& region = regions[nameHash >> regionShift];
    if (region.sectionCount - 1 < Region::kMaxSections) {
      uint32_t hash = PositionTable::Hash(key) ^ (nameHash * 0x9E3779B1u);
      uint32_t at = region.pairs.FirstCandidate(hash);
      if (at != PositionTable::kNoPosition) {
        const IniSection& section = *region.sections[at >> pairItemBits];
        const IniItem& item = section.items[EntryOfPair(at)];
        if (inifile::SameText(section.name, name) && inifile::SameText(item.key, key)) return &item;
      }
    }
  }
  return FindPairOneByOne(name, key);
}

const IniItem* Ladder::FindKeyOneByOne(size_t position, const std::string& key) const {
  const std::vector<IniItem>& items = sections[position]->items;
  auto isKey = [&](uint32_t at) { return inifile::SameText(items[at].key, key); };
  uint32_t found;
  if (kept[position].indexed) {
    return kept[position].keys.Find(PositionTable::Hash(key), isKey, &found) ? &items[found]
                                                                             : nullptr;
  }
  for (const IniItem& item : items) {
    if (item.key == key) return &item;
  }
  return nullptr;
}

size_t Ladder::FindSectionOneByOne(const std::string& name) const {
  auto isName = [&](uint32_t at) { return inifile::SameText(sections[at]->name, name); };
  uint32_t found;
  if (namesIndexed) return names.Find(PositionTable::Hash(name), isName, &found) ? found : SIZE_MAX;
  for (size_t at = 0; at < sections.size(); ++at) {
    if (inifile::SameText(sections[at]->name, name)) return at;
  }
  return SIZE_MAX;
}

// The key's hash, the first slot of its group showing the tag, the key there compared; anything
// else (rare) out of line. What GetStringValue does once it has the section.
QUELVANE_ALWAYS_INLINE const IniItem* Ladder::FindKey(size_t position,
                                                      const std::string& key) const {
  const KeptSection& state = kept[position];
  const std::vector<IniItem>& items = sections[position]->items;
  if (state.indexed) {
    uint32_t at = state.keys.FirstCandidate(PositionTable::Hash(key));
    if (at != PositionTable::kNoPosition && inifile::SameText(items[at].key, key))
      return &items[at];
  }
  return FindKeyOneByOne(position, key);
}

// The same for the section's name, or the scan of a list too short for a table, as ours.
QUELVANE_ALWAYS_INLINE size_t Ladder::FindSection(const std::string& name) const {
  if (namesIndexed) {
    uint32_t at = names.FirstCandidate(PositionTable::Hash(name));
    if (at != PositionTable::kNoPosition && inifile::SameText(sections[at]->name, name)) return at;
  } else {
    for (size_t at = 0; at < sections.size(); ++at) {
      if (inifile::SameText(sections[at]->name, name)) return at;
    }
  }
  return FindSectionOneByOne(name);
}

int Ladder::GetValue(const std::string& name, const std::string& key, std::string* value) const {
  size_t position = FindSection(name);
  if (position == SIZE_MAX) return inifile::SectionNotFound;
  const IniItem* item = FindKey(position, key);
  if (item == nullptr) return inifile::KeyNotFound;
  *value = item->value;
  return inifile::Ok;
}

// The harness's timed loop: the lookups in order, each answer's size summed.
template <typename Lookup>
double Ladder::TimePass(Lookup lookup, uint64_t* checksum) const {
  std::string value;
  uint64_t sum = 0;
  Clock::time_point start = Clock::now();
  for (size_t i = 0; i < lookups.size(); ++i) {
    lookup(i, &value);
    sum += value.size();
  }
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  *checksum = sum;
  return ms;
}

template <int kFiller>
double Ladder::RunModel(uint64_t* checksum) const {
  return TimePass(
      [&](size_t i, std::string* value) {
        Filler<kFiller>();
        *value = entryAt[i]->value;
      },
      checksum);
}

double Ladder::Run(const std::string& variant, uint64_t* checksum) {
  if (variant == "0-model") return RunModel<0>(checksum);
  if (variant == "0-filler-50") return RunModel<50>(checksum);
  if (variant == "0-filler-100") return RunModel<100>(checksum);
  if (variant == "0-filler-150") return RunModel<150>(checksum);
  if (variant == "0-filler-200") return RunModel<200>(checksum);
  if (variant == "0-filler-250") return RunModel<250>(checksum);
  if (variant == "1-key") {
    return TimePass(
        [&](size_t i, std::string* value) {
          const IniItem* item = entryAt[i];
          if (inifile::SameText(item->key, lookups[i].second)) *value = item->value;
        },
        checksum);
  }
  if (variant == "2-keys-table") {
    return TimePass(
        [&](size_t i, std::string* value) {
          const IniItem* item = FindKey(sectionAt[i], lookups[i].second);
          if (item != nullptr) *value = item->value;
        },
        checksum);
  }
  if (variant == "2-pairs-table") {
    return TimePass(
        [&](size_t i, std::string* value) {
          const IniItem* item = FindPair(lookups[i].first, lookups[i].second);
          if (item != nullptr) *value = item->value;
        },
        checksum);
  }
  if (variant == "2-directory") {
    return TimePass(
        [&](size_t i, std::string* value) {
          const IniItem* item = FindThroughDirectory(lookups[i].first, lookups[i].second);
          if (item != nullptr) *value = item->value;
        },
        checksum);
  }
  if (variant == "2-regions") {
    return TimePass(
        [&](size_t i, std::string* value) {
          const IniItem* item = FindInRegion(lookups[i].first, lookups[i].second);
          if (item != nullptr) *value = item->value;
        },
        checksum);
  }
  if (variant == "3-section") {
    return TimePass(
        [&](size_t i, std::string* value) {
          size_t position = FindSection(lookups[i].first);
          if (position == SIZE_MAX) return;
          const IniItem* item = FindKey(position, lookups[i].second);
          if (item != nullptr) *value = item->value;
        },
        checksum);
  }
  if (variant == "3-section-call") {
    return TimePass(
        [&](size_t i, std::string* value) { GetValue(lookups[i].first, lookups[i].second, value); },
        checksum);
  }
  if (variant != "4-ours" && variant != kUnprepared) return -1;
  return TimePass(
      [&](size_t i, std::string* value) {
        ini.GetStringValue(lookups[i].first, lookups[i].second, value);
      },
      checksum);
}

struct Inputs {
  std::string ini, lookups, entries;
};

Inputs InputsOf(const std::string& dir, bench::Shape shape) {
  std::string base = dir + "/" + bench::ShapeName(shape);
  return {base + ".ini", base + ".lookups", base + ".entries"};
}

// Each lookup's place in its section's list, from the generator's pairs in file order (keys
// are unique in a section, names in the document), without the document.
std::string EntryPlaces(const bench::GeneratedIni& ini, const bench::Lookups& lookups) {
  std::unordered_map<std::string, std::unordered_map<std::string, uint32_t>> wanted;
  for (const auto& pair : lookups) wanted[pair.first][pair.second] = 0;
  std::string current;
  uint32_t place = 0;
  for (const auto& pair : ini.pairs) {
    if (pair.first != current) current = pair.first, place = 0;
    auto keys = wanted.find(pair.first);
    if (keys != wanted.end()) {
      auto key = keys->second.find(pair.second);
      if (key != keys->second.end()) key->second = place;
    }
    ++place;
  }
  std::string places;
  for (const auto& pair : lookups) {
    uint32_t at = wanted[pair.first][pair.second];
    places.append(reinterpret_cast<const char*>(&at), sizeof at);
  }
  return places;
}

bool GenerateInputs(const std::string& dir, const std::vector<bench::Shape>& shapes) {
  for (bench::Shape shape : shapes) {
    bench::GeneratedIni ini = bench::GenerateIni(shape, kFileSeed);
    bench::Lookups lookups = bench::PickLookups(ini.pairs, kLookupCount, kLookupSeed);
    Inputs inputs = InputsOf(dir, shape);
    if (!bench::WriteFile(inputs.ini, ini.text) ||
        !bench::WriteFile(inputs.lookups, bench::LookupLines(lookups)) ||
        !bench::WriteFile(inputs.entries, EntryPlaces(ini, lookups))) {
      std::fprintf(stderr, "cannot write the inputs into %s\n", dir.c_str());
      return false;
    }
  }
  return true;
}

std::vector<uint32_t> ReadPlaces(const std::string& path) {
  std::vector<uint32_t> places(kLookupCount);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  places.resize(std::fread(places.data(), sizeof(uint32_t), places.size(), file));
  std::fclose(file);
  return places;
}

// A child: loads the shape, prepares (unless the variant is the unprepared one), then runs
// `rounds` rounds of `variants` (each round's order rotated; the first round, a warm-up, only
// when `rounds` > 1), printing one line a variant: its name and each pass's ms, then the
// checksum.
int RunChild(const std::string& dir, const std::string& shapeName,
             const std::vector<std::string>& variants, int rounds) {
  bench::Shape shape;
  if (!bench::ParseShape(shapeName, &shape)) return 2;
  Inputs inputs = InputsOf(dir, shape);
  bench::Lookups lookups = bench::ReadLookups(inputs.lookups);
  std::vector<uint32_t> places = ReadPlaces(inputs.entries);
  if (lookups.size() != kLookupCount || places.size() != kLookupCount) return 2;
  inifile::IniFile ini;
  if (ini.Load(inputs.ini) != inifile::Ok) return 2;
  Ladder ladder(&ini, &lookups);
  bool unprepared = variants.size() == 1 && variants[0] == kUnprepared;
  if (!unprepared && !ladder.Prepare(places)) return 3;
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, uint64_t> sums;
  for (int round = rounds > 1 ? -1 : 0; round < rounds; ++round) {
    for (size_t i = 0; i < variants.size(); ++i) {
      const std::string& variant = variants[(i + round + 1) % variants.size()];
      double ms = ladder.Run(variant, &sums[variant]);
      if (ms < 0) return 2;
      if (round >= 0) times[variant].push_back(ms);
    }
  }
  if (!unprepared && !ladder.PlacesHoldTheKeys()) return 3;
  for (const std::string& variant : variants) {
    std::printf("%s", variant.c_str());
    for (double ms : times[variant]) std::printf(" %.6f", ms);
    std::printf(" sum %llu\n", static_cast<unsigned long long>(sums[variant]));
  }
  return 0;
}

struct Options {
  int processes = 3;
  int rounds = 5;
  std::string dir;
  std::vector<bench::Shape> shapes = {bench::Shape::Config, bench::Shape::OneSection,
                                      bench::Shape::Wide};
};

struct Samples {
  std::vector<double> first, later;
};

// Runs a child and adds what it printed; false when it failed or its sums disagree.
bool Collect(const std::vector<std::string>& args, bool first,
             std::map<std::string, Samples>* samples, uint64_t* sum) {
  std::string output;
  if (!bench::RunSelf("ini_lookup_ladder", args, &output)) {
    std::string command;
    for (const std::string& arg : args) command += " " + arg;
    std::fprintf(stderr, "the child failed:%s\n", command.c_str());
    return false;
  }
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string variant, word;
    in >> variant;
    std::vector<double>& list = first ? (*samples)[variant].first : (*samples)[variant].later;
    while (in >> word && word != "sum") list.push_back(std::strtod(word.c_str(), nullptr));
    unsigned long long got = 0;
    in >> got;
    if (*sum == 0) *sum = got;
    if (got != *sum) {
      std::fprintf(stderr, "%s found other values (sum %llu, not %llu)\n", variant.c_str(), got,
                   static_cast<unsigned long long>(*sum));
      return false;
    }
  }
  return true;
}

// ns a lookup: the median and the fastest and slowest pass.
std::string Cell(const std::vector<double>& ms) {
  if (ms.empty()) return "—";
  double scale = 1e6 / kLookupCount;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f (%.1f–%.1f)", bench::Median(ms) * scale,
                *std::min_element(ms.begin(), ms.end()) * scale,
                *std::max_element(ms.begin(), ms.end()) * scale);
  return text;
}

bool MeasureShape(const Options& options, bench::Shape shape) {
  const char* name = bench::ShapeName(shape);
  std::vector<std::string> variants = VariantNames();
  variants.push_back(kUnprepared);
  std::map<std::string, Samples> samples;
  uint64_t sum = 0;
  for (int process = 0; process < options.processes; ++process) {
    for (size_t i = 0; i < variants.size(); ++i) {
      const std::string& variant = variants[(i + process) % variants.size()];
      if (!Collect({"--child", options.dir, name, "1", variant}, true, &samples, &sum))
        return false;
    }
    std::vector<std::string> args = {"--child", options.dir, name, std::to_string(options.rounds)};
    for (const std::string& variant : VariantNames()) args.push_back(variant);
    if (!Collect(args, false, &samples, &sum)) return false;
  }
  std::printf(
      "\n%s: ns a lookup, median (fastest–slowest); first passes: %d fresh processes a "
      "variant; later passes: %d rounds in each of %d processes, variants alternately\n\n",
      name, options.processes, options.rounds, options.processes);
  std::printf("| variant | first pass after the load | later passes |\n|---|---:|---:|\n");
  for (const std::string& variant : variants) {
    std::printf("| %s | %s | %s |\n", variant.c_str(), Cell(samples[variant].first).c_str(),
                Cell(samples[variant].later).c_str());
  }
  std::fflush(stdout);
  return true;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--processes" && i + 1 < argc) {
      options->processes = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--rounds" && i + 1 < argc) {
      options->rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--dir" && i + 1 < argc) {
      options->dir = argv[++i];
    } else if (arg == "--shapes" && i + 1 < argc) {
      if (!bench::ParseShapes(argv[++i], &options->shapes)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// ini_lookup_ladder [--processes N] [--rounds R] [--shapes ...] [--dir DIR]: the tables.
// ini_lookup_ladder --generate DIR SHAPE...: the inputs only.
// ini_lookup_ladder --child DIR SHAPE ROUNDS VARIANT...: one process's passes (as the tables'
// children, and alone for callgrind).
int main(int argc, char** argv) {
  if (argc >= 6 && std::strcmp(argv[1], "--child") == 0)
    return RunChild(argv[2], argv[3], std::vector<std::string>(argv + 5, argv + argc),
                    std::max(1, std::atoi(argv[4])));
  Options options;
  if (argc >= 3 && std::strcmp(argv[1], "--generate") == 0) {
    std::vector<bench::Shape> shapes;
    bench::Shape shape;
    for (int i = 3; i < argc; ++i) {
      if (!bench::ParseShape(argv[i], &shape)) return 2;
      shapes.push_back(shape);
    }
    return GenerateInputs(argv[2], shapes) ? 0 : 1;
  }
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: ini_lookup_ladder [--processes N] [--rounds R] [--dir DIR] "
                 "[--shapes config,one-section,wide]\n");
    return 2;
  }
  bool ownDir = options.dir.empty();
  if (ownDir) {
    char pattern[] = "/tmp/quelvane-ladder-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    options.dir = pattern;
  }
  // Generated in a child, so that this process stays small for the children it starts.
  std::vector<std::string> generate = {"--generate", options.dir};
  for (bench::Shape shape : options.shapes) generate.push_back(bench::ShapeName(shape));
  std::string ignored;
  bool ok = bench::RunSelf("ini_lookup_ladder", generate, &ignored);
  for (size_t i = 0; ok && i < options.shapes.size(); ++i)
    ok = MeasureShape(options, options.shapes[i]);
  if (ownDir) {
    for (bench::Shape shape : options.shapes) {
      Inputs inputs = InputsOf(options.dir, shape);
      for (const std::string& path : {inputs.ini, inputs.lookups, inputs.entries})
        std::remove(path.c_str());
    }
    rmdir(options.dir.c_str());
  }
  return ok ? 0 : 1;
}
