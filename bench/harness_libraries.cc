// The per-library phases of the harness: ours, inih (a parser only, whose pairs we keep in
// a vector), SimpleIni and Boost.PropertyTree's INI parser, plus two floors: building our
// model from its texts in memory, and reading the file.
#include "harness_libraries.h"

#include <ini.h>
#include <sys/resource.h>

// Debian builds SimpleIni with its ICU converter; narrow text is taken as bytes either way.
// The case-sensitive form is used, as our lookups are.
#define SI_CONVERT_ICU
#include <SimpleIni.h>

#include <algorithm>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "inifile/ini_file.h"
#include "inifile/prefault.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Times `load` and records the peak growth over it.
template <typename Load>
void TimeLoad(Measurement* result, Load load) {
  long before = PeakRssKb();
  Clock::time_point start = Clock::now();
  load();
  result->loadMs = MsSince(start);
  result->peakKb = PeakRssKb() - before;
}

// Times the lookups in the list's order, the sizes of their answers summed into the checksum.
template <typename Lookup>
void TimeLookups(const Lookups& lookups, Measurement* result, Lookup lookup) {
  Clock::time_point start = Clock::now();
  for (const auto& pair : lookups) result->checksum += lookup(pair.first, pair.second);
  result->lookupMs = MsSince(start);
}

// Times `load`, records the peak growth over it, then times `lookup` and `save`.
template <typename Load, typename Lookup, typename Save>
void RunPhases(const Lookups& lookups, Measurement* result, Load load, Lookup lookup, Save save) {
  TimeLoad(result, load);
  TimeLookups(lookups, result, lookup);
  Clock::time_point start = Clock::now();
  save();
  result->saveMs = MsSince(start);
}

void MeasureOurs(const std::string& path, const Lookups& lookups, const std::string& savePath,
                 Measurement* result) {
  inifile::IniFile ini;
  std::string value;
  RunPhases(
      lookups, result, [&] { result->loaded = ini.Load(path) == inifile::Ok; },
      [&](const std::string& section, const std::string& key) {
        ini.GetStringValue(section, key, &value);
        return value.size();
      },
      [&] { ini.SaveTo(savePath); });
}

void MeasureSimpleIni(const std::string& path, const Lookups& lookups, const std::string& savePath,
                      Measurement* result) {
  CSimpleIniCaseA ini(false, false, false);
  std::string value;
  RunPhases(
      lookups, result, [&] { result->loaded = ini.LoadFile(path.c_str()) >= 0; },
      [&](const std::string& section, const std::string& key) {
        value = ini.GetValue(section.c_str(), key.c_str(), "");
        return value.size();
      },
      [&] { ini.SaveFile(savePath.c_str(), false); });
}

void MeasureBoost(const std::string& path, const Lookups& lookups, const std::string& savePath,
                  Measurement* result) {
  boost::property_tree::ptree tree;
  std::string value;
  RunPhases(
      lookups, result, [&] { boost::property_tree::read_ini(path, tree); },
      [&](const std::string& section, const std::string& key) {
        auto found = tree.find(section);
        if (found == tree.not_found()) return size_t{0};
        auto item = found->second.find(key);
        if (item == found->second.not_found()) return size_t{0};
        value = item->second.data();
        return value.size();
      },
      [&] { boost::property_tree::write_ini(savePath, tree); });
}

struct InihEntry {
  std::string section, key, value;
};

int KeepInihEntry(void* user, const char* section, const char* key, const char* value) {
  static_cast<std::vector<InihEntry>*>(user)->push_back({section, key, value});
  return 1;
}

void MeasureInih(const std::string& path, Measurement* result) {
  std::vector<InihEntry> entries;
  long before = PeakRssKb();
  Clock::time_point start = Clock::now();
  result->loaded = ini_parse(path.c_str(), KeepInihEntry, &entries) == 0;
  result->loadMs = MsSince(start);
  result->peakKb = PeakRssKb() - before;
  result->checksum = entries.size();
}

// The floor: reading the file in large blocks and counting its line feeds.
void MeasureFloor(const std::string& path, Measurement* result) {
  std::vector<char> block(256 * 1024);
  long before = PeakRssKb();
  Clock::time_point start = Clock::now();
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return;
  size_t got;
  while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
    result->checksum += std::count(block.data(), block.data() + got, '\n');
  }
  std::fclose(file);
  result->loadMs = MsSince(start);
  result->peakKb = PeakRssKb() - before;
}

// A model file: for each section its entry count, name, comment and right comment, then the
// key, value, comment and right comment of each entry; every text as its size and its bytes.
void PutText(std::string* out, const std::string& text) {
  uint32_t size = static_cast<uint32_t>(text.size());
  out->append(reinterpret_cast<const char*>(&size), sizeof size);
  out->append(text);
}

uint32_t TakeSize(const char** at) {
  uint32_t size;
  std::memcpy(&size, *at, sizeof size);
  *at += sizeof size;
  return size;
}

std::string TakeText(const char** at) {
  uint32_t size = TakeSize(at);
  std::string text(*at, size);
  *at += size;
  return text;
}

using ModelDocument = std::vector<std::unique_ptr<inifile::IniSection>>;

// The document built from its texts, read one after the other from memory, each list sized and
// faulted in as our reader does it.
void BuildModel(const std::string& model, ModelDocument* sections) {
  const char* at = model.data();
  const char* end = at + model.size();
  while (at < end) {
    auto section = std::make_unique<inifile::IniSection>();
    uint32_t items = TakeSize(&at);
    section->name = TakeText(&at);
    section->comment = TakeText(&at);
    section->rightComment = TakeText(&at);
    section->items.reserve(items);
    inifile::PrefaultForWrite(section->items.data(), items * sizeof(inifile::IniItem));
    for (uint32_t i = 0; i < items; ++i) {
      std::string key = TakeText(&at), value = TakeText(&at);
      std::string comment = TakeText(&at), rightComment = TakeText(&at);
      section->items.push_back(
          {std::move(key), std::move(value), std::move(comment), std::move(rightComment)});
    }
    sections->push_back(std::move(section));
  }
}

struct ModelPosition {
  uint32_t section, entry;
};

// Where each lookup's answer lies in the model, as our lookups answer: the first entry with the
// key in the first section with the name. Kept to the lookups' own pairs, so that it stays small
// beside wide's 5 million entries. False when a pair is not in the model.
bool FindPositions(const ModelDocument& sections, const Lookups& lookups,
                   std::vector<ModelPosition>* positions) {
  constexpr uint32_t kNone = UINT32_MAX;
  std::unordered_map<std::string, std::unordered_map<std::string, uint32_t>> entries;
  for (const auto& pair : lookups) entries[pair.first].emplace(pair.second, kNone);
  std::unordered_map<std::string, uint32_t> firstSection;
  for (uint32_t s = 0; s < sections.size(); ++s) {
    auto keys = entries.find(sections[s]->name);
    if (keys == entries.end() || !firstSection.emplace(sections[s]->name, s).second) continue;
    const std::vector<inifile::IniItem>& items = sections[s]->items;
    for (uint32_t e = 0; e < items.size(); ++e) {
      auto wanted = keys->second.find(items[e].key);
      if (wanted != keys->second.end() && wanted->second == kNone) wanted->second = e;
    }
  }
  positions->reserve(lookups.size());
  for (const auto& pair : lookups) {
    auto section = firstSection.find(pair.first);
    uint32_t entry = entries[pair.first][pair.second];
    if (section == firstSection.end() || entry == kNone) return false;
    positions->push_back({section->second, entry});
  }
  return true;
}

// The model's own floors. Load: the document built from its texts in memory; no file, no
// parsing, no index. Lookups: each answer's place found before the timing, so the timed loop
// only reads the entry and copies its value out as our lookups do: no search at all. What ours
// costs beyond these is our reader's and our search's own.
void MeasureModel(const std::string& iniPath, const Lookups& lookups, Measurement* result) {
  std::string model;
  std::FILE* file = std::fopen(ModelPath(iniPath).c_str(), "rb");
  if (file == nullptr) {
    result->loaded = false;
    return;
  }
  // Sized once, so that no heap freed while it grew is there, already faulted in, for the
  // model's entries: our load meets a fresh heap too.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    if (size > 0) model.reserve(static_cast<size_t>(size));
    std::rewind(file);
  }
  char block[1 << 16];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) model.append(block, got);
  std::fclose(file);
  ModelDocument sections;
  TimeLoad(result, [&] { BuildModel(model, &sections); });
  std::string().swap(model);
  std::vector<ModelPosition> positions;
  if (!FindPositions(sections, lookups, &positions)) {
    result->loaded = false;
    return;
  }
  std::string value;
  size_t next = 0;
  TimeLookups(lookups, result, [&](const std::string&, const std::string&) {
    const ModelPosition& at = positions[next++];
    value = sections[at.section]->items[at.entry].value;
    return value.size();
  });
}

}  // namespace

std::string ModelPath(const std::string& iniPath) { return iniPath + ".model"; }

bool WriteModelFile(const std::string& iniPath) {
  inifile::IniFile ini;
  if (ini.Load(iniPath) != inifile::Ok) return false;
  std::vector<std::string> names;
  ini.GetSectionNames(&names);
  const inifile::IniFile& loaded = ini;
  std::string model;
  for (const std::string& name : names) {
    const inifile::IniSection* section = loaded.FindSection(name);
    uint32_t items = static_cast<uint32_t>(section->items.size());
    model.append(reinterpret_cast<const char*>(&items), sizeof items);
    PutText(&model, section->name);
    PutText(&model, section->comment);
    PutText(&model, section->rightComment);
    for (const inifile::IniItem& item : *section) {
      PutText(&model, item.key);
      PutText(&model, item.value);
      PutText(&model, item.comment);
      PutText(&model, item.rightComment);
    }
  }
  std::FILE* file = std::fopen(ModelPath(iniPath).c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(model.data(), 1, model.size(), file) == model.size();
  return std::fclose(file) == 0 && ok;
}

const std::vector<std::string>& LibraryNames() {
  static const std::vector<std::string> names = {"ours",  "inih",  "simpleini",
                                                 "boost", "model", "floor"};
  return names;
}

bool MeasureLibrary(const std::string& library, const std::string& iniPath, const Lookups& lookups,
                    const std::string& savePath, Measurement* result) {
  if (library == "ours") {
    MeasureOurs(iniPath, lookups, savePath, result);
  } else if (library == "simpleini") {
    MeasureSimpleIni(iniPath, lookups, savePath, result);
  } else if (library == "boost") {
    MeasureBoost(iniPath, lookups, savePath, result);
  } else if (library == "inih") {
    MeasureInih(iniPath, result);
  } else if (library == "model") {
    MeasureModel(iniPath, lookups, result);
  } else if (library == "floor") {
    MeasureFloor(iniPath, result);
  } else {
    return false;
  }
  return result->loaded;
}

}  // namespace bench
