// The lookup index against a plain linear scan: random sequences of the library's own
// operations and of direct changes to a section's entry list, replayed on a simple model.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "inifile/ini_file.h"
#include "test_files.h"

namespace {

using inifile::IniFile;
using inifile::IniItem;
using inifile::IniSection;
using testfiles::LoadText;
using testsupport::TempDir;

// The document as plain lists, searched from the front: what every lookup must agree with.
struct ModelSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> items;
};
using Model = std::vector<ModelSection>;

ModelSection* ModelFind(Model* model, const std::string& name) {
  for (ModelSection& section : *model) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

const std::string* ModelValue(Model* model, const std::string& section, const std::string& key) {
  ModelSection* found = ModelFind(model, section);
  if (found == nullptr) return nullptr;
  for (const auto& item : found->items) {
    if (item.first == key) return &item.second;
  }
  return nullptr;
}

class Random {
 public:
  explicit Random(uint64_t seed) : state(seed) {}
  uint64_t Below(uint64_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % bound;
  }

 private:
  uint64_t state;
};

// Few section names and keys, so that names repeat and sections grow past the size where
// the index takes over from the scan (and past the section count where names are hashed).
std::string SectionName(Random* random) {
  uint64_t n = random->Below(18);
  return n == 0 ? std::string() : "s" + std::to_string(n);
}
std::string Key(Random* random) { return "k" + std::to_string(random->Below(70)); }

class IndexVersusScan {
 public:
  explicit IndexVersusScan(uint64_t seed) : random(seed) {}

  void Step() {
    switch (random.Below(18)) {
      case 0:
      case 1:
      case 2:
      case 3:
        SetValue();
        break;
      case 4:
        RemoveKey();
        break;
      case 5:
        if (random.Below(8) == 0) RemoveSection();
        break;
      case 6:
        AppendDirectly();
        break;
      case 7:
        EraseDirectly();
        break;
      case 8:
      case 16:
      case 17:
        EraseThenAppendDirectly();
        break;
      case 9:
        if (random.Below(20) == 0) Reload();
        break;
      case 10:
        if (random.Below(10) == 0) ChangeDelimiter();
        break;
      case 11:
        if (random.Below(60) == 0) Clear();
        break;
      default:
        Lookups();
    }
  }

  // Every section's entries, and a spread of lookups of present and absent names.
  void Check() {
    std::vector<std::string> names;
    doc.GetSectionNames(&names);
    ASSERT_EQ(names.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(names[i], model[i].name);
      IniSection* section = doc.FindSection(model[i].name);
      ASSERT_NE(section, nullptr) << model[i].name;
      ASSERT_EQ(section->name, model[i].name);
      ASSERT_EQ(section->items.size(), model[i].items.size());
      for (size_t k = 0; k < model[i].items.size(); ++k) {
        ASSERT_EQ(section->items[k].key, model[i].items[k].first);
        ASSERT_EQ(section->items[k].value, model[i].items[k].second);
      }
    }
    Lookups();
  }

 private:
  std::string NextValue() { return "v" + std::to_string(serial++); }

  void SetValue() {
    std::string section = SectionName(&random), key = Key(&random), value = NextValue();
    ASSERT_EQ(doc.SetStringValue(section, key, value), inifile::Ok);
    ModelSection* found = ModelFind(&model, section);
    if (found == nullptr) {
      auto at = section.empty() ? model.begin() : model.end();
      found = &*model.insert(at, ModelSection{section, {}});
    }
    for (auto& item : found->items) {
      if (item.first == key) {
        item.second = value;
        return;
      }
    }
    found->items.emplace_back(key, value);
  }

  void RemoveKey() {
    std::string section = SectionName(&random), key = Key(&random);
    doc.RemoveKey(section, key);
    ModelSection* found = ModelFind(&model, section);
    if (found == nullptr) return;
    for (auto it = found->items.begin(); it != found->items.end(); ++it) {
      if (it->first == key) {
        found->items.erase(it);
        return;
      }
    }
  }

  void RemoveSection() {
    std::string section = SectionName(&random);
    doc.RemoveSection(section);
    for (auto it = model.begin(); it != model.end(); ++it) {
      if (it->name == section) {
        model.erase(it);
        return;
      }
    }
  }

  // A caller's own change to a section's public entry list, bypassing the library.
  bool PickSection(IniSection** section, ModelSection** modelSection) {
    if (model.empty()) return false;
    *modelSection = &model[random.Below(model.size())];
    *section = doc.FindSection((*modelSection)->name);
    return *section != nullptr;
  }

  void AppendTo(IniSection* section, ModelSection* modelSection) {
    // Often a key that is already there, so that duplicates come and go.
    std::string key = Key(&random), value = NextValue();
    section->items.push_back(IniItem{key, value, "", ""});
    modelSection->items.emplace_back(key, value);
  }

  void EraseFrom(IniSection* section, ModelSection* modelSection) {
    if (section->items.empty()) return;
    size_t at = random.Below(section->items.size());
    section->items.erase(section->items.begin() + at);
    modelSection->items.erase(modelSection->items.begin() + at);
  }

  // Direct changes are followed by a lookup in the changed section, as the index's checks
  // see one change (or one erase with one append) between two lookups.
  void LookupIn(const ModelSection& modelSection) {
    std::string key = Key(&random), value = "<untouched>";
    int code = doc.GetStringValue(modelSection.name, key, &value);
    const std::string* expected = ModelValue(&model, modelSection.name, key);
    ASSERT_EQ(code, expected == nullptr ? inifile::KeyNotFound : inifile::Ok) << key;
    ASSERT_EQ(value, expected == nullptr ? "<untouched>" : *expected) << key;
  }

  void AppendDirectly() {
    IniSection* section;
    ModelSection* modelSection;
    if (!PickSection(&section, &modelSection)) return;
    AppendTo(section, modelSection);
    LookupIn(*modelSection);
  }

  void EraseDirectly() {
    IniSection* section;
    ModelSection* modelSection;
    if (!PickSection(&section, &modelSection)) return;
    EraseFrom(section, modelSection);
    LookupIn(*modelSection);
  }

  // One erase and one append with no lookup between them: same size, same storage. Half of
  // the time the appended key is the last one's, which keeps the last key unchanged too.
  void EraseThenAppendDirectly() {
    IniSection* section;
    ModelSection* modelSection;
    if (!PickSection(&section, &modelSection) || section->items.empty()) return;
    std::string lastKey = section->items.back().key;
    EraseFrom(section, modelSection);
    if (random.Below(2) == 0) {
      std::string value = NextValue();
      section->items.push_back(IniItem{lastKey, value, "", ""});
      modelSection->items.emplace_back(lastKey, value);
    } else {
      AppendTo(section, modelSection);
    }
    LookupIn(*modelSection);
  }

  // Writes the model as INI text with comment lines in the current delimiter, loads it.
  void Reload() {
    std::string text = delimiter + " top\n";
    Model loaded(1, ModelSection{"", {}});
    for (const ModelSection& section : model) {
      if (!section.name.empty()) {
        text += "[" + section.name + "]\n";
        loaded.push_back(ModelSection{section.name, {}});
      }
      for (const auto& item : section.items) {
        if (random.Below(4) == 0) text += delimiter + " about " + item.first + "\n";
        text += item.first + " = " + item.second + "\n";
        ModelFind(&loaded, section.name)->items.push_back(item);
      }
    }
    ASSERT_EQ(LoadText(&doc, dir, text), inifile::Ok) << text;
    model = loaded;
  }

  void ChangeDelimiter() {
    const char* const delimiters[] = {"#", ";", "//"};
    delimiter = delimiters[random.Below(3)];
    doc.SetCommentDelimiter(delimiter);
  }

  void Clear() {
    doc.Clear();
    model.clear();
  }

  void Lookups() {
    for (int i = 0; i < 8; ++i) {
      std::string section = SectionName(&random), key = Key(&random);
      std::string value = "<untouched>";
      int code = doc.GetStringValue(section, key, &value);
      const std::string* expected = ModelValue(&model, section, key);
      if (expected == nullptr) {
        ASSERT_NE(code, inifile::Ok) << section << "/" << key;
        ASSERT_EQ(value, "<untouched>");
      } else {
        ASSERT_EQ(code, inifile::Ok) << section << "/" << key;
        ASSERT_EQ(value, *expected) << section << "/" << key;
      }
      ASSERT_EQ(doc.HasKey(section, key), expected != nullptr);
    }
  }

  Random random;
  TempDir dir;
  IniFile doc;
  Model model;
  std::string delimiter = "#";
  uint64_t serial = 0;
};

TEST(LookupIndex, AgreesWithTheLinearScanOnRandomOperationSequences) {
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    IndexVersusScan run(seed);
    for (int step = 0; step < 3000; ++step) {
      run.Step();
      if (step % 10 == 0) run.Check();
      if (::testing::Test::HasFatalFailure()) {
        FAIL() << "seed " << seed << ", step " << step;
      }
    }
    run.Check();
  }
}

// A large section whose entries are moved up by one erase and one append behind the index's
// back, keeping size, storage and last key: the key before the last one gives it away.
TEST(LookupIndex, SeesOneEraseAndOneAppendThatKeepTheLastKey) {
  IniFile doc;
  doc.SetStringValue("s", "a0", "first");
  IniSection* section = doc.FindSection("s");
  section->items.reserve(64);  // no append below moves the list
  for (int i = 1; i < 40; ++i) doc.SetStringValue("s", "a" + std::to_string(i), "first");
  section->items.push_back(IniItem{"dup", "one", "", ""});
  section->items.push_back(IniItem{"dup", "two", "", ""});
  section->items.push_back(IniItem{"last", "x", "", ""});
  std::string value;
  ASSERT_EQ(doc.GetStringValue("s", "dup", &value), inifile::Ok);  // the index is built here
  EXPECT_EQ(value, "one");

  const IniItem* storage = section->items.data();
  section->items.erase(section->items.begin() + 2);
  section->items.push_back(IniItem{"last", "y", "", ""});
  ASSERT_EQ(section->items.data(), storage);
  struct Case {
    const char* key;
    int code;
    const char* value;
  };
  const Case cases[] = {{"dup", inifile::Ok, "one"},  {"last", inifile::Ok, "x"},
                        {"a3", inifile::Ok, "first"}, {"a39", inifile::Ok, "first"},
                        {"a1", inifile::Ok, "first"}, {"a2", inifile::KeyNotFound, ""}};
  for (const Case& c : cases) {
    value.clear();
    EXPECT_EQ(doc.GetStringValue("s", c.key, &value), c.code) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

// Erasing the first of two equal keys moves the second up by one place, behind an append
// that keeps the last key: the second must be found, not the entry now at the first's place.
TEST(LookupIndex, SeesTheFirstOfTwoEqualKeysErased) {
  IniFile doc;
  doc.SetStringValue("s", "a0", "first");
  IniSection* section = doc.FindSection("s");
  section->items.reserve(64);
  for (int i = 1; i < 40; ++i) doc.SetStringValue("s", "a" + std::to_string(i), "first");
  for (const char* key : {"dup", "mid", "dup", "last"}) {
    section->items.push_back(IniItem{key, key == std::string("mid") ? "m" : "one", "", ""});
  }
  section->items[42].value = "two";
  std::string value;
  ASSERT_EQ(doc.GetStringValue("s", "dup", &value), inifile::Ok);
  EXPECT_EQ(value, "one");

  section->items.erase(section->items.begin() + 40);
  section->items.push_back(IniItem{"last", "y", "", ""});
  ASSERT_EQ(doc.GetStringValue("s", "dup", &value), inifile::Ok);
  EXPECT_EQ(value, "two");
  ASSERT_EQ(doc.GetStringValue("s", "mid", &value), inifile::Ok);
  EXPECT_EQ(value, "m");
}

// Two erase-and-append pairs, with a lookup between them that the first leaves correct: the
// first must already be seen, or the second shifts by two places where one is checked.
TEST(LookupIndex, SeesEachEraseAndAppendBeforeTheNextOne) {
  IniFile doc;
  doc.SetStringValue("s", "a0", "v");
  IniSection* section = doc.FindSection("s");
  section->items.reserve(64);
  for (int i = 1; i < 10; ++i) doc.SetStringValue("s", "a" + std::to_string(i), "v");
  for (const char* key :
       {"dup", "b", "dup", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "z", "z"}) {
    section->items.push_back(IniItem{key, key, "", ""});
  }
  section->items[10].value = "first";
  section->items[12].value = "second";
  std::string value;
  ASSERT_EQ(doc.GetStringValue("s", "dup", &value), inifile::Ok);
  EXPECT_EQ(value, "first");

  section->items.erase(section->items.begin() + 1);
  section->items.push_back(IniItem{"z", "z", "", ""});
  ASSERT_EQ(doc.GetStringValue("s", "a0", &value), inifile::Ok);
  section->items.erase(section->items.begin() + 2);
  section->items.push_back(IniItem{"z", "z", "", ""});
  ASSERT_EQ(doc.GetStringValue("s", "dup", &value), inifile::Ok);
  EXPECT_EQ(value, "first");
  EXPECT_EQ(doc.GetStringValue("s", "a1", &value), inifile::KeyNotFound);
  EXPECT_EQ(doc.GetStringValue("s", "a2", &value), inifile::Ok);
}

// Appending a key that was not there, after an erase, is seen by the changed last key.
TEST(LookupIndex, SeesAKeyAppendedAfterAnErase) {
  IniFile doc;
  for (int i = 0; i < 40; ++i) doc.SetStringValue("s", "a" + std::to_string(i), "v");
  std::string value;
  ASSERT_EQ(doc.GetStringValue("s", "new", &value), inifile::KeyNotFound);
  IniSection* section = doc.FindSection("s");
  section->items.erase(section->items.begin());
  section->items.push_back(IniItem{"new", "here", "", ""});
  ASSERT_EQ(doc.GetStringValue("s", "new", &value), inifile::Ok);
  EXPECT_EQ(value, "here");
  EXPECT_EQ(doc.GetStringValue("s", "a0", &value), inifile::KeyNotFound);
}

#ifndef _WIN32
// A pipe is read once, without the counting pass: its large section is indexed at the end.
TEST(LookupIndex, IndexesALargeSectionReadFromAPipe) {
  TempDir dir;
  std::string fifo = dir.File("pipe.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string text = "[big]\n";
  for (int i = 0; i < 300; ++i)
    text += "k" + std::to_string(i % 250) + "=" + std::to_string(i) + "\n";
  IniFile doc;
  int code = testfiles::LoadThroughPipe(&doc, fifo, text);
  ASSERT_EQ(code, inifile::Ok);
  std::string value;
  ASSERT_EQ(doc.GetStringValue("big", "k7", &value), inifile::Ok);
  EXPECT_EQ(value, "7");  // the first of k7's two entries
  ASSERT_EQ(doc.GetStringValue("big", "k249", &value), inifile::Ok);
  EXPECT_EQ(value, "249");
  EXPECT_EQ(doc.GetStringValue("big", "k250", &value), inifile::KeyNotFound);
}
#endif

}  // namespace
