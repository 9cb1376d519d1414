// The launch-settings reader: plain results for every failure and the exact log lines
// it writes on standard output (and those it must not write).
#include "config/base_ini_config.h"

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

namespace {

using testsupport::TempDir;

// Checks the settings reader by writing an INI text into a private folder, loading it, and
// comparing both the returned value and the exact text sent to standard output. Table-driven tests
// pass the call as a lambda to the capturing helper, so the result and the log line come from one
// and the same call. Folder and reader are fixture members, which gtest builds anew for each test,
// so nothing loaded in one test reaches the next.
class Config : public testing::Test {
 protected:
  // The ASSERT leaves only this helper, not the calling test: after a failed load the test runs on
  // and its lookups fail as well.
  void LoadText(const std::string& text) {
    std::string path = dir.Write("config.ini", text);
    ASSERT_TRUE(bic.Load(path.c_str()));
  }
  // Runs the step and returns what it wrote on standard output.
  template <typename Step>
  std::string Output(Step step) {
    // gtest allows one capture of standard output at a time, so a step must not call Output
    // itself.
    testing::internal::CaptureStdout();
    step();
    return testing::internal::GetCapturedStdout();
  }
  TempDir dir;
  BaseIniConfig bic;
};

// One reader goes through the table in order, so the good load must succeed silently right after a
// refused null name. The codes differ by cause: 6 for a file that is not there, 5 for a line
// without "=", 10 for a folder given as the file.
TEST_F(Config, LoadResultsAndLines) {
  std::string good = dir.Write("good.ini", "[window]\nwin_width=1\n");
  std::string bad = dir.Write("bad.ini", "[window]\nwin_width=1\nnoequals\n");
  std::string missing = dir.File("missing.ini");
  struct Case {
    const char* fileName;
    bool result;
    std::string line;
  } cases[] = {
      {nullptr, false, "[BaseIniConfig::Load] fail, inifile is null\n"},
      {good.c_str(), true, ""},
      {missing.c_str(), false,
       "[BaseIniConfig::Load] Load fail, inifile: " + missing + ", ret: 6\n"},
      {bad.c_str(), false, "[BaseIniConfig::Load] Load fail, inifile: " + bad + ", ret: 5\n"},
      {dir.path().c_str(), false,
       "[BaseIniConfig::Load] Load fail, inifile: " + dir.path() + ", ret: 10\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName ? c.fileName : "null");
    bool result = true;
    EXPECT_EQ(Output([&] { result = bic.Load(c.fileName); }), c.line);
    EXPECT_EQ(result, c.result);
  }
}

// The default 1226 matches no other expected result, so it shows which path was taken. Text that
// is no number gives 0, and 99999999999, too large for an int, is held at 2147483647.
TEST_F(Config, IntLookupsNeverLog) {
  LoadText("[window]\nwin_width=abc\nwin_height=-5\nbig=99999999999\n");
  struct Case {
    const char *section, *key;
    int result;
  } cases[] =
      {
          {"window", "win_width", 0},  // found, so the default is not used
          {"window", "win_height", -5}, {"window", "big", 2147483647},
          {"window", "missing", 1226},  {"nosection", "win_width", 1226},
          {"window", nullptr, 0},  // a missing name gives 0, not the default
          {nullptr, "win_width", 0},
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "null");
    int result = -1;
    EXPECT_EQ(Output([&] { result = bic.GetIntValueOrDefault(c.section, c.key, 1226); }), "");
    EXPECT_EQ(result, c.result);
  }
}

// An empty value and a missing key both return "", so only the log line tells them apart: none for
// the empty value, code 8 for the key, code 9 for the section.
TEST_F(Config, StringLookupsAndTheirLines) {
  LoadText("[window]\nurl=http://a/b\nempty=\n");
  const std::string l3 = "[BaseIniConfig::GetStringValue] fail, section or key is null\n";
  struct Case {
    const char *section, *key;
    std::string result, line;
  } cases[] = {
      {"window", "url", "http://a/b", ""},
      {"window", "empty", "", ""},
      {"window", "nokey", "", "[BaseIniConfig::GetStringValue] fail, key: << nokey, ret: 8\n"},
      {"nosec", "url", "", "[BaseIniConfig::GetStringValue] fail, key: << url, ret: 9\n"},
      {nullptr, "url", "", l3},
      {"window", nullptr, "", l3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "null");
    std::string result = "x";
    EXPECT_EQ(Output([&] { result = bic.GetStringValue(c.section, c.key); }), c.line);
    EXPECT_EQ(result, c.result);
  }
}

// An empty value counts as found and beats the fallback "d". A null argument gives "" even when a
// fallback was passed.
TEST_F(Config, StringDefaultLogsOnlyMissingArguments) {
  LoadText("[window]\nurl=http://a/b\nempty=\n");
  const std::string l5 =
      "[BaseIniConfig::GetStringValueOrDefault] fail, section or key or default_value is "
      "null\n";
  struct Case {
    const char *section, *key, *fallback;
    std::string result, line;
  } cases[] = {
      {"window", "url", "d", "http://a/b", ""}, {"window", "empty", "d", "", ""},
      {"window", "nokey", "d", "d", ""},        {"nosec", "url", "d", "d", ""},
      {"window", "url", nullptr, "", l5},       {nullptr, "url", "d", "", l5},
      {"window", nullptr, "d", "", l5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "null");
    std::string result = "x";
    EXPECT_EQ(Output([&] { result = bic.GetStringValueOrDefault(c.section, c.key, c.fallback); }),
              c.line);
    EXPECT_EQ(result, c.result);
  }
}

// Unlike the narrow default form, this one replaces an empty value too, and a missing entry is
// logged under the name GetStringValue. The byte 0xE9 must widen to the single character 0xE9;
// going through a signed char would give a different value.
TEST_F(Config, WideStringFallsBackOnEmptyOrMissing) {
  LoadText("[window]\nurl=http://127.0.0.1:8/btw\nempty=\nhigh=\xE9\n");
  struct Case {
    const char *section, *key;
    std::wstring result;
    std::string line;
  } cases[] = {
      {"window", "url", L"http://127.0.0.1:8/btw", ""},
      {"window", "empty", L"dflt", ""},
      {"window", "high", std::wstring(1, wchar_t{0xE9}), ""},
      {"window", "nokey", L"dflt", "[BaseIniConfig::GetStringValue] fail, key: << nokey, ret: 8\n"},
      {"nosec", "url", L"dflt", "[BaseIniConfig::GetStringValue] fail, key: << url, ret: 9\n"},
      {nullptr, "url", L"dflt", "[BaseIniConfig::GetStringValue] fail, section or key is null\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::wstring result;
    EXPECT_EQ(Output([&] { result = bic.GetWStringValueOrDefault(c.section, c.key, L"dflt"); }),
              c.line);
    EXPECT_EQ(result, c.result);
  }
}

// The default points into the string that receives the result, so it must be fully read before the
// assignment replaces that buffer.
TEST_F(Config, WideDefaultMayBeTheStringBeingReplaced) {
  LoadText("[window]\nempty=\n");
  std::wstring url = L"http://default/";
  Output([&] { url = bic.GetWStringValueOrDefault("window", "empty", url.c_str()); });
  EXPECT_EQ(url, L"http://default/");
}

TEST_F(Config, ErrorMessageIsWidened) {
  std::string missing = dir.File("missing.ini");
  Output([&] { bic.Load(missing.c_str()); });
  std::string expected = "open " + missing + " file failed";
  EXPECT_EQ(bic.GetWErrMsg(), std::wstring(expected.begin(), expected.end()));
}

// The failed load leaves no section behind, so the lookup reports 9, the code for a missing
// section, and not one of its own.
TEST_F(Config, AfterAFailedLoadLookupsMissTheSection) {
  std::string missing = dir.File("missing.ini");
  Output([&] { bic.Load(missing.c_str()); });
  EXPECT_EQ(Output([&] { bic.GetStringValue("window", "url"); }),
            "[BaseIniConfig::GetStringValue] fail, key: << url, ret: 9\n");
}

}  // namespace
