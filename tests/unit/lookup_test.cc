// The core lookups: text and integer getters with their default forms, first-match
// order, what outputs and messages look like after a miss, and the string utilities.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "inifile/ini_file.h"
#include "test_files.h"

namespace {

using testsupport::TempDir;

using inifile::IniFile;

// Each test gets its own fixture object, so it starts from a freshly loaded document and a message
// left by one test can't reach another.
class Lookup : public testing::Test {
 protected:
  void SetUp() override {
    // The entry ahead of the first header belongs to the unnamed section, looked up as "". The
    // repeated k tells first match from last, and the two headers that differ only in case show
    // that names are compared by exact bytes.
    ASSERT_EQ(ini.Load(dir.Write("a.ini",
                                 "top=unnamed\n"
                                 "[window]\n"
                                 "#size\n"
                                 "win_width = 1226px\n"
                                 "k=1\n"
                                 "k=2\n"
                                 "empty=\n"
                                 "[Window]\n"
                                 "k=upper\n")),
              inifile::Ok);
  }
  TempDir dir;
  IniFile ini;
};

TEST_F(Lookup, StringValueTakesTheFirstMatchByExactBytes) {
  struct Case {
    const char *section, *key;
    int code;
    // What the output must hold after the call. For a miss this is the text put there beforehand,
    // which shows that a failed lookup leaves the output alone.
    std::string value;
  } cases[] = {
      {"", "top", inifile::Ok, "unnamed"},
      {"window", "k", inifile::Ok, "1"},
      {"Window", "k", inifile::Ok, "upper"},
      {"window", "empty", inifile::Ok, ""},
      {"window", "K", inifile::KeyNotFound, "untouched"},
      {"WINDOW", "k", inifile::SectionNotFound, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    std::string value = "untouched";
    EXPECT_EQ(ini.GetStringValue(c.section, c.key, &value), c.code);
    EXPECT_EQ(value, c.value);
  }
}

// The order of the calls matters: the last check reads the message left by the missing section,
// which the successful lookup in between must not clear.
TEST_F(Lookup, MissesSetTheirMessageAndSuccessesKeepIt) {
  std::string value;
  EXPECT_EQ(ini.GetStringValue("window", "nokey", &value), inifile::KeyNotFound);
  EXPECT_EQ(ini.GetErrMsg(), "not find the key nokey");
  EXPECT_EQ(ini.GetStringValue("nosection", "k", &value), inifile::SectionNotFound);
  EXPECT_EQ(ini.GetErrMsg(), "not find the section nosection");
  EXPECT_EQ(ini.GetStringValue("window", "k", &value), inifile::Ok);
  EXPECT_EQ(ini.GetErrMsg(), "not find the section nosection");
}

// A key with nothing after "=" is found, so its empty value wins over the default. The last call
// passes a different default, as "dflt" is still in value from the call before.
TEST_F(Lookup, StringDefaultAppliesOnlyWhenTheLookupFails) {
  std::string value;
  ini.GetStringValueOrDefault("window", "empty", &value, "dflt");
  EXPECT_EQ(value, "");
  ini.GetStringValueOrDefault("window", "nokey", &value, "dflt");
  EXPECT_EQ(value, "dflt");
  ini.GetStringValueOrDefault("nosection", "k", &value, "other");
  EXPECT_EQ(value, "other");
}

TEST_F(Lookup, IntValueIsAlwaysWritten) {
  int value = 77;
  EXPECT_EQ(ini.GetIntValue("window", "win_width", &value), inifile::Ok);
  EXPECT_EQ(value, 1226);
  // Set again before each miss, so that the 0 can only come from the call itself.
  value = 77;
  EXPECT_EQ(ini.GetIntValue("window", "nokey", &value), inifile::KeyNotFound);
  EXPECT_EQ(value, 0);
  value = 77;
  EXPECT_EQ(ini.GetIntValue("nosection", "k", &value), inifile::SectionNotFound);
  EXPECT_EQ(value, 0);
}

TEST_F(Lookup, IntDefaultAppliesOnlyWhenTheLookupFails) {
  int value = 5;
  ini.GetIntValueOrDefault("window", "empty", &value, 99);
  // The key exists, so its empty text is converted, giving 0 and not the default 99.
  EXPECT_EQ(value, 0);
  ini.GetIntValueOrDefault("window", "nokey", &value, 99);
  EXPECT_EQ(value, 99);
}

// One sign directly followed by decimal digits is read, up to the first other byte: "12.9" gives
// 12, "0x10" stops at the x and gives 0, and "- 5" has no digit after its sign. Values out of
// range stop at INT_MAX or INT_MIN, but length alone does not saturate: the long run of zeros
// before 42 still gives 42.
TEST(IntConversion, DigitsSignTrailingTextAndSaturation) {
  struct Case {
    std::string text;
    int value;
  } cases[] = {
      {"1226", 1226},
      {"1226px", 1226},
      {"800px", 800},
      {"abc", 0},
      {"-5", -5},
      {"+7", 7},
      {"- 5", 0},
      {"+-5", 0},
      {"0x10", 0},
      {"010", 10},
      {"12.9", 12},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"99999999999", INT_MAX},
      {"99999999999999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"-99999999999", INT_MIN},
      {"00000000000000000000000000042", 42},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IniFile ini;
    ASSERT_EQ(ini.Load(dir.Write("n.ini", "n=" + c.text + "\n")), inifile::Ok);
    // No case expects 1, so a call that wrote nothing would fail the check.
    int value = 1;
    EXPECT_EQ(ini.GetIntValue("", "n", &value), inifile::Ok);
    EXPECT_EQ(value, c.value);
  }
}

// Stripping removes the whole run at one end only. Bytes above ASCII are not white space to the
// trimming; their literals are split because the letter a would otherwise be read as part of the
// hex escape.
TEST(StringUtilities, TrimAndStrip) {
  struct Case {
    std::string text, trimmed, noLeadingX, noTrailingX;
  } cases[] = {
      {"", "", "", ""},
      {" \t\n\v\f\r", "", " \t\n\v\f\r", " \t\n\v\f\r"},
      {"  a b  ", "a b", "  a b  ", "  a b  "},
      {"xxaxx", "xxaxx", "axx", "xxa"},
      {"xxx", "xxx", "", ""},
      {"\xA0"
       "a\x85",
       "\xA0"
       "a\x85",
       "\xA0"
       "a\x85",
       "\xA0"
       "a\x85"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    inifile::TrimSpaces(&text);
    EXPECT_EQ(text, c.trimmed);
    text = c.text;
    inifile::StripLeadingChar(&text, 'x');
    EXPECT_EQ(text, c.noLeadingX);
    text = c.text;
    inifile::StripTrailingChar(&text, 'x');
    EXPECT_EQ(text, c.noTrailingX);
  }
}

// Even the unnamed section is absent until something creates it, and the message then ends in the
// empty name.
TEST(NeverLoaded, EveryLookupMissesTheSection) {
  IniFile ini;
  std::string value = "kept";
  EXPECT_EQ(ini.GetStringValue("", "", &value), inifile::SectionNotFound);
  EXPECT_EQ(value, "kept");
  EXPECT_EQ(ini.GetErrMsg(), "not find the section ");
}

}  // namespace
