// Properties of saving: save, load and save again gives the same bytes and the same
// document, on the worked example and on generated files, whichever way the save takes;
// edits survive a save and a load.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "inifile/ini_file.h"
#include "test_files.h"

namespace {

using inifile::IniFile;
using inifile::IniItem;
using inifile::IniSection;
using testfiles::DataPath;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Every field of the document, in order, as one text; with normalizeComments an entry
// comment gets the line break that saving adds.
std::string Snapshot(IniFile* doc, bool normalizeComments = false) {
  std::vector<std::string> names;
  doc->GetSectionNames(&names);
  std::string shot;
  for (const std::string& name : names) {
    IniSection* section = doc->FindSection(name);
    shot += "[" + name + "] c=<" + section->comment + "> r=<" + section->rightComment + ">\n";
    for (const IniItem& item : section->items) {
      std::string comment = item.comment;
      if (normalizeComments && !comment.empty() && comment.back() != '\n') comment += "\n";
      shot += "  " + item.key + "=" + item.value + " c=<" + comment + "> r=<" + item.rightComment +
              ">\n";
    }
  }
  return shot;
}

// Saves, loads the result, saves again: both saves must give the same bytes and the
// reloaded document must equal the saved one.
void ExpectStableSave(IniFile* doc, const TempDir& dir, const std::string& label) {
  const std::string first = dir.File("first.ini"), second = dir.File("second.ini");
  ASSERT_EQ(doc->SaveTo(first), inifile::Ok) << label;
  IniFile reloaded;
  ASSERT_EQ(reloaded.Load(first), inifile::Ok) << label << ": " << reloaded.GetErrMsg();
  EXPECT_EQ(Snapshot(&reloaded), Snapshot(doc)) << label;
  ASSERT_EQ(reloaded.SaveTo(second), inifile::Ok) << label;
  EXPECT_EQ(ReadFile(second), ReadFile(first)) << label;
}

TEST(RoundTrip, WorkedExampleIsStable) {
  TempDir dir;
  IniFile doc;
  ASSERT_EQ(doc.Load(DataPath("worked_example.ini")), inifile::Ok);
  ExpectStableSave(&doc, dir, "worked example");
}

// Writes random INI text in the reader's dialect: sections, duplicate and empty keys,
// comments, right comments, blank lines, empty values, entries before the first header,
// indentation, blanks around "=", text after "]", CR LF line ends.
class TextGenerator {
 public:
  explicit TextGenerator(unsigned seed) : rng_(seed) {}

  std::string Document() {
    std::string text;
    int sections = Pick(6);
    if (Chance(2)) AppendEntries(&text);
    for (int i = 0; i < sections; ++i) {
      AppendComments(&text);
      AppendHeader(&text, i);
      AppendEntries(&text);
    }
    AppendComments(&text);
    if (!text.empty() && Chance(4)) text.pop_back();  // a last line without line feed
    return text;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int oneIn) { return Pick(oneIn) == 0; }
  std::string Blanks() { return std::string(Pick(3), Chance(2) ? ' ' : '\t'); }
  std::string LineEnd() { return Chance(5) ? "\r\n" : "\n"; }

  std::string RightComment() {
    static const char* const kTexts[] = {"note", "px", "a b  c", "x=y", "[z]", "#again"};
    if (!Chance(3)) return "";
    return Blanks() + "#" + Blanks() + (Chance(6) ? "" : kTexts[Pick(6)]);
  }

  void AppendComments(std::string* text) {
    int lines = Pick(4);
    for (int i = 0; i < lines; ++i) {
      if (Chance(2)) {
        *text += Blanks() + LineEnd();
      } else {
        *text += Blanks() + "# comment " + std::to_string(Pick(100)) + Blanks() + LineEnd();
      }
    }
  }

  void AppendHeader(std::string* text, int index) {
    static const char* const kNames[] = {"window", "a b", "misc", "x.y", "[inner"};
    std::string name = std::string(kNames[Pick(5)]) + std::to_string(index);
    *text += Blanks() + "[" + Blanks() + name + Blanks() + "]" + (Chance(5) ? " extra" : "") +
             RightComment() + LineEnd();
  }

  void AppendEntries(std::string* text) {
    static const char* const kKeys[] = {"k", "width", "", "dup", "a b", "k"};
    static const char* const kValues[] = {"1226", "", "a=b=c", "two words", "true", "-2e3"};
    int entries = Pick(5);
    for (int i = 0; i < entries; ++i) {
      AppendComments(text);
      *text += Blanks() + kKeys[Pick(6)] + Blanks() + "=" + Blanks() + kValues[Pick(6)] + Blanks() +
               RightComment() + LineEnd();
    }
  }

  std::mt19937 rng_;
};

TEST(RoundTrip, GeneratedDocumentsAreStable) {
  TextGenerator generator(20261220);
  for (int round = 0; round < 300; ++round) {
    TempDir dir;
    const std::string text = generator.Document();
    WriteFile(dir.File("generated.ini"), text);
    IniFile doc;
    ASSERT_EQ(doc.Load(dir.File("generated.ini")), inifile::Ok) << doc.GetErrMsg() << "\n" << text;
    ExpectStableSave(&doc, dir, "round " + std::to_string(round) + ":\n" + text);
  }
}

// One way that a save can take: saves doc and returns the path of a file that holds what
// was written.
struct SaveWay {
  const char* name;
  std::string (*save)(IniFile* doc, const TempDir& dir);
};

std::string SavedThrough(IniFile* doc, const std::string& path, const std::string& holder) {
  EXPECT_EQ(doc->SaveTo(path), inifile::Ok) << path << ": " << doc->GetErrMsg();
  return holder;
}

#ifndef _WIN32
// Reads everything from the pipe's read end while the document is saved into its write end.
std::string SavedThroughPipe(IniFile* doc, const TempDir& dir) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  std::string bytes;
  std::thread reader([&] {
    char block[4096];
    for (ssize_t got; (got = read(ends[0], block, sizeof block)) > 0;) bytes.append(block, got);
  });
  EXPECT_EQ(doc->SaveTo("/dev/fd/" + std::to_string(ends[1])), inifile::Ok);
  close(ends[1]);
  reader.join();
  close(ends[0]);
  return dir.Write("from-pipe.ini", bytes);
}
#endif

const SaveWay kSaveWays[] = {
    {"new file",
     [](IniFile* d, const TempDir& t) {
       return SavedThrough(d, t.File("new.ini"), t.File("new.ini"));
     }},
    {"replaced",
     [](IniFile* d, const TempDir& t) {
       const std::string path = t.Write("old.ini", "[old]\nk=v\n");
       return SavedThrough(d, path, path);
     }},
#ifndef _WIN32  // links and descriptors as POSIX names them
    {"symbolic link",
     [](IniFile* d, const TempDir& t) {
       const std::string path = t.Write("target.ini", "");
       EXPECT_EQ(symlink(path.c_str(), t.File("link.ini").c_str()), 0);
       return SavedThrough(d, t.File("link.ini"), path);
     }},
    {"hard link, in place",
     [](IniFile* d, const TempDir& t) {
       const std::string path = t.Write("linked.ini", "[old]\n");
       EXPECT_EQ(link(path.c_str(), t.File("second.ini").c_str()), 0);
       return SavedThrough(d, path, t.File("second.ini"));
     }},
    {"open file through /dev/fd, in place",
     [](IniFile* d, const TempDir& t) {
       const std::string path = t.Write("open.ini", "[old]\n");
       int fd = open(path.c_str(), O_RDWR);
       SavedThrough(d, "/dev/fd/" + std::to_string(fd), path);
       close(fd);
       return path;
     }},
    {"pipe through /dev/fd, in place", SavedThroughPipe},
#endif
};

// Whichever way the save takes, the same bytes arrive, and they load as the saved document.
TEST(RoundTrip, EveryWayOfSavingGivesTheSavedDocument) {
  TextGenerator generator(13);
  for (int round = 0; round < 40; ++round) {
    const std::string text = generator.Document();
    TempDir source;
    IniFile doc;
    ASSERT_EQ(testfiles::LoadText(&doc, source, text), inifile::Ok) << text;
    std::string expected;
    for (const SaveWay& way : kSaveWays) {
      TempDir dir;
      const std::string holder = way.save(&doc, dir);
      const std::string bytes = ReadFile(holder);
      if (&way == &kSaveWays[0]) expected = bytes;
      EXPECT_EQ(bytes, expected) << way.name << ", round " << round;
      IniFile reloaded;
      ASSERT_EQ(reloaded.Load(holder), inifile::Ok) << way.name << ": " << reloaded.GetErrMsg();
      EXPECT_EQ(Snapshot(&reloaded), Snapshot(&doc)) << way.name << ", round " << round;
    }
  }
}

TEST(RoundTrip, EditsSurviveSaveAndLoad) {
  TempDir dir;
  const std::string path = dir.File("settings.ini");
  WriteFile(path, ReadFile(DataPath("worked_example.ini")));
  IniFile doc;
  ASSERT_EQ(doc.Load(path), inifile::Ok);
  doc.SetValue("window", "width", "800", "narrower");
  doc.SetValue("window", "title", "Quelvane", "shown in the caption");
  doc.SetValue("new", "flag", "on", "");
  doc.SetIntValue("new", "count", -3);
  doc.SetDoubleValue("new", "ratio", 0.75);
  doc.SetBoolValue("new", "enabled", false);
  doc.SetRightComment("new", "count", "may be negative");
  doc.SetValue("", "top", "first", "before every header");
  ASSERT_EQ(doc.Save(), inifile::Ok);

  IniFile reloaded;
  ASSERT_EQ(reloaded.Load(path), inifile::Ok);
  EXPECT_EQ(Snapshot(&reloaded), Snapshot(&doc, true));
  std::string text;
  reloaded.GetStringValue("window", "width", &text);
  EXPECT_EQ(text, "800");
  reloaded.GetRightComment("window", "width", &text);
  EXPECT_EQ(text, "px");
  reloaded.GetComment("window", "title", &text);
  EXPECT_EQ(text, "#shown in the caption\n");
  double ratio = 0.0;
  reloaded.GetDoubleValue("new", "ratio", &ratio);
  EXPECT_EQ(ratio, 0.75);
}

// Random edits through the public setters, then a save and a load.
TEST(RoundTrip, GeneratedEditsSurviveSaveAndLoad) {
  static const char* const kSections[] = {"", "s", "t u", "v.w", "x"};
  static const char* const kKeys[] = {"k", "", "j", "long key", "k2"};
  static const char* const kValues[] = {"v", "", "a=b", "two words", "[x]", "1.5"};
  static const char* const kComments[] = {"", "note", "#twice", " spaced"};
  std::mt19937 rng(7);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int round = 0; round < 200; ++round) {
    TempDir dir;
    IniFile doc;
    doc.SetValue("", "top", "1", "");
    int edits = 1 + pick(30);
    for (int i = 0; i < edits; ++i) {
      const std::string section = kSections[pick(5)], key = kKeys[pick(5)];
      switch (pick(8)) {
        case 0:
          doc.SetIntValue(section, key, pick(2000) - 1000);
          break;
        case 1:
          doc.SetDoubleValue(section, key, pick(1000) / 8.0);
          break;
        case 2:
          doc.SetBoolValue(section, key, pick(2) == 0);
          break;
        case 3:
          doc.RemoveKey(section, key);
          break;
        case 4:
          if (!section.empty()) doc.RemoveSection(section);
          break;
        case 5:
          if (!section.empty()) doc.SetRightComment(section, key, kValues[pick(6)]);
          break;
        default:
          doc.SetValue(section, key, kValues[pick(6)], kComments[pick(4)]);
          break;
      }
    }
    const std::string path = dir.File("edited.ini");
    ASSERT_EQ(doc.SaveTo(path), inifile::Ok);
    IniFile reloaded;
    ASSERT_EQ(reloaded.Load(path), inifile::Ok) << reloaded.GetErrMsg() << "\n" << ReadFile(path);
    EXPECT_EQ(Snapshot(&reloaded), Snapshot(&doc, true)) << "round " << round << "\n"
                                                         << ReadFile(path);
  }
}

// Texts from pieces that meet the format at every point: each delimiter in use, "=", the
// brackets, blanks and tabs, non-ASCII UTF-8 and the empty text.
class HostileTexts {
 public:
  explicit HostileTexts(unsigned seed) : rng_(seed) {}
  std::string Text() {
    static const char* const kPieces[] = {"",   "a", "k",   " ",        "\t",
                                          "=",  "[", "]",   "#",        ";",
                                          "//", "/", "x y", "\xc3\xa9", "\xe2\x82\xac"};
    std::string text;
    for (int n = Below(4); n > 0; --n) text += kPieces[Below(sizeof kPieces / sizeof *kPieces)];
    return text;
  }
  // Comment lines: each a text behind a delimiter, or blank.
  std::string Lines(const std::string& delimiter) {
    std::string lines;
    for (int n = Below(3); n > 0; --n) lines += (Below(4) == 0 ? "" : delimiter + Text()) + "\n";
    if (Below(3) == 0) lines += delimiter + Text();
    return lines;
  }
  int Below(int n) { return static_cast<int>(rng_() % n); }

 private:
  std::mt19937 rng_;
};

// Whatever the setters accept comes back from a save and a load; whatever they refuse
// changes nothing; a save that refuses writes nothing.
TEST(RoundTrip, WhateverTheSettersAcceptComesBack) {
  const char* const kDelimiters[] = {"#", ";", "//"};
  HostileTexts texts(20261220);
  int accepted = 0, refused = 0;
  for (int round = 0; round < 250; ++round) {
    TempDir dir;
    IniFile doc;
    std::string delimiter = kDelimiters[texts.Below(3)];
    doc.SetCommentDelimiter(delimiter);
    std::vector<std::string> names{"", "s"}, keys{"", "k"};
    for (int step = 0; step < 30; ++step) {
      const std::string section = texts.Below(2) ? names[texts.Below(names.size())] : texts.Text();
      const std::string key = texts.Below(2) ? keys[texts.Below(keys.size())] : texts.Text();
      const std::string before = Snapshot(&doc);
      int code = inifile::Ok;
      switch (texts.Below(5)) {
        case 0:
          code = doc.SetValue(section, key, texts.Text(), texts.Text());
          break;
        case 1:
          code = doc.SetStringValue(section, key, texts.Text());
          break;
        case 2:
          code = doc.SetComment(section, texts.Below(2) ? key : "", texts.Lines(delimiter));
          break;
        case 3:
          code = doc.SetRightComment(section, texts.Below(2) ? key : "", texts.Text());
          break;
        default:
          code = doc.SetIntValue(section, key, -texts.Below(100));
          break;
      }
      if (code == inifile::InvalidText) {
        ++refused;
        ASSERT_EQ(Snapshot(&doc), before) << doc.GetErrMsg();
      } else if (code == inifile::Ok) {
        ++accepted;
        names.push_back(section);
        keys.push_back(key);
      }
    }
    const std::string path = dir.Write("saved.ini", "old\n");
    ASSERT_EQ(doc.SaveTo(path), inifile::Ok) << doc.GetErrMsg();
    IniFile again;
    again.SetCommentDelimiter(delimiter);
    ASSERT_EQ(again.Load(path), inifile::Ok) << again.GetErrMsg() << "\n" << ReadFile(path);
    // A load puts an unnamed section first, also where the document had none.
    if (!doc.HasSection("")) again.RemoveSection("");
    EXPECT_EQ(Snapshot(&again), Snapshot(&doc, true)) << ReadFile(path);

    // Under another delimiter the stored comments may no longer read as comments.
    doc.SetCommentDelimiter(delimiter == "#" ? ";" : "#");
    const std::string saved = ReadFile(path);
    int code = doc.SaveTo(path);
    if (code != inifile::Ok) {
      EXPECT_EQ(code, inifile::InvalidText) << doc.GetErrMsg();
      EXPECT_EQ(ReadFile(path), saved);
      EXPECT_EQ(dir.Listing(), "saved.ini\n");
    }
  }
  // The alphabet reaches both sides often.
  EXPECT_GT(accepted, 1200);
  EXPECT_GT(refused, 1200);
}

}  // namespace
