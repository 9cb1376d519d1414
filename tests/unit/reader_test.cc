// The reader's dialect: how each kind of line lands in the document, the result codes
// and messages of a failed load, and what a partly loaded document keeps.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "inifile/ini_file.h"
#include "test_files.h"

namespace {

using testsupport::TempDir;

using inifile::IniFile;
using inifile::IniItem;
using inifile::IniSection;

// Expected state of one section, written apart from the library's own type so that a case can
// spell it as nested braces. The order matters because the braces are positional: name, comment
// above the header, comment right of it, then the entries. An entry is an IniItem, filled as key,
// value, comment above, right comment, so {"path", "a", "", "b"} expects b to the right of the
// value.
struct Section {
  std::string name, comment, rightComment;
  std::vector<IniItem> items;
};

// Looks a section up by name and compares it field by field. Sections that the document holds
// beyond the wanted one go unnoticed, so a case lists those it cares about. A failed ASSERT leaves
// just this helper, not the calling test, and the caller's remaining sections are still compared.
void ExpectSection(IniFile* ini, const Section& want) {
  SCOPED_TRACE("section [" + want.name + "]");
  IniSection* got = ini->FindSection(want.name);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->comment, want.comment);
  EXPECT_EQ(got->rightComment, want.rightComment);
  // Stops here when the counts differ: the loop below indexes the loaded entries by the wanted
  // count and would run past a shorter list.
  ASSERT_EQ(got->items.size(), want.items.size());
  for (size_t i = 0; i < want.items.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(got->items[i].key, want.items[i].key);
    EXPECT_EQ(got->items[i].value, want.items[i].value);
    EXPECT_EQ(got->items[i].comment, want.items[i].comment);
    EXPECT_EQ(got->items[i].rightComment, want.items[i].rightComment);
  }
}

// The description doubles as the generated test's name, so two descriptions must still differ once
// their punctuation is replaced. The text is a std::string rather than a plain literal pointer so
// that a case can give an explicit length and hold a NUL byte.
struct DialectCase {
  const char* what;
  std::string text;
  std::vector<Section> sections;
};

// Without it gtest prints the case's raw bytes, padding included, which valgrind reports
// as a use of uninitialised memory.
void PrintTo(const DialectCase& c, std::ostream* out) { *out << c.what; }

class ReaderDialect : public testing::TestWithParam<DialectCase> {};

// Writes the case's text to a fresh folder and loads it from there. The load must succeed before
// sections are compared, and its message is printed if it does not, since a partly loaded document
// would bury the cause under mismatches.
TEST_P(ReaderDialect, LoadsLinesAsTheirKind) {
  const DialectCase& c = GetParam();
  TempDir dir;
  IniFile ini;
  ASSERT_EQ(ini.Load(dir.Write("a.ini", c.text)), inifile::Ok) << ini.GetErrMsg();
  for (const Section& want : c.sections) ExpectSection(&ini, want);
}

// An empty file still yields the unnamed section, which is why the first case expects one with no
// entries. Lines ahead of a header or key are gathered as its comment with their line feeds:
// "\n#one\n\n" before [s] becomes the comment of s, blank lines included. A right comment loses
// its delimiter and outer blanks, so "# about" is kept as "about". The 0x1A texts are split into
// two literals because the hex escape would otherwise take the following b as one more digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReaderDialect,
    testing::Values(
        DialectCase{"empty file", "", {{"", "", "", {}}}},
        DialectCase{"only blanks and comments", "\n# a\n  \n  # b\n", {{"", "", "", {}}}},
        DialectCase{
            "blanks around equals", "key = value\n", {{"", "", "", {{"key", "value", "", ""}}}}},
        DialectCase{"empty value", "key=\n", {{"", "", "", {{"key", "", "", ""}}}}},
        DialectCase{"empty key", "=value\n", {{"", "", "", {{"", "value", "", ""}}}}},
        DialectCase{"first equals splits", "a=b=c\n", {{"", "", "", {{"a", "b=c", "", ""}}}}},
        DialectCase{
            "delimiter inside a value", "path=a#b\n", {{"", "", "", {{"path", "a", "", "b"}}}}},
        DialectCase{"comment line trimmed",
                    "   # note   \nk=v\n",
                    {{"", "", "", {{"k", "v", "# note\n", ""}}}}},
        DialectCase{"blank lines and comments before a header",
                    "k=v\n\n#one\n\n[s]\n",
                    {{"", "", "", {{"k", "v", "", ""}}}, {"s", "\n#one\n\n", "", {}}}},
        DialectCase{"header with blanks and right comment",
                    "[ name ]   # about\n",
                    {{"name", "", "about", {}}}},
        DialectCase{"text after the bracket dropped", "[name] extra\n", {{"name", "", "", {}}}},
        DialectCase{"bracket inside a name", "[a[b]\n", {{"a[b", "", "", {}}}},
        DialectCase{"duplicate keys kept in order",
                    "k=1\nk=2\n",
                    {{"", "", "", {{"k", "1", "", ""}, {"k", "2", "", ""}}}}},
        DialectCase{
            "carriage returns trimmed", "[s]\r\nk = v\r\n", {{"s", "", "", {{"k", "v", "", ""}}}}},
        DialectCase{
            "CR LF and LF ends mixed",
            "[s]\r\na=1\nb=2\r\n\r\n#c\r\nd=4",
            {{"s", "", "", {{"a", "1", "", ""}, {"b", "2", "", ""}, {"d", "4", "\n#c\n", ""}}}}},
        DialectCase{"byte 0x1A does not end the file",
                    "[s]\r\nk=a\x1a"
                    "b\r\nj=2\r\n",
                    {{"s",
                      "",
                      "",
                      {{"k",
                        "a\x1a"
                        "b",
                        "", ""},
                       {"j", "2", "", ""}}}}},
        DialectCase{
            "last line without a line feed", "[s]\nk=v", {{"s", "", "", {{"k", "v", "", ""}}}}},
        DialectCase{"trailing comments discarded",
                    "[s]\nk=v\n# tail\n\n",
                    {{"s", "", "", {{"k", "v", "", ""}}}}},
        DialectCase{"empty right comment", "k=v #\n", {{"", "", "", {{"k", "v", "", ""}}}}},
        DialectCase{"vertical tab and form feed are white space",
                    "\v\fk\t=\tv \f\n",
                    {{"", "", "", {{"k", "v", "", ""}}}}},
        DialectCase{"bytes above 0x7f are not white space",
                    "\xA0k=v\x85\n",
                    {{"", "", "", {{"\xA0k", "v\x85", "", ""}}}}},
        DialectCase{"NUL bytes kept",
                    std::string("k=a\0b\n", 6),
                    {{"", "", "", {{"k", std::string("a\0b", 3), "", ""}}}}},
        DialectCase{"entries before and after headers",
                    "a=1\n[s]\nb=2\n[t]\nc=3\n",
                    {{"", "", "", {{"a", "1", "", ""}}},
                     {"s", "", "", {{"b", "2", "", ""}}},
                     {"t", "", "", {{"c", "3", "", ""}}}}}),
    [](const testing::TestParamInfo<DialectCase>& info) {
      // gtest accepts letters, digits and underscores in a parameter's name, so other characters
      // become underscores: "empty value" runs as empty_value. The descriptions are plain ASCII,
      // which keeps isalnum within the range it is defined for.
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += isalnum(*p) ? *p : '_';
      return name;
    });

// A text whose load must fail, with the exact code and the whole message, since the test compares
// the message for equality and not for a part of it.
struct FailureCase {
  std::string text;
  int code;
  std::string message;
};

// Needed for the same reason as the printer of DialectCase: the int between two strings can leave
// padding. Code and message together identify the case in the output.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.code << " " << c.message; }

class ReaderFailure : public testing::TestWithParam<FailureCase> {};

// Both checks are EXPECT, so a wrong code still shows the message that came with it, which usually
// tells which rule fired instead.
TEST_P(ReaderFailure, ReturnsCodeAndMessage) {
  const FailureCase& c = GetParam();
  TempDir dir;
  IniFile ini;
  EXPECT_EQ(ini.Load(dir.Write("a.ini", c.text)), c.code);
  EXPECT_EQ(ini.GetErrMsg(), c.message);
}

// Two near twins fail differently. "[]" has nothing between its brackets and is an empty name,
// while "[   ]" is trimmed to the empty name and collides with the unnamed section that is already
// there; its message therefore has two blanks where the name would be. In "[a#b]" the delimiter
// wins over the bracket behind it, so the header counts as unclosed.
INSTANTIATE_TEST_SUITE_P(
    Codes, ReaderFailure,
    testing::Values(
        FailureCase{"[abc\n", inifile::NoClosingBracket, "no matched ] found"},
        FailureCase{"[a#b]\n", inifile::NoClosingBracket, "no matched ] found"},
        FailureCase{"[]\n", inifile::EmptySectionName, "section name is empty"},
        FailureCase{"[   ]\n", inifile::DuplicateSection, "section  already exist"},
        FailureCase{"[a]\n[a]\n", inifile::DuplicateSection, "section a already exist"},
        FailureCase{"[ a ]\n[a]\n", inifile::DuplicateSection, "section a already exist"},
        FailureCase{"justtext\n", inifile::MalformedLine, "parse line failed:justtext"},
        FailureCase{"just text # note\n", inifile::MalformedLine, "parse line failed:just text"},
        FailureCase{"\xFF\xFE[\0w\0]\0\n\0", inifile::MalformedLine,
                    "parse line failed:the file is UTF-16LE text; save it as UTF-8"},
        FailureCase{"\xFE\xFF\0[\0w\0]\0\n", inifile::MalformedLine,
                    "parse line failed:the file is UTF-16BE text; save it as UTF-8"}));

TEST(ReaderPartialLoad, KeepsEverythingBeforeTheBadLine) {
  TempDir dir;
  IniFile ini;
  ASSERT_EQ(ini.Load(dir.Write("a.ini", "a=1\n[s]\nb=2\n[t]\nbad\nc=3\n[u]\n")),
            inifile::MalformedLine);
  ExpectSection(&ini, {"", "", "", {{"a", "1", "", ""}}});
  ExpectSection(&ini, {"s", "", "", {{"b", "2", "", ""}}});
  // The header of t was read before the bad line, so the section exists. That it is empty shows
  // the reading stopped there: had it gone on, c=3 would have landed in it.
  ExpectSection(&ini, {"t", "", "", {}});
  EXPECT_EQ(ini.FindSection("u"), nullptr);
}

// A failed open differs from loading an empty file: not even the unnamed section exists
// afterwards, so a lookup in it reports a missing section rather than a missing key.
TEST(ReaderOpenFailure, LeavesNoSectionsAndKeepsThePath) {
  TempDir dir;
  IniFile ini;
  std::string path = dir.File("missing.ini");
  EXPECT_EQ(ini.Load(path), inifile::OpenFailed);
  EXPECT_EQ(ini.GetErrMsg(), "open " + path + " file failed");
  EXPECT_EQ(ini.FindSection(""), nullptr);
  // Filled beforehand so that a write to the output on a failed lookup would show.
  std::string value = "kept";
  EXPECT_EQ(ini.GetStringValue("", "k", &value), inifile::SectionNotFound);
  EXPECT_EQ(value, "kept");
}

TEST(ReaderOpenFailure, PathWithNulIsNotCutShort) {
  TempDir dir;
  std::string real = dir.Write("a.ini", "k=v\n");
  IniFile ini;
  // The explicit length of 5 keeps the NUL and the four characters after it. A path cut at the NUL
  // would name the real a.ini, and the load would succeed on the wrong file.
  EXPECT_EQ(ini.Load(real + std::string("\0.bak", 5)), inifile::OpenFailed);
}

// On Linux a folder can be opened for reading and the failure comes with the first read, hence the
// read code and not the open code. Taking that failure for the end of the file would give an empty
// document and Ok.
TEST(ReaderReadFailure, FolderIsReportedNotLoadedAsEmpty) {
  TempDir dir;
  IniFile ini;
  std::string path = dir.path();
  EXPECT_EQ(ini.Load(path), inifile::ReadFailed);
  EXPECT_EQ(ini.GetErrMsg(), "read " + path + " file failed");
}

// The second text fails on its second line, after its header was accepted. The document must then
// hold what the new file gave so far and nothing of the old one, not a mix of both.
TEST(ReaderReload, StartsAfreshEvenWhenTheNewLoadFails) {
  TempDir dir;
  IniFile ini;
  ASSERT_EQ(ini.Load(dir.Write("a.ini", "[old]\nk=v\n")), inifile::Ok);
  ASSERT_EQ(ini.Load(dir.Write("b.ini", "[new]\nbad\n")), inifile::MalformedLine);
  EXPECT_EQ(ini.FindSection("old"), nullptr);
  EXPECT_NE(ini.FindSection("new"), nullptr);
}

// The entries come to about 1.3 MB, with lines from 14 bytes ("key0 = value0") to 22, so line
// starts drift against whatever block size the reader uses and lines get cut at many different
// places.
TEST(ReaderLargeInput, LinesAcrossBlockBoundariesAndALongLine) {
  std::string text = "[s]\n";
  for (int i = 0; i < 60000; ++i)
    text += "key" + std::to_string(i) + " = value" + std::to_string(i) + "\n";
  // One value of 10 MiB, far longer than the other lines together, makes a single line that has to
  // be put together from many reads. Being last and without a line feed, it is ended by the end of
  // the file.
  std::string longValue(10 * 1024 * 1024, 'x');
  text += "long=" + longValue;  // no final line feed
  TempDir dir;
  IniFile ini;
  ASSERT_EQ(ini.Load(dir.Write("big.ini", text)), inifile::Ok);
  IniSection* s = ini.FindSection("s");
  ASSERT_NE(s, nullptr);
  // The 60000 short entries and the long one. Asserted first because the loop indexes up to that
  // count.
  ASSERT_EQ(s->items.size(), 60001u);
  for (int i = 0; i < 60000; ++i) {
    // ASSERT and not EXPECT: one lost or split line shifts the entries behind it, and the first
    // mismatch says enough where thousands would follow.
    ASSERT_EQ(s->items[i].key, "key" + std::to_string(i));
    ASSERT_EQ(s->items[i].value, "value" + std::to_string(i));
  }
  EXPECT_EQ(s->items.back().value, longValue);
}

}  // namespace
