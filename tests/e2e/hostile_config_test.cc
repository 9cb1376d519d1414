// The real client over hostile config.ini files, under Xvfb: each must still open the
// window with the settings and log lines that its content calls for, and close with 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>

#include "tests/e2e/client_fixture.h"

namespace e2e {
namespace {

using namespace std::string_literals;

const char kLoadFail[] = "[BaseIniConfig::Load] Load fail, inifile: config.ini, ret: ";
const char kNoUrl[] = "[BaseIniConfig::GetStringValue] fail, key: << url, ret: ";

// The same bytes on every machine: the engine's output is fixed by the standard.
std::string RandomBytes(size_t count) {
  std::mt19937 engine(7);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(engine() & 0xff);
  return bytes;
}

// About 50 MB of entries, with the window's section only at the very end.
std::string FiftyMegabytes(const std::string& url) {
  std::string text;
  text.reserve(51 * 1000 * 1000);
  const std::string value(230, 'v');
  for (int i = 0; text.size() < 50 * 1000 * 1000; ++i) {
    if (i % 5000 == 0)
      text += "# part " + std::to_string(i / 5000) + "\n[filler" + std::to_string(i / 5000) + "]\n";
    text += "key" + std::to_string(i) + "=" + value + " # note\n";
  }
  return text + "[window]\nwin_width=1000\nwin_height=650\nurl=" + url + "\n";
}

struct HostileCase {
  const char* name;
  // Puts config.ini into the folder; the test's web address is given for files that use it.
  std::function<void(const std::string& folder, const std::string& url)> make;
  Size outer;
  std::string log;  // the client's whole standard output
  bool opensTestPage = false;
  bool withoutReadRight = false;
};

void Write(const std::string& folder, const std::string& text) {
  ASSERT_TRUE(WriteFile(folder + "/config.ini", text));
}

const HostileCase kCases[] = {
    // The first line of these bytes holds neither "=" nor "#": a line that cannot be parsed.
    {"RandomBytes",
     [](auto& f, auto&) { Write(f, RandomBytes(64 * 1024)); },
     {1226, 720},
     std::string(kLoadFail) + "5\n"},
    {"NulBytesOnly",
     [](auto& f, auto&) { Write(f, std::string(4096, '\0')); },
     {1226, 720},
     std::string(kLoadFail) + "5\n"},
    // The number ends at the first byte that is not a digit, a NUL as well.
    {"NulBytesInsideAValue",
     [](auto& f, auto&) { Write(f, "[window]\nwin_width=1000\0\0\0\nwin_height=600\n"s); },
     {1000, 600},
     std::string(kNoUrl) + "8\n"},
    {"FiftyMegabytes",
     [](auto& f, auto& url) { Write(f, FiftyMegabytes(url)); },
     {1000, 650},
     "",
     true},
    {"OneTenMegabyteLine",
     [](auto& f, auto&) { Write(f, "filler=" + std::string(10 * 1000 * 1000, 'x')); },
     {1226, 720},
     std::string(kNoUrl) + "9\n"},
    {"ByteOrderMarkOnly",
     [](auto& f, auto&) { Write(f, "\xEF\xBB\xBF"); },
     {1226, 720},
     std::string(kNoUrl) + "9\n"},
    {"ByteOrderMarkBeforeAValidFile",
     [](auto& f, auto&) { Write(f, "\xEF\xBB\xBF[window]\nwin_width=1000\nwin_height=600\n"); },
     {1000, 600},
     std::string(kNoUrl) + "8\n"},
    {"Utf16File",
     [](auto& f, auto&) { Write(f, std::string("\xFF\xFE[\0w\0]\0\n\0", 10)); },
     {1226, 720},
     std::string(kLoadFail) + "5\n"},
    {"FolderNamedConfigIni",
     [](auto& f, auto&) { ASSERT_EQ(mkdir((f + "/config.ini").c_str(), 0755), 0); },
     {1226, 720},
     std::string(kLoadFail) + "10\n"},
    {"FileWithoutReadRight",
     [](auto& f, auto&) {
       Write(f, "[window]\nwin_width=1000\nwin_height=600\n");
       ASSERT_EQ(chmod((f + "/config.ini").c_str(), 0), 0);
     },
     {1226, 720},
     std::string(kLoadFail) + "6\n",
     false,
     true},
    // Without a line feed the whole file is one line: a header, and the rest after "]" dropped.
    {"CarriageReturnLineEnds",
     [](auto& f, auto& url) {
       Write(f, "[window]\rwin_width=1000\rwin_height=600\rurl=" + url + "\r");
     },
     {1226, 720},
     std::string(kNoUrl) + "8\n"},
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileConfig : public ClientE2E, public testing::WithParamInterface<HostileCase> {
 protected:
  // Root reads every file whatever its mode; without these two capabilities it is held to
  // the mode like anyone else.
  std::vector<std::string> Command(bool withoutReadRight) {
    if (!withoutReadRight || geteuid() != 0) return {QUELVANE_BINARY};
    return {"setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--", QUELVANE_BINARY};
  }
};

TEST_P(HostileConfig, OpensTheWindowWithTheSettingsItCallsForAndClosesWithZero) {
  const HostileCase& c = GetParam();
  c.make(work_.path(), server_.EntryUrl());
  if (HasFatalFailure()) return;
  StartClient("", Command(c.withoutReadRight));
  if (HasFatalFailure()) return;

  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  Geometry geometry;
  EXPECT_TRUE(WaitForOuterSize(id, c.outer, &geometry))
      << "outer " << geometry.outerWidth() << "x" << geometry.outerHeight();
  std::string request;
  if (c.opensTestPage) {
    EXPECT_TRUE(server_.WaitFor("PAGE /btw/entry_client.php", kStartTimeout, &request));
  }

  CloseAndExpectExitZero(id);
  if (HasFatalFailure()) return;
  if (!c.opensTestPage) {
    EXPECT_FALSE(server_.SeenNow("PAGE ")) << "the file's url was used";
  }
  EXPECT_EQ(ClientStdout(), c.log);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileConfig, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
