// Tests that texts which would not come back from a save and a load are refused: by the
// setters, each reason once, and by a save; and that the line check reads as the reader.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "inifile/ini_file.h"
#include "inifile/round_trip.h"
#include "test_files.h"

namespace {

using inifile::IniFile;
using inifile::LineReading;
using testfiles::LoadText;
using testsupport::ReadFile;
using testsupport::TempDir;

// Starting document of both refusal tests. Section s has a right comment and an entry with a
// comment above and one to its right, so damage to any kind of field can show; t is empty, for
// edits that need a second section. The text uses # and is loaded before a case switches to its
// own delimiter. The unnamed section exists too, though nothing in the text stands in it.
const char kLoaded[] = "[s] # r\n# c\nk=v # r\n[t]\n";

// One setter call that must be refused, under the delimiter that makes it wrong. The edit hands
// back the setter's result code so that the test can check it next to the message.
struct RefusedCase {
  const char* delimiter;
  std::function<int(IniFile*)> edit;
  const char* message;
};

// Builds two equal documents, runs the edit on one of them and compares their dumps. The second
// document is needed because a refusal has to leave no trace, not just return the right code.
TEST(RefusedTexts, EachReasonNamesTheFieldAndChangesNothing) {
  // The last cases depend on the delimiter rather than on the text alone. Under "[" the header
  // line of a new section u would start with the delimiter and load as a comment. Under "=" an
  // entry is cut at its own equals sign, leaving "b", which is no entry. Under "a a" the value
  // "va" is followed by a blank and the delimiter, so the first match starts inside the value and
  // "v" would come back; the message names the value although the edit set a right comment.
  const RefusedCase cases[] = {
      {"#", [](IniFile* d) { return d->SetValue("s", "a\nb", "v", ""); },
       "invalid text in key: line break"},
      {"#", [](IniFile* d) { return d->SetValue(" u", "k", "v", ""); },
       "invalid text in section name: blank at an end"},
      {"#", [](IniFile* d) { return d->SetValue("a]b", "k", "v", ""); },
       "invalid text in section name: holds ]"},
      {"#", [](IniFile* d) { return d->SetValue("a#b", "k", "v", ""); },
       "invalid text in section name: holds the comment delimiter"},
      {"#", [](IniFile* d) { return d->SetValue("s", "a=b", "v", ""); },
       "invalid text in key: holds ="},
      {"#", [](IniFile* d) { return d->SetValue("s", "[u]", "v", ""); },
       "invalid text in key: begins with ["},
      {"#", [](IniFile* d) { return d->SetValue("s", "#k", "v", ""); },
       "invalid text in key: holds the comment delimiter"},
      {"#", [](IniFile* d) { return d->SetValue("", "\xEF\xBB\xBFk", "v", ""); },
       "invalid text in key: begins like a byte-order mark"},
      {"#", [](IniFile* d) { return d->SetStringValue("s", "k", "a#b"); },
       "invalid text in value: holds the comment delimiter"},
      {"//", [](IniFile* d) { return d->SetStringValue("s", "url", "http://h/p"); },
       "invalid text in value: holds the comment delimiter"},
      {"#", [](IniFile* d) { return d->SetStringValue("s", "k", "v "); },
       "invalid text in value: blank at an end"},
      {"#", [](IniFile* d) { return d->SetValue("s", "k", "v", "note "); },
       "invalid text in comment: blank at an end"},
      {"#", [](IniFile* d) { return d->SetComment("s", "k", "note\n"); },
       "invalid text in comment: not a comment line"},
      {"#", [](IniFile* d) { return d->SetComment("s", "", "#note"); },
       "invalid text in comment: no line break at its end"},
      {"#", [](IniFile* d) { return d->SetComment("", "", "#note\n"); },
       "invalid text in comment: the unnamed section has no header line"},
      {"#", [](IniFile* d) { return d->SetRightComment("", "", "note"); },
       "invalid text in right comment: the unnamed section has no header line"},
      {"#", [](IniFile* d) { return d->SetRightComment("s", "k", " note"); },
       "invalid text in right comment: blank at an end"},
      {"[", [](IniFile* d) { return d->SetValue("u", "k", "v", ""); },
       "invalid text in section name: reads back as a comment line"},
      {"", [](IniFile* d) { return d->SetIntValue("s", "n", 1); },
       "invalid text in key: reads back as a comment line"},
      {"=", [](IniFile* d) { return d->SetBoolValue("s", "b", true); },
       "invalid text in key: does not read back"},
      // The first "a a" is the value's last byte, the writer's blank and the delimiter's.
      {"a a", [](IniFile* d) { return d->SetRightComment("s", "k2", "r"); },
       "invalid text in value: reads back as another text"},
  };
  for (const RefusedCase& c : cases) {
    TempDir dir;
    IniFile doc;
    ASSERT_EQ(LoadText(&doc, dir, kLoaded), inifile::Ok);
    doc.SetCommentDelimiter(c.delimiter);
    // The right comment of this case needs an entry to stand on whose value ends in a. The value
    // is accepted here because, with no right comment behind it, the line holds no delimiter. The
    // same step is repeated for the second document below, or the dumps would differ for that
    // reason.
    if (std::string(c.delimiter) == "a a") {
      ASSERT_EQ(doc.SetStringValue("s", "k2", "va"), inifile::Ok);
    }
    IniFile before;
    ASSERT_EQ(LoadText(&before, dir, kLoaded), inifile::Ok);
    before.SetCommentDelimiter(c.delimiter);
    if (std::string(c.delimiter) == "a a") before.SetStringValue("s", "k2", "va");
    EXPECT_EQ(c.edit(&doc), inifile::InvalidText) << c.message;
    EXPECT_EQ(doc.GetErrMsg(), c.message);
    // Both dumps go into one captured text, which is then cut in the middle. Equal dumps give
    // equal halves; dumps of different length move the cut or leave an odd total, so they fail the
    // comparison as well.
    testing::internal::CaptureStdout();
    doc.Print();
    before.Print();
    std::string dumps = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dumps.substr(0, dumps.size() / 2), dumps.substr(dumps.size() / 2)) << c.message;
  }
}

// The edit returns nothing because it is not the step under test: it gets a bad text into the
// document, and the save that follows has to refuse it.
struct SaveRefusedCase {
  std::function<void(IniFile*)> edit;
  const char* message;
};

// Texts that reach a save unchecked: changed through FindSection, or stored under another
// delimiter. The save writes nothing and says where.
TEST(RefusedTexts, SaveChecksTheWholeDocumentFirst) {
  // The message names the first problem in document order, not the latest edit. Switching to an
  // empty delimiter is reported at the header of s, which comes before the entry whose comment is
  // now wrong too. Switching to ";" leaves that header fine and is reported at "# c", no longer a
  // comment line.
  const SaveRefusedCase cases[] = {
      {[](IniFile* d) { d->SetCommentDelimiter(";"); },
       "invalid text in comment of section \"s\", key \"k\": not a comment line"},
      {[](IniFile* d) {
         // Accepted while the delimiter is #, and holding the new delimiter after the switch. The
         // report is still about key k in s, because s is written before t.
         d->SetStringValue("t", "url", "http://h/p");
         d->SetCommentDelimiter("//");
       },
       "invalid text in comment of section \"s\", key \"k\": not a comment line"},
      {[](IniFile* d) { d->SetCommentDelimiter(""); },
       "invalid text in section name of section \"s\": reads back as a comment line"},
      {[](IniFile* d) { d->FindSection("s")->items[0].key = "a=b"; },
       "invalid text in key of section \"s\", key \"a=b\": holds ="},
      {[](IniFile* d) {
         // Added straight to the list, so no setter sees it. Written out as it is, the value would
         // end at the line break and "[x]" would load as the header of a new section.
         d->FindSection("t")->items.push_back({"k", "v\n[x]", "", ""});
       },
       "invalid text in value of section \"t\", key \"k\": line break"},
      {[](IniFile* d) { d->FindSection("t")->name = "s"; },
       "invalid text in section name of section \"s\": a section of that name comes before"},
      {[](IniFile* d) {
         // The unnamed section goes first, so that the renamed t is the single one without a name.
         // Otherwise two sections would share the empty name, which is the fault of the case
         // before and has its own message.
         d->RemoveSection("");
         d->FindSection("t")->name = "";
       },
       "invalid text in section name of section \"\": unnamed section not first"},
      {[](IniFile* d) { d->FindSection("")->rightComment = "top"; },
       "invalid text in right comment of section \"\": the unnamed section has no header line"},
      // The file's first bytes would load as UTF-16's mark.
      {[](IniFile* d) {
         d->FindSection("")->items.push_back({"\xFF\xFEk", "v", "", ""});
       },
       "invalid text in key of section \"\", key \"\xFF\xFEk\": begins like a byte-order mark"},
      {[](IniFile* d) { d->FindSection("t")->comment = "#x"; },
       "invalid text in comment of section \"t\": no line break at its end"},
  };
  for (const SaveRefusedCase& c : cases) {
    TempDir dir;
    IniFile doc;
    ASSERT_EQ(LoadText(&doc, dir, kLoaded), inifile::Ok);
    c.edit(&doc);
    // The target already exists with known content, so a save that emptied or replaced it before
    // checking would be noticed. The listing further down also catches a temporary file left
    // beside it.
    const std::string path = dir.Write("saved.ini", "old\n");
    EXPECT_EQ(doc.SaveTo(path), inifile::InvalidText) << c.message;
    EXPECT_EQ(doc.GetErrMsg(), c.message);
    EXPECT_EQ(ReadFile(path), "old\n");
    EXPECT_EQ(dir.Listing(), "input.ini\nsaved.ini\n");
  }
}

// The line check must read every line as a load does: random lines from the format's own
// bytes, under delimiters that meet them, each loaded alone and read by ReadLine.
TEST(LineReading, AgreesWithTheReader) {
  // Besides ordinary delimiters there are ones that clash with the format: the equals sign, the
  // brackets, some with a blank at an end or inside, and the empty one. They make the order in
  // which a line is examined visible, which is where two readings of the same line could part.
  const char* const kDelimiters[] = {"#", ";", "//", "", "=", "[", "]", " #", "# ", "a a", "a="};
  const char* const kPieces[] = {"",  "a", " ", "\t", "=",        "[", "]",
                                 "#", ";", "/", "//", "\xc3\xa9", "\r"};
  // A fixed seed gives the same lines in each run, so a failure can be repeated. The numbers are
  // reduced with % and not through a standard distribution, whose results may differ between
  // libraries.
  std::mt19937 rng(21);
  TempDir dir;
  for (const char* delimiter : kDelimiters) {
    for (int i = 0; i < 150; ++i) {
      std::string line;
      // Joins up to six pieces, some of them empty. None holds a line feed, so the text stays one
      // line and the loaded document reflects just that line.
      for (int n = rng() % 7; n > 0; --n)
        line += kPieces[rng() % (sizeof kPieces / sizeof *kPieces)];
      // A new document for each line, with the delimiter set before the load, as it decides how
      // the line is read. The counts below rely on this: a document starts with the unnamed
      // section and the line adds at most one section or entry.
      IniFile doc;
      doc.SetCommentDelimiter(delimiter);
      int code = LoadText(&doc, dir, line + "\n");
      LineReading read = inifile::ReadLine(line, delimiter);
      const inifile::IniSection* unnamed = doc.FindSection("");
      const std::string what = "[" + line + "] under [" + delimiter + "]";
      switch (read.kind) {
        // Neither kind leaves anything in the document: a comment with no entry or header after it
        // is dropped. The load therefore cannot tell the two apart, and they share one check.
        case LineReading::kBlank:
        case LineReading::kComment:
          EXPECT_EQ(code, inifile::Ok) << what;
          EXPECT_EQ(doc.GetSectionCount(), 1) << what;
          EXPECT_TRUE(unnamed->items.empty()) << what;
          break;
        case LineReading::kHeader:
          // Reached by a line such as "[ ]", whose name is empty after trimming. The line itself
          // reads as a header; what fails is adding it to the document, which a check of a single
          // line cannot know.
          if (read.name.empty()) {  // the unnamed section's name, taken already
            EXPECT_EQ(code, inifile::DuplicateSection) << what;
            break;
          }
          ASSERT_EQ(code, inifile::Ok) << what;
          ASSERT_EQ(doc.GetSectionCount(), 2) << what;
          EXPECT_NE(doc.FindSection(std::string(read.name)), nullptr) << what;
          EXPECT_EQ(doc.FindSection(std::string(read.name))->rightComment, read.rightComment)
              << what;
          break;
        case LineReading::kEntry:
          ASSERT_EQ(code, inifile::Ok) << what;
          ASSERT_EQ(unnamed->items.size(), 1u) << what;
          EXPECT_EQ(unnamed->items[0].key, read.name) << what;
          EXPECT_EQ(unnamed->items[0].value, read.value) << what;
          EXPECT_EQ(unnamed->items[0].rightComment, read.rightComment) << what;
          break;
        case LineReading::kUnreadable:
          // Compares by range, so it depends on the numeric order of the result codes: moving or
          // inserting a code changes what is accepted here. ReadLine gives no reason for an
          // unreadable line in this test, so the exact code is left open.
          EXPECT_TRUE(code >= inifile::NoClosingBracket && code <= inifile::MalformedLine)
              << what << " " << code;
          break;
      }
    }
  }
}

// The writer's quick tests for the common lines may only pass what reading the line back
// passes: random texts of the format's own bytes, short and longer than a word.
TEST(LineReading, QuickTestsPassOnlyWhatReadingPasses) {
  // Line breaks, marks and delimiters are mixed in so that many texts must be turned down. The
  // eight-letter piece gives runs long enough for a test that looks at several bytes at a time,
  // and k is an ordinary letter as well as one of the delimiters below.
  const char* const kPieces[] = {
      "",  "a",  "b",  " ", "\t",           "=",        "[",       "]", "#", ";",
      "/", "\n", "\r", "k", "\xef\xbb\xbf", "abcdefgh", "\xff\xfe"};
  std::mt19937 rng(25);
  auto text = [&] {
    std::string t;
    for (int n = rng() % 6; n > 0; --n) t += kPieces[rng() % (sizeof kPieces / sizeof *kPieces)];
    return t;
  };
  // Counts the entries that passed, because the check inside the loop says nothing when the quick
  // test turns everything down.
  int passed = 0;
  for (const std::string delimiter : {"#", ";", "/", "k"}) {
    ASSERT_TRUE(inifile::IsPlainDelimiter(delimiter));
    for (int i = 0; i < 20000; ++i) {
      const std::string key = text(), value = text(), right = text();
      // The implication runs one way. A quick pass must mean that the written line reads back with
      // no complaint, while a quick refusal of a good text is no failure here and is not checked.
      if (inifile::PlainEntryComesBack(key, value, right, delimiter.front())) {
        ++passed;
        std::string line;
        inifile::AppendEntryLine(key, value, right, delimiter, &line);
        EXPECT_FALSE(inifile::CheckWrittenEntry(line, key, value, right, delimiter))
            << "[" << line << "] under [" << delimiter << "]";
      }
      std::string comment;
      // Up to two lines, about half of them begun with the delimiter, so that good and bad
      // comments both turn up. The text may hold line breaks of its own, which adds lines that
      // mostly lack the delimiter.
      for (int n = rng() % 3; n > 0; --n) comment += (rng() % 2 ? delimiter : "") + text() + "\n";
      if (inifile::PlainCommentLines(comment, delimiter.front())) {
        EXPECT_FALSE(inifile::CheckCommentLines(comment, delimiter, false)) << comment;
      }
    }
  }
  // Of 80000 tries more than 2000 must have passed, or the test would have proved next to nothing.
  // A change to the pieces or to the quick test that makes passes rare shows up here.
  EXPECT_GT(passed, 2000);
  // The quick tests get a single delimiter byte, so an empty or longer delimiter cannot qualify.
  // Neither can a byte that the format itself uses, nor one that begins a byte-order mark.
  for (const char* delimiter : {"", "//", "=", "[", "]", " ", "\n", "\xef", "\xff", "\xfe"}) {
    EXPECT_FALSE(inifile::IsPlainDelimiter(delimiter)) << delimiter;
  }
}

// A file saved as "UTF-8 with BOM" loads, and its document saves the mark back.
TEST(ByteOrderMark, Utf8IsSkippedAndWrittenBack) {
  TempDir dir;
  const std::string text = "\xEF\xBB\xBF[window]\nwin_width=1000\n";
  const std::string path = dir.Write("config.ini", text);
  IniFile doc;
  ASSERT_EQ(doc.Load(path), inifile::Ok) << doc.GetErrMsg();
  int width = 0;
  EXPECT_EQ(doc.GetIntValue("window", "win_width", &width), inifile::Ok);
  EXPECT_EQ(width, 1000);
  // Save takes no path and writes to the file last loaded, so the comparison reads that same path
  // back.
  ASSERT_EQ(doc.Save(), inifile::Ok);
  EXPECT_EQ(ReadFile(path), testfiles::InTextForm(text));

  // The mark belongs to the file loaded: another load, without one, forgets it.
  ASSERT_EQ(doc.Load(dir.Write("plain.ini", "[window]\n")), inifile::Ok);
  ASSERT_EQ(doc.Save(), inifile::Ok);
  EXPECT_EQ(ReadFile(dir.File("plain.ini")), testfiles::InTextForm("[window]\n"));

  // A mark alone is an empty file, and stays one.
  ASSERT_EQ(doc.Load(dir.Write("mark.ini", "\xEF\xBB\xBF")), inifile::Ok);
  // No line is left to carry the mark here, so it has to be remembered apart from the sections and
  // written even when the document is empty.
  ASSERT_EQ(doc.Save(), inifile::Ok);
  EXPECT_EQ(ReadFile(dir.File("mark.ini")), "\xEF\xBB\xBF");

  // A load skips one mark only: bytes like a mark behind it are the first key's, and the
  // mark written in front of them keeps them from being skipped in turn.
  for (const std::string key : {"\xEF\xBB\xBFk", "\xFF\xFEk"}) {
    const std::string marked = "\xEF\xBB\xBF" + key + "=v\n";
    ASSERT_EQ(doc.Load(dir.Write("twice.ini", marked)), inifile::Ok) << doc.GetErrMsg();
    EXPECT_TRUE(doc.HasKey("", key));
    // Without the mark in front, a first key like this is refused as beginning like a byte-order
    // mark. Here the save must accept it, because the key no longer stands at the file's first
    // byte.
    ASSERT_EQ(doc.Save(), inifile::Ok) << doc.GetErrMsg();
    EXPECT_EQ(ReadFile(dir.File("twice.ini")), testfiles::InTextForm(marked));
  }
}

TEST(ByteOrderMark, Utf16IsRefusedByName) {
  TempDir dir;
  IniFile doc;
  // Both lengths are given because the texts hold NUL bytes: a string built from the bare literal
  // would end at the first one. Each is the two-byte mark followed by "[w]" and a line feed at two
  // bytes apiece, ten bytes in total.
  const std::string little("\xFF\xFE[\0w\0]\0\n\0", 10), big("\xFE\xFF\0[\0w\0]\0\n", 10);
  EXPECT_EQ(doc.Load(dir.Write("le.ini", little)), inifile::MalformedLine);
  EXPECT_EQ(doc.GetErrMsg(), "parse line failed:the file is UTF-16LE text; save it as UTF-8");
  EXPECT_EQ(doc.Load(dir.Write("be.ini", big)), inifile::MalformedLine);
  EXPECT_EQ(doc.GetErrMsg(), "parse line failed:the file is UTF-16BE text; save it as UTF-8");
  // The text does contain a header for w, so this shows that the file was refused as a whole and
  // nothing of it was decoded into the document.
  EXPECT_FALSE(doc.HasSection("w"));
}

}  // namespace
