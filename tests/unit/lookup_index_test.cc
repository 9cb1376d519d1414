// Lookups against a plain linear scan: random sequences of the library's own operations mixed
// with every kind of direct change to sections handed out by FindSection, replayed on a model.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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
// `handle` is the document's own section once FindSection handed it out.
struct ModelSection {
  std::string name;
  std::vector<IniItem> items;
  IniSection* handle = nullptr;
};
using Model = std::vector<ModelSection>;

ModelSection* ModelFind(Model* model, const std::string& name) {
  for (ModelSection& section : *model) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

const IniItem* ModelItem(Model* model, const std::string& section, const std::string& key) {
  ModelSection* found = ModelFind(model, section);
  if (found == nullptr) return nullptr;
  for (const IniItem& item : found->items) {
    if (item.key == key) return &item;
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
// the index takes over from the scan (and past the section count where names are hashed):
// half of the picks go to three names, whose sections grow large.
std::string SectionName(Random* random) {
  uint64_t n = random->Below(2) == 0 ? 1 + random->Below(3) : random->Below(18);
  return n == 0 ? std::string() : "s" + std::to_string(n);
}
std::string Key(Random* random) { return "k" + std::to_string(random->Below(70)); }

class IndexVersusScan {
 public:
  explicit IndexVersusScan(uint64_t seed) : random(seed) {}

  void Step() {
    switch (random.Below(20)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
        SetValue();
        break;
      case 5:
        RemoveKey();
        break;
      case 6:
        if (random.Below(30) == 0) RemoveSection();
        break;
      case 7:
        if (random.Below(20) == 0) Reload();
        break;
      case 8:
        if (random.Below(10) == 0) ChangeDelimiter();
        break;
      case 9:
        if (random.Below(300) == 0) Clear();
        break;
      case 10:
        HandOut();
        break;
      case 12:
      case 13:
      case 14:
      case 15:
      case 16:
        EditDirectly();
        break;
      default:
        Lookups();
    }
  }

  // Every section's entries through the reading FindSection, and lookups in each.
  void Check() {
    std::vector<std::string> names;
    doc.GetSectionNames(&names);
    ASSERT_EQ(names.size(), model.size());
    const IniFile& reader = doc;
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(names[i], model[i].name);
      const IniSection* section = reader.FindSection(model[i].name);
      const ModelSection* first = ModelFind(&model, model[i].name);
      ASSERT_NE(section, nullptr) << model[i].name;
      ASSERT_EQ(section->items.size(), first->items.size()) << model[i].name;
      auto expected = first->items.begin();
      for (const IniItem& item : *section) {  // the const iteration
        ASSERT_EQ(item.key, expected->key);
        ASSERT_EQ(item.value, expected->value);
        ++expected;
      }
      LookupIn(model[i].name);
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
    for (IniItem& item : found->items) {
      if (item.key == key) {
        item.value = value;
        return;
      }
    }
    found->items.push_back(IniItem{key, value, "", ""});
  }

  void RemoveKey() {
    std::string section = SectionName(&random), key = Key(&random);
    doc.RemoveKey(section, key);
    ModelSection* found = ModelFind(&model, section);
    if (found == nullptr) return;
    auto it = std::find_if(found->items.begin(), found->items.end(),
                           [&](const IniItem& item) { return item.key == key; });
    if (it != found->items.end()) found->items.erase(it);
  }

  void RemoveSection() {
    std::string section = SectionName(&random);
    doc.RemoveSection(section);
    auto it = std::find_if(model.begin(), model.end(),
                           [&](const ModelSection& each) { return each.name == section; });
    if (it != model.end()) model.erase(it);
  }

  // FindSection for changing; the handle lives until the section leaves the document.
  void HandOut() {
    std::string name = SectionName(&random);
    IniSection* section = doc.FindSection(name);
    ModelSection* found = ModelFind(&model, name);
    ASSERT_EQ(section != nullptr, found != nullptr) << name;
    if (found == nullptr) return;
    ASSERT_TRUE(found->handle == nullptr || found->handle == section) << name;
    found->handle = section;
  }

  // One change, made the same way to a handed-out section and to its model, at any time
  // after the handing out.
  void EditDirectly() {
    std::vector<ModelSection*> handedOut;
    for (ModelSection& section : model) {
      if (section.handle != nullptr) handedOut.push_back(&section);
    }
    if (handedOut.empty()) return;
    ModelSection* target = handedOut[random.Below(handedOut.size())];
    if (random.Below(12) == 0) {
      std::string name = SectionName(&random);  // often one that another section has
      target->handle->name = name;
      target->name = name;
    } else {
      EditItems(target);
    }
    if (random.Below(2) == 0) LookupIn(target->name);
  }

  void EditItems(ModelSection* target) {
    std::vector<IniItem>& items = target->handle->items;
    size_t size = items.size();
    size_t at = random.Below(size + 1), other = random.Below(size + 1);
    auto both = [&](auto edit) {
      edit(items);
      edit(target->items);
    };
    IniItem fresh{Key(&random), NextValue(), "", ""};
    switch (random.Below(8)) {
      case 0:
        both([&](std::vector<IniItem>& list) { list.insert(list.begin() + at, fresh); });
        break;
      case 1:
        both([&](std::vector<IniItem>& list) { list.push_back(fresh); });
        break;
      case 2:
        if (at < size) both([&](std::vector<IniItem>& list) { list.erase(list.begin() + at); });
        break;
      case 3:
        if (at < size && other < size) {
          both([&](std::vector<IniItem>& list) { std::swap(list[at], list[other]); });
        }
        break;
      case 4:
        both([](std::vector<IniItem>& list) {
          std::stable_sort(list.begin(), list.end(),
                           [](const IniItem& a, const IniItem& b) { return a.key > b.key; });
        });
        break;
      case 5:
        if (at < size) both([&](std::vector<IniItem>& list) { list[at].key = fresh.key; });
        break;
      case 6:
        if (at < size) both([&](std::vector<IniItem>& list) { list[at].value = fresh.value; });
        break;
      default:
        if (random.Below(4) == 0) both([](std::vector<IniItem>& list) { list.clear(); });
        break;
    }
  }

  // Writes the model as INI text with comment lines in the current delimiter, loads it. A
  // name that repeats, which only a rename makes, is left out, as a load refuses it.
  void Reload() {
    std::string text = delimiter + " top\n";
    Model loaded(1, ModelSection{"", {}});
    std::vector<const ModelSection*> written;
    if (ModelSection* unnamed = ModelFind(&model, "")) written.push_back(unnamed);
    for (const ModelSection& section : model) {
      if (ModelFind(&model, section.name) == &section && !section.name.empty()) {
        written.push_back(&section);
      }
    }
    for (const ModelSection* section : written) {
      if (!section->name.empty()) {
        text += "[" + section->name + "]\n";
        loaded.push_back(ModelSection{section->name, {}});
      }
      for (const IniItem& item : section->items) {
        if (random.Below(4) == 0) text += delimiter + " about " + item.key + "\n";
        text += item.key + " = " + item.value + "\n";
        loaded.back().items.push_back(IniItem{item.key, item.value, "", ""});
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

  void LookupOne(const std::string& section, const std::string& key) {
    std::string value = "<untouched>";
    int code = doc.GetStringValue(section, key, &value);
    const IniItem* expected = ModelItem(&model, section, key);
    int expectedCode = ModelFind(&model, section) == nullptr ? inifile::SectionNotFound
                       : expected == nullptr                 ? inifile::KeyNotFound
                                                             : inifile::Ok;
    ASSERT_EQ(code, expectedCode) << section << "/" << key;
    ASSERT_EQ(value, expected == nullptr ? "<untouched>" : expected->value)
        << section << "/" << key;
    ASSERT_EQ(doc.HasKey(section, key), expected != nullptr) << section << "/" << key;
  }

  void LookupIn(const std::string& section) {
    for (int i = 0; i < 4; ++i) LookupOne(section, Key(&random));
    ModelSection* found = ModelFind(&model, section);
    if (found != nullptr && !found->items.empty()) {
      LookupOne(section, found->items[random.Below(found->items.size())].key);
    }
  }

  void Lookups() {
    for (int i = 0; i < 8; ++i) {
      std::string section = SectionName(&random);
      ASSERT_EQ(doc.HasSection(section), ModelFind(&model, section) != nullptr) << section;
      LookupOne(section, Key(&random));
    }
  }

  Random random;
  TempDir dir;
  IniFile doc;
  Model model;
  std::string delimiter = "#";
  uint64_t serial = 0;
};

TEST(LookupIndex, AgreesWithTheLinearScanOnRandomOperationsAndDirectEdits) {
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    IndexVersusScan run(seed);
    for (int step = 0; step < 3000; ++step) {
      run.Step();
      if (step % 30 == 0) run.Check();
      if (::testing::Test::HasFatalFailure()) {
        FAIL() << "seed " << seed << ", step " << step;
      }
    }
    run.Check();
  }
}

// A section loaded from a file, handed out, changed directly: every key's lookup gives the
// first match of a scan, whatever the section's size.
TEST(LookupIndex, SeesEveryDirectEditWhateverTheSectionSize) {
  struct Edit {
    const char* name;
    void (*apply)(std::vector<IniItem>* items);
  };
  const Edit edits[] = {
      {"erase, then insert a copy of a later key ahead of it",
       [](std::vector<IniItem>* items) {
         items->erase(items->begin() + 4);
         items->insert(items->begin() + 2, IniItem{"k10", "new", "", ""});
       }},
      {"rename in place",
       [](std::vector<IniItem>* items) { (*items)[items->size() / 2].key = "renamed"; }},
      {"swap the first and the last",
       [](std::vector<IniItem>* items) { std::swap(items->front(), items->back()); }},
      {"sort backwards",
       [](std::vector<IniItem>* items) {
         std::sort(items->begin(), items->end(),
                   [](const IniItem& a, const IniItem& b) { return a.key > b.key; });
       }},
      {"clear and refill",
       [](std::vector<IniItem>* items) {
         size_t size = items->size();
         items->clear();
         for (size_t i = 0; i < size; ++i)
           items->push_back(IniItem{"n" + std::to_string(i), "x", "", ""});
       }},
  };
  TempDir dir;
  for (int size : {11, 23, 24, 40, 300}) {
    std::string text = "[s]\n";
    for (int i = 0; i < size; ++i)
      text += "k" + std::to_string(i) + "=old" + std::to_string(i) + "\n";
    for (const Edit& edit : edits) {
      SCOPED_TRACE(std::to_string(size) + " entries, " + edit.name);
      IniFile ini;
      ASSERT_EQ(LoadText(&ini, dir, text), inifile::Ok);
      std::string value;
      ASSERT_EQ(ini.GetStringValue("s", "k10", &value), inifile::Ok);  // the index is in use
      IniSection* section = ini.FindSection("s");
      edit.apply(&section->items);
      std::vector<std::string> keys = {"renamed", "n0", "absent"};
      for (int i = 0; i < size; ++i) keys.push_back("k" + std::to_string(i));
      for (const std::string& key : keys) {
        auto first = std::find_if(section->begin(), section->end(),
                                  [&](const IniItem& item) { return item.key == key; });
        value = "<untouched>";
        int code = ini.GetStringValue("s", key, &value);
        EXPECT_EQ(code, first == section->end() ? inifile::KeyNotFound : inifile::Ok) << key;
        EXPECT_EQ(value, first == section->end() ? "<untouched>" : first->value) << key;
      }
    }
  }
}

// Many sections, one of them handed out and renamed: to a name that a later one has, which
// it then answers for, and away from its own, which it no longer answers for.
TEST(LookupIndex, SeesASectionRenamedThroughItsPointer) {
  IniFile ini;
  for (int i = 0; i < 30; ++i) ini.SetStringValue("s" + std::to_string(i), "k", std::to_string(i));
  IniSection* s3 = ini.FindSection("s3");
  s3->name = "s20";
  std::string value;
  ASSERT_EQ(ini.GetStringValue("s20", "k", &value), inifile::Ok);
  EXPECT_EQ(value, "3");
  EXPECT_EQ(ini.GetStringValue("s3", "k", &value), inifile::SectionNotFound);
  ASSERT_EQ(ini.SetStringValue("s3", "k", "new"), inifile::Ok);  // created at the end
  EXPECT_EQ(ini.GetSectionCount(), 31);
  ini.RemoveSection("s20");  // the first of that name: the renamed one
  ASSERT_EQ(ini.GetStringValue("s20", "k", &value), inifile::Ok);
  EXPECT_EQ(value, "20");
  ASSERT_EQ(ini.GetStringValue("s3", "k", &value), inifile::Ok);
  EXPECT_EQ(value, "new");
}

// The unnamed section is created at the front of the list, ahead of sections with the same
// keys in the same places: each answers with its own values, whichever way it is found.
TEST(LookupIndex, AnswersFromTheUnnamedSectionCreatedAheadOfTheOthers) {
  for (int sections : {3, 14}) {  // a list scanned, and one whose names are in a table
    SCOPED_TRACE(std::to_string(sections) + " sections");
    IniFile ini;
    auto fill = [&](const std::string& name) {
      for (int i = 0; i < 30; ++i)
        ASSERT_EQ(ini.SetStringValue(name, "k" + std::to_string(i), name + std::to_string(i)),
                  inifile::Ok);
    };
    std::vector<std::string> names;
    for (int s = 0; s < sections; ++s) names.push_back("s" + std::to_string(s));
    for (const std::string& name : names) fill(name);
    std::string value;
    ASSERT_EQ(ini.GetStringValue(names.back(), "k5", &value), inifile::Ok);  // indexes in use
    fill("");
    names.push_back("");
    for (const std::string& name : names) {
      for (int i = 0; i < 30; ++i) {
        std::string key = "k" + std::to_string(i);
        ASSERT_EQ(ini.GetStringValue(name, key, &value), inifile::Ok) << name << "/" << key;
        EXPECT_EQ(value, name + std::to_string(i)) << name << "/" << key;
      }
    }
  }
}

#ifndef _WIN32
// A pipe is read once, without the counting pass: its large section is indexed afterwards.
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
