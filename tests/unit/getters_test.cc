// Tests of the typed getters and queries: booleans, doubles (also under a German locale),
// comments, repeated values, existence, section count and names, case-insensitive equality.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "inifile/ini_file.h"
#include "test_files.h"

namespace {

using inifile::IniFile;
using testfiles::LoadText;
using testsupport::TempDir;

// Checks how the document's getters turn stored text into booleans, numbers, comments and lists,
// and what becomes of the output argument when a section or key is missing. That differs by type:
// booleans and comments stay as they were, doubles become zero and value lists are emptied. The
// boolean and double tables put raw text straight into an entry, past the setter's checks, and run
// the plain form and the default form on it. The locale fixture changes state of the whole process
// and sets it back to "C" in its teardown.
struct BoolCase {
  const char* text;
  int expected;  // 1 true, 0 false, -1 the output is left as it was
};

TEST(GetBoolValue, ReadsTheFourWordsInAnyCaseAndLeavesOthersAlone) {
  const BoolCase cases[] = {
      {"true", 1},   {"TRUE", 1}, {"True", 1}, {"tRuE", 1}, {"1", 1},   {"false", 0},  {"FALSE", 0},
      {"False", 0},  {"0", 0},    {"yes", -1}, {"on", -1},  {"01", -1}, {" true", -1}, {"", -1},
      {"truex", -1}, {"2", -1},   {"no", -1},  {"t", -1},   {"-1", -1},
  };
  for (const BoolCase& c : cases) {
    // Both start values are needed: with false alone, "yes" read as false would look the same as
    // "yes" left alone.
    for (bool before : {false, true}) {
      IniFile doc;
      ASSERT_EQ(doc.SetValue("s", "k", "", ""), inifile::Ok);
      doc.FindSection("s")->items[0].value = c.text;  // " true" too, which no save keeps
      bool value = before;
      EXPECT_EQ(doc.GetBoolValue("s", "k", &value), inifile::Ok) << c.text;
      bool expected = c.expected == -1 ? before : c.expected == 1;
      EXPECT_EQ(value, expected) << "text [" << c.text << "], before " << before;
      // A text that exists never brings in the default.
      value = before;
      // The default is the opposite of the start value, so for a text such as "yes" a wrongly used
      // default would flip the output and be seen.
      doc.GetBoolValueOrDefault("s", "k", &value, !before);
      EXPECT_EQ(value, expected) << "default form, text [" << c.text << "]";
    }
  }
}

// The output starts as true for one failure and false for the other, so a fixed value written on
// failure would be caught. The default form does write on failure: it stores the default for a
// missing key as well as for a missing section.
TEST(GetBoolValue, MissingSectionOrKeyLeavesOutputAndReportsTheName) {
  IniFile doc;
  doc.SetValue("s", "k", "true", "");
  bool value = true;
  EXPECT_EQ(doc.GetBoolValue("nope", "k", &value), inifile::SectionNotFound);
  EXPECT_EQ(doc.GetErrMsg(), "not find the section nope");
  EXPECT_TRUE(value);
  value = false;
  EXPECT_EQ(doc.GetBoolValue("s", "other", &value), inifile::KeyNotFound);
  EXPECT_EQ(doc.GetErrMsg(), "not find the key other");
  EXPECT_FALSE(value);
  doc.GetBoolValueOrDefault("s", "other", &value, true);
  EXPECT_TRUE(value);
  doc.GetBoolValueOrDefault("nope", "k", &value, false);
  EXPECT_FALSE(value);
}

// The expected value is compared exactly, so a conversion that is merely close fails.
struct DoubleCase {
  const char* text;
  double expected;
};

// Reading stops at the first character that cannot continue the number: "1.5e+2x" gives 1.5 times
// 100, "1e+" drops its unfinished exponent and gives 1, and "0x10" stops at the x and gives 0.
// Digits and exponent are judged together for range: "0.0002e312" is 2e308, above the largest
// double, and gives infinity, while "1000e-330" is 1e-327, too small even for a subnormal, and
// gives 0. 1e-310 still fits as a subnormal and must not be flushed to zero.
TEST(GetDoubleValue, ConvertsTheLongestNumericPrefix) {
  const double inf = std::numeric_limits<double>::infinity();
  const DoubleCase cases[] = {
      {"3.5kg", 3.5},
      {"  -2e3", -2000.0},
      {"abc", 0.0},
      {"", 0.0},
      {"+1.5", 1.5},
      {"+-1", 0.0},
      {"-+1", 0.0},
      {"--1", 0.0},
      {"-", 0.0},
      {"+", 0.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1.5e+2x", 150.0},
      {"2E-1", 0.2},
      {"0x10", 0.0},
      {"010", 10.0},
      {"\t\v\f\r\n 7", 7.0},
      {"- 5", 0.0},
      {"1,5", 1.0},
      {"inf", inf},
      {"-infinity", -inf},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0.0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000001",
       0.0},
      {"0.00000000000000000000000000000001e350", inf},
      {"0.0002e312", inf},
      {"1000e-330", 0.0},
      {"1e-310", 1e-310},
      {"\xA0"
       "1",
       0.0},
  };
  for (const DoubleCase& c : cases) {
    IniFile doc;
    ASSERT_EQ(doc.SetValue("s", "k", "", ""), inifile::Ok);
    doc.FindSection("s")->items[0].value = c.text;  // also texts that SetValue refuses
    // No case expects -99, so an output that was not written is noticed.
    double value = -99.0;
    EXPECT_EQ(doc.GetDoubleValue("s", "k", &value), inifile::Ok) << c.text;
    EXPECT_EQ(value, c.expected) << "text [" << c.text << "]";
    value = -99.0;
    // The entry exists, so 42 must not appear even for text without a number, such as "abc", which
    // gives 0.
    doc.GetDoubleValueOrDefault("s", "k", &value, 42.0);
    EXPECT_EQ(value, c.expected) << "default form, text [" << c.text << "]";
  }
}

// Plain comparison is no use here: NaN is unequal to itself and -0.0 equals 0.0, hence isnan and
// signbit. "-1e-400" is too small for a double and becomes zero, but keeps its minus sign.
TEST(GetDoubleValue, ReadsNotANumberAndKeepsTheSignOfZero) {
  IniFile doc;
  doc.SetValue("s", "nan", "nan", "");
  doc.SetValue("s", "negzero", "-0.0", "");
  doc.SetValue("s", "tiny", "-1e-400", "");
  double value = 0.0;
  EXPECT_EQ(doc.GetDoubleValue("s", "nan", &value), inifile::Ok);
  EXPECT_TRUE(std::isnan(value));
  doc.GetDoubleValue("s", "negzero", &value);
  EXPECT_TRUE(value == 0.0 && std::signbit(value));
  doc.GetDoubleValue("s", "tiny", &value);
  EXPECT_TRUE(value == 0.0 && std::signbit(value));
}

// Found by fuzzing: a sign before text that is no number gave -0.0.
TEST(GetDoubleValue, ASignBeforeNoNumberStillGivesPositiveZero) {
  // None of these has a digit where the number would have to begin; "-." and "-e5" have a point or
  // an exponent without digits before it. In contrast, "-0.0" is a number and keeps its sign.
  for (const char* text : {"-", "-abc", "- 5", "--1", "-+1", "-.", "-e5"}) {
    IniFile doc;
    doc.SetValue("s", "k", text, "");
    double value = -99.0;
    EXPECT_EQ(doc.GetDoubleValue("s", "k", &value), inifile::Ok);
    EXPECT_TRUE(value == 0.0 && !std::signbit(value)) << "text [" << text << "] gave " << value;
  }
}

// Unlike the boolean getter, this one overwrites the output on failure, so a caller's earlier
// value is lost unless the default form is used.
TEST(GetDoubleValue, MissingEntryWritesZeroAndTheDefaultFormWritesTheDefault) {
  IniFile doc;
  doc.SetValue("s", "k", "1.5", "");
  double value = 7.0;
  EXPECT_EQ(doc.GetDoubleValue("s", "other", &value), inifile::KeyNotFound);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(doc.GetErrMsg(), "not find the key other");
  value = 7.0;
  EXPECT_EQ(doc.GetDoubleValue("t", "k", &value), inifile::SectionNotFound);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(doc.GetErrMsg(), "not find the section t");
  doc.GetDoubleValueOrDefault("t", "k", &value, 2.25);
  EXPECT_EQ(value, 2.25);
  doc.GetDoubleValueOrDefault("s", "k", &value, 2.25);
  EXPECT_EQ(value, 1.5);
}

// GTK sets the locale from the environment in the same process; a German locale uses a
// comma as its decimal point, and numbers in files must not follow it.
// Each C runtime knows the locale by its own name.
#ifdef _WIN32
constexpr char kGermanLocale[] = "German_Germany.1252";
#else
constexpr char kGermanLocale[] = "de_DE.UTF-8";
#endif

// The locale belongs to the whole process, so it must be set back or later tests would run under
// it. gtest calls TearDown after a skipped or failed SetUp too.
class GermanLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null result means that the system does not have this locale and the current one is
    // unchanged; the test is then skipped, not failed.
    if (std::setlocale(LC_ALL, kGermanLocale) == nullptr) {
      GTEST_SKIP() << "locale " << kGermanLocale
                   << " is not available; scripts/setup.sh test generates it";
    }
    // Printing 2.5 through the C library proves that the comma is in force. Without this check the
    // test could pass under a locale that uses a point anyway.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    ASSERT_STREQ(probe, "2,5") << "the German locale did not take effect";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// The comma must end the number, so "3,25" gives 3 here just as it would in any other locale.
TEST_F(GermanLocale, DoublesAreReadAndWrittenWithAPoint) {
  IniFile doc;
  doc.SetValue("s", "point", "3.25", "");
  doc.SetValue("s", "comma", "3,25", "");
  double value = 0.0;
  EXPECT_EQ(doc.GetDoubleValue("s", "point", &value), inifile::Ok);
  EXPECT_EQ(value, 3.25);
  doc.GetDoubleValue("s", "comma", &value);
  EXPECT_EQ(value, 3.0);

  // The written text must have a point and no grouping of thousands. -1234.5 is exact in binary
  // and in six decimals, so it comes back equal.
  doc.SetDoubleValue("s", "written", -1234.5);
  std::string text;
  doc.GetStringValue("s", "written", &text);
  EXPECT_EQ(text, "-1234.500000");
  doc.GetDoubleValue("s", "written", &value);
  EXPECT_EQ(value, -1234.5);
}

// "@" and "`" are 0x20 apart, just like "A" and "a", so folding by that bit alone would wrongly
// make them equal. 0xE4 and 0xC4 are one letter in two cases in Latin-1, but lie outside ASCII and
// stay different. The strings built with a length hold a NUL, which must not end the comparison.
TEST(EqualsIgnoreCase, FoldsAsciiLettersOnly) {
  struct Case {
    std::string a, b;
    bool equal;
  } const cases[] = {
      {"abc", "ABC", true},
      {"abc", "abcd", false},
      {"", "", true},
      {"MiXeD 1_z", "mixed 1_Z", true},
      {"\xE4", "\xC4", false},
      {"\xE4", "\xE4", true},
      {"a", "", false},
      {"@[`{", "@[`{", true},
      {"@", "`", false},
      {std::string("a\0b", 3), std::string("A\0B", 3), true},
      {std::string("a\0b", 3), "a", false},
  };
  for (const Case& c : cases) {
    // Both orders are tried, since a loop bounded by one string's length could miss that the other
    // is longer.
    EXPECT_EQ(IniFile::EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(IniFile::EqualsIgnoreCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

// The text has three entries for k, the second without any comment, and one entry with an empty
// key. The blank line before the header becomes part of the section's comment.
const char kCommented[] =
    "#about s\n"
    "\n"
    "[s]   # header note\n"
    "# first\n"
    "k=1   # one\n"
    "=empty key\n"
    "k=2\n"
    "# third\n"
    "k=3 # three\n"
    "other=x\n";

// A comment above a line comes back with its delimiter and line feeds, while a right comment has
// lost the delimiter and the blanks around it: "   # header note" gives "header note".
TEST(GetComment, SectionAndEntryCommentsAsStored) {
  TempDir dir;
  IniFile doc;
  ASSERT_EQ(LoadText(&doc, dir, kCommented), inifile::Ok);
  std::string comment = "untouched";
  EXPECT_EQ(doc.GetComment("s", "", &comment), inifile::Ok);
  EXPECT_EQ(comment, "#about s\n\n");
  EXPECT_EQ(doc.GetRightComment("s", "", &comment), inifile::Ok);
  EXPECT_EQ(comment, "header note");
  EXPECT_EQ(doc.GetComment("s", "k", &comment), inifile::Ok);
  EXPECT_EQ(comment, "# first\n");
  EXPECT_EQ(doc.GetRightComment("s", "k", &comment), inifile::Ok);
  EXPECT_EQ(comment, "one");
  EXPECT_EQ(doc.GetComment("s", "other", &comment), inifile::Ok);
  EXPECT_EQ(comment, "");
  EXPECT_EQ(doc.GetRightComment("s", "other", &comment), inifile::Ok);
  EXPECT_EQ(comment, "");
  // The unnamed section exists and has no comment.
  comment = "x";
  EXPECT_EQ(doc.GetComment("", "", &comment), inifile::Ok);
  EXPECT_EQ(comment, "");
}

// Both getters share one signature, so a member pointer runs the same checks on each. The output
// is compared once, after all the calls, which shows that none of them wrote to it.
TEST(GetComment, FailuresLeaveTheOutputAndNameWhatWasMissing) {
  TempDir dir;
  IniFile doc;
  ASSERT_EQ(LoadText(&doc, dir, kCommented), inifile::Ok);
  using Getter = int (IniFile::*)(const std::string&, const std::string&, std::string*);
  for (Getter get : {&IniFile::GetComment, &IniFile::GetRightComment}) {
    std::string comment = "untouched";
    EXPECT_EQ((doc.*get)("t", "k", &comment), inifile::SectionNotFound);
    EXPECT_EQ(doc.GetErrMsg(), "not find the section t");
    EXPECT_EQ((doc.*get)("t", "", &comment), inifile::SectionNotFound);
    EXPECT_EQ((doc.*get)("s", "missing", &comment), inifile::KeyNotFound);
    EXPECT_EQ(doc.GetErrMsg(), "not find the key missing");
    EXPECT_EQ(comment, "untouched");
  }
}

TEST(GetComment, EditedCommentsComeBackUnchanged) {
  IniFile doc;
  doc.SetValue("s", "k", "v", "note");
  // SetValue takes an empty key as a real entry, so section and entry now compete for the same key
  // in the comment calls below.
  doc.SetValue("s", "", "empty key", "");
  doc.SetComment("s", "", "#line one\n#line two\n");
  doc.SetRightComment("s", "k", "bare");
  std::string comment;
  doc.GetComment("s", "k", &comment);
  EXPECT_EQ(comment, "#note");
  // The empty key means the section, even beside an entry with the empty key.
  doc.GetComment("s", "", &comment);
  EXPECT_EQ(comment, "#line one\n#line two\n");
  doc.GetRightComment("s", "k", &comment);
  EXPECT_EQ(comment, "bare");
}

TEST(GetAllValues, EveryEntryOfTheKeyInFileOrderWithParallelComments) {
  TempDir dir;
  IniFile doc;
  ASSERT_EQ(LoadText(&doc, dir, kCommented), inifile::Ok);
  // The lists start filled, and with different lengths, to show that they are replaced and not
  // appended to. The second k has no comment but still gets an empty string, which keeps both
  // lists in step.
  std::vector<std::string> values{"old"}, comments{"old", "older"};
  EXPECT_EQ(doc.GetAllValues("s", "k", &values, &comments), inifile::Ok);
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(comments, (std::vector<std::string>{"# first\n", "", "# third\n"}));
  // The list of comments may be left out. An empty key here means the entry with that key, not the
  // section as in GetComment.
  std::vector<std::string> only{"old"};
  EXPECT_EQ(doc.GetAllValues("s", "", &only), inifile::Ok);
  EXPECT_EQ(only, (std::vector<std::string>{"empty key"}));

  // The single-answer getters take the first of the duplicates.
  int number = 0;
  double real = 0.0;
  bool flag = false;
  std::string text;
  doc.GetIntValue("s", "k", &number);
  doc.GetDoubleValue("s", "k", &real);
  doc.GetBoolValue("s", "k", &flag);
  doc.GetRightComment("s", "k", &text);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(real, 1.0);
  EXPECT_TRUE(flag);
  EXPECT_EQ(text, "one");
}

// Old content must not survive a failure, or a caller that ignores the code would work on stale
// values. "K" fails because keys are compared with case.
TEST(GetAllValues, FailuresEmptyBothLists) {
  TempDir dir;
  IniFile doc;
  ASSERT_EQ(LoadText(&doc, dir, kCommented), inifile::Ok);
  std::vector<std::string> values{"a"}, comments{"b"};
  EXPECT_EQ(doc.GetAllValues("t", "k", &values, &comments), inifile::SectionNotFound);
  EXPECT_EQ(doc.GetErrMsg(), "not find the section t");
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(comments.empty());
  values = {"a"};
  comments = {"b"};
  EXPECT_EQ(doc.GetAllValues("s", "K", &values, &comments), inifile::KeyNotFound);
  EXPECT_EQ(doc.GetErrMsg(), "not find the key K");
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(comments.empty());
  values = {"a"};
  EXPECT_EQ(doc.GetAllValues("t", "k", &values), inifile::SectionNotFound);
  EXPECT_TRUE(values.empty());
}

TEST(HasSectionAndKey, ExactMatchesAndNoMessage) {
  TempDir dir;
  IniFile doc;
  ASSERT_EQ(LoadText(&doc, dir, "top=1\n[Window]\nw=1\n[empty]\n"), inifile::Ok);
  std::string before;
  // This failed lookup plants a message, which the queries below must leave alone: a false answer
  // from them is no error.
  doc.GetStringValue("nope", "k", &before);
  const std::string message = doc.GetErrMsg();

  EXPECT_TRUE(doc.HasSection(""));
  EXPECT_TRUE(doc.HasSection("Window"));
  EXPECT_FALSE(doc.HasSection("window"));
  EXPECT_TRUE(doc.HasKey("", "top"));
  EXPECT_TRUE(doc.HasKey("Window", "w"));
  EXPECT_FALSE(doc.HasKey("Window", "W"));
  EXPECT_FALSE(doc.HasKey("Window", ""));
  EXPECT_FALSE(doc.HasKey("empty", "w"));
  EXPECT_FALSE(doc.HasKey("missing", "w"));
  EXPECT_EQ(doc.GetErrMsg(), message);

  // An empty key does not stand for the section here, so HasKey turns true only once an entry with
  // an empty key exists.
  doc.SetValue("empty", "", "v", "");
  EXPECT_TRUE(doc.HasKey("empty", ""));
}

// A fresh document has no section, but loading even an empty text creates the unnamed one, so
// three headers give a count of four.
TEST(SectionCountAndNames, CountTheUnnamedSectionAndAppendToTheList) {
  IniFile fresh;
  EXPECT_EQ(fresh.GetSectionCount(), 0);
  std::vector<std::string> names;
  EXPECT_EQ(fresh.GetSectionNames(&names), 0);

  TempDir dir;
  IniFile doc;
  ASSERT_EQ(LoadText(&doc, dir, ""), inifile::Ok);
  EXPECT_EQ(doc.GetSectionCount(), 1);
  EXPECT_EQ(doc.GetSectionNames(&names), 1);
  EXPECT_EQ(names, (std::vector<std::string>{""}));

  ASSERT_EQ(LoadText(&doc, dir, "[a]\n[b]\n[c]\n"), inifile::Ok);
  EXPECT_EQ(doc.GetSectionCount(), 4);
  names = {"kept"};
  // The names are appended and the result is the length of the list, not the number of sections: 1
  // kept name and 4 sections give 5, and a second call adds 4 more for 9.
  EXPECT_EQ(doc.GetSectionNames(&names), 5);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "", "a", "b", "c"}));
  EXPECT_EQ(doc.GetSectionNames(&names), 9);
}

// A success does not clear the message, so only the return code tells whether the latest call
// worked. Reading "true" as a double is a success too: text that is no number gives 0 and no
// error.
TEST(Getters, SuccessKeepsAnEarlierFailureMessage) {
  IniFile doc;
  doc.SetValue("s", "k", "true", "note");
  bool flag = false;
  double real = 0.0;
  std::string text;
  std::vector<std::string> values;
  doc.GetBoolValue("s", "missing", &flag);
  doc.GetBoolValue("s", "k", &flag);
  doc.GetDoubleValue("s", "k", &real);
  doc.GetComment("s", "k", &text);
  doc.GetRightComment("s", "", &text);
  doc.GetAllValues("s", "k", &values);
  doc.HasKey("s", "k");
  EXPECT_EQ(doc.GetErrMsg(), "not find the key missing");
}

}  // namespace
