// End-to-end tests of the real client binary: under Xvfb with openbox, against a local
// web server, checked from outside through X and from inside through the page's reports.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/client_fixture.h"

namespace e2e {
namespace {

TEST_F(ClientE2E, OpensThePageInAWindowOfTheConfiguredSizeAndEndsWithZeroOnClose) {
  WriteConfig(900, 640, server_.EntryUrl());
  StartClient();
  std::string request;
  ASSERT_TRUE(server_.WaitFor("PAGE /btw/entry_client.php", kStartTimeout, &request));
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  std::string name;
  ASSERT_TRUE(x_.WindowName(id, &name));
  EXPECT_EQ(name, "Quelvane");
  std::string icon;
  EXPECT_TRUE(x_.WindowIconSize(id, &icon));
  EXPECT_EQ(icon, "256x256") << "the window's icon is the built-in resource 101";

  Geometry geometry;
  EXPECT_TRUE(WaitForOuterSize(id, {900, 640}, &geometry))
      << "outer " << geometry.outerWidth() << "x" << geometry.outerHeight();
  EXPECT_GT(geometry.frameTop, 0) << "openbox should report a frame";
  // The page's script ran, called back, and sees the browser over the whole client area.
  EXPECT_TRUE(WaitForPageSize({geometry.width, geometry.height}))
      << "page saw " << pageSize_.width << "x" << pageSize_.height << ", client is "
      << geometry.width << "x" << geometry.height;
  EXPECT_EQ(Field(loadLine_, "postMessage"), "function");
  EXPECT_EQ(Field(loadLine_, "posted"), "yes");

  // And it is painted in the window: the test page's dark blue, not an empty view.
  const char* wanted = std::getenv("QUELVANE_E2E_SCREENSHOT");
  std::string shot = wanted != nullptr ? wanted : work_.path() + "/window.png";
  EXPECT_TRUE(
      WaitUntil([&] { return x_.Screenshot(shot, id) && ShowsTestPage(shot); }, kStepTimeout))
      << "the window does not show the page; see " << shot;
  CloseAndExpectExitZero(id);
  EXPECT_EQ(ClientStdout(), "");
}

TEST_F(ClientE2E, ThePageFollowsEveryResize) {
  WriteConfig(1000, 700, server_.EntryUrl());
  StartClient();
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  Geometry geometry;
  ASSERT_TRUE(WaitForOuterSize(id, {1000, 700}, &geometry));
  ASSERT_TRUE(WaitForPageSize({geometry.width, geometry.height}));
  // Smaller than the first size too: the browser must not hold the window at its size.
  for (Size size : {Size{640, 420}, Size{1200, 800}, Size{300, 200}}) {
    ASSERT_TRUE(x_.ResizeWindow(id, size.width, size.height));
    EXPECT_TRUE(WaitForPageSize(size))
        << "asked " << size.width << "x" << size.height << ", page saw " << pageSize_.width << "x"
        << pageSize_.height;
    Geometry now = CurrentGeometry(id);
    EXPECT_EQ(now.width, size.width);
    EXPECT_EQ(now.height, size.height);
  }
  CloseAndExpectExitZero(id);
}

TEST_F(ClientE2E, AfterMinimiseAndRestoreTheBrowserCoversTheClientAreaAgain) {
  WriteConfig(900, 640, server_.EntryUrl());
  StartClient();
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  Geometry geometry;
  ASSERT_TRUE(WaitForOuterSize(id, {900, 640}, &geometry));
  Size full = {geometry.width, geometry.height};
  ASSERT_TRUE(WaitForPageSize(full));
  // Minimised, the browser's bounds are empty (whether a hidden page hears of it is
  // WebKit's affair); restored, it must be back over the whole client area and painted.
  ASSERT_TRUE(x_.MinimiseWindow(id));
  ASSERT_TRUE(x_.ActivateWindow(id));
  std::string shot = work_.path() + "/restored.png";
  EXPECT_TRUE(
      WaitUntil([&] { return x_.Screenshot(shot, id) && ShowsTestPage(shot); }, kStepTimeout));
  EXPECT_TRUE(WaitForPageSize(full)) << "page saw " << pageSize_.width << "x" << pageSize_.height;
  CloseAndExpectExitZero(id);
}

TEST_F(ClientE2E, AltF4EndsTheProcessWithZero) {
  WriteConfig(800, 600, server_.EntryUrl());
  StartClient();
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(WaitForSettledPage(id, {800, 600}));
  client_->NoteDescendants();
  // Now and then openbox misses a synthetic key while it is busy with the activation
  // (the client is then idle, never asked to close); the key is pressed again then.
  // The close request itself is checked strictly by every wmctrl close in this file.
  int code = -1;
  bool ended = false;
  for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
    ASSERT_TRUE(x_.ActivateWindow(id));
    ASSERT_TRUE(x_.PressKey("alt+F4"));
    ended = client_->WaitForExit(milliseconds(5000), &code);
  }
  ASSERT_TRUE(ended) << "the client did not end";
  EXPECT_EQ(code, 0);
}

TEST_F(ClientE2E, ThePageGetsTheKeyboardOnceTheWindowIsActive) {
  WriteConfig(800, 600, server_.EntryUrl());
  StartClient();
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(WaitForSettledPage(id, {800, 600}));
  ASSERT_TRUE(x_.ActivateWindow(id));
  ASSERT_TRUE(x_.PressKey("x"));
  std::string line;
  EXPECT_TRUE(server_.WaitFor("EVENT key", kStepTimeout, &line)) << "no key reached the page";
  EXPECT_EQ(Field(line, "key"), "x");
  CloseAndExpectExitZero(id);
}

// WebView2's view does not take the focus by itself; the client gives it to the page once
// it is there and whenever its window becomes active again. No click, no activation by the
// test at start: openbox activates the new window as a player's desktop does.
TEST_F(ClientE2E, KeysReachThePageWithoutAClickAfterStartAndAfterAnotherWindowWasActive) {
  WriteConfig(800, 600, server_.EntryUrl());
  StartClient();
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(WaitForSettledPage(id, {800, 600}));
  ASSERT_TRUE(x_.PressKey("x"));
  std::string line;
  ASSERT_TRUE(server_.WaitFor("EVENT key", kStepTimeout, &line)) << "no key after start";
  EXPECT_EQ(Field(line, "key"), "x");

  Process other;
  Launch launch;
  launch.argv = {"xmessage", "-name", "Other", "another window"};
  launch.setEnv = {{"DISPLAY", x_.display()}};
  launch.discardOutput = true;
  ASSERT_TRUE(other.Start(launch));
  std::string otherId;
  ASSERT_TRUE(x_.FindWindow("Other", kStepTimeout, &otherId));
  ASSERT_TRUE(x_.ActivateWindow(otherId));
  ASSERT_TRUE(x_.ActivateWindow(id));
  ASSERT_TRUE(x_.PressKey("y"));
  ASSERT_TRUE(server_.WaitFor("EVENT key", kStepTimeout, &line)) << "no key after re-activation";
  EXPECT_EQ(Field(line, "key"), "y");
  CloseAndExpectExitZero(id);
}

// The processes below `root` whose program is WebKit's web process, found through /proc.
std::vector<pid_t> WebProcessesBelow(pid_t root) {
  std::map<pid_t, pid_t> parents;
  std::map<pid_t, std::string> programs;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return {};
  while (dirent* entry = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    int parent = 0;
    char state = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    parents[pid] = parent;
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::getline(cmdline, programs[pid], '\0');
  }
  closedir(proc);
  std::vector<pid_t> found;
  for (const auto& entry : parents) {
    const std::string& program = programs[entry.first];
    if (program.size() < 16 || program.compare(program.size() - 16, 16, "WebKitWebProcess") != 0) {
      continue;
    }
    for (pid_t up = entry.second; up > 1; up = parents.count(up) ? parents[up] : 0) {
      if (up == root) {
        found.push_back(entry.first);
        break;
      }
    }
  }
  return found;
}

// The page's process ends (a crash, the system out of memory): the client reloads the page
// by itself, as its WebView2 host does on ProcessFailed.
TEST_F(ClientE2E, KillingTheWebProcessBringsThePageBackByItself) {
  WriteConfig(800, 600, server_.EntryUrl());
  StartClient();
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(WaitForSettledPage(id, {800, 600}));
  int loads = server_.CountNow("EVENT load ");
  std::vector<pid_t> web = WebProcessesBelow(client_->pid());
  ASSERT_FALSE(web.empty()) << "no WebKitWebProcess below the client";
  for (pid_t pid : web) ASSERT_EQ(kill(pid, SIGKILL), 0);
  EXPECT_TRUE(WaitUntil([&] { return server_.CountNow("EVENT load ") > loads; }, kStartTimeout))
      << "the page did not come back";
  CloseAndExpectExitZero(id);
}

TEST_F(ClientE2E, AlertShowsWebKitsDialogUntilItIsAnswered) {
  WriteConfig(900, 640, server_.EntryUrl() + "?alert=1");
  StartClient();
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  std::string line;
  ASSERT_TRUE(server_.WaitFor("EVENT before-alert", kStartTimeout, &line));
  ASSERT_TRUE(x_.ActivateWindow(id));
  // The dialog holds the page: nothing after alert() has run yet.
  std::string shot = work_.path() + "/alert.png";
  EXPECT_TRUE(x_.Screenshot(shot));
  EXPECT_FALSE(server_.SeenNow("EVENT after-alert"));
  // The dialog comes up once the page has the answer to its report, which may be after the
  // test saw the report: a Return pressed before that goes to the page and is pressed again.
  bool answered = false;
  for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
    ASSERT_TRUE(x_.PressKey("Return"));
    answered = server_.WaitFor("EVENT after-alert", milliseconds(5000), &line);
  }
  EXPECT_TRUE(answered) << "Return did not answer the dialog";
  CloseAndExpectExitZero(id);
}

TEST_F(ClientE2E, WithoutConfigFileLogsTheLoadFailureOnce) {
  StartClient();
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  Geometry geometry;
  EXPECT_TRUE(WaitForOuterSize(id, {1226, 720}, &geometry))
      << "outer " << geometry.outerWidth() << "x" << geometry.outerHeight();
  CloseAndExpectExitZero(id);
  EXPECT_EQ(ClientStdout(), "[BaseIniConfig::Load] Load fail, inifile: config.ini, ret: 6\n");
}

// Sizes near INT_MIN must not wrap round into a huge window when the frame is taken off.
TEST_F(ClientE2E, AZeroOrNegativeSizeStillGivesASmallWindowThatCloses) {
  for (Size size : {Size{0, -5}, Size{INT_MIN + 1, INT_MIN + 1}}) {
    WriteConfig(size.width, size.height, server_.EntryUrl());
    StartClient();
    std::string id = WaitForWindow();
    ASSERT_FALSE(id.empty()) << size.width;
    // By the time the page has loaded, the frame has long been known and taken off.
    std::string line;
    EXPECT_TRUE(server_.WaitFor("EVENT load ", kStartTimeout, &line)) << size.width;
    Geometry geometry = CurrentGeometry(id);
    EXPECT_GE(geometry.width, 1) << size.width;
    EXPECT_GE(geometry.height, 1) << size.width;
    EXPECT_LT(geometry.width, 200) << size.width;
    EXPECT_LT(geometry.height, 200) << size.width;
    CloseAndExpectExitZero(id);
  }
}

// A size far beyond the screen is held to the largest a player could drag the window to,
// about the screen's size, as on Windows: the page's process copes and the page is shown.
TEST_F(ClientE2E, AHugeSizeGivesAWindowOfAboutTheScreensSizeThatShowsThePage) {
  WriteConfig(32767, 32767, server_.EntryUrl());
  StartClient();
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  // The screen and a sizing frame of 8 pixels on either side.
  Size largest = {kScreenWidth + 16, kScreenHeight + 16};
  Geometry geometry;
  EXPECT_TRUE(WaitForOuterSize(id, largest, &geometry))
      << "outer " << geometry.outerWidth() << "x" << geometry.outerHeight();
  EXPECT_TRUE(WaitForPageSize({geometry.width, geometry.height}))
      << "page saw " << pageSize_.width << "x" << pageSize_.height;
  std::string shot = work_.path() + "/huge.png";
  EXPECT_TRUE(
      WaitUntil([&] { return x_.Screenshot(shot, id) && ShowsTestPage(shot); }, kStepTimeout))
      << "the window does not show the page; see " << shot;
  EXPECT_EQ(server_.CountNow("EVENT load "), 1) << "the page was loaded again";
  CloseAndExpectExitZero(id);
  EXPECT_EQ(ClientStdout(), "");
}

TEST_F(ClientE2E, CookiesAreKeptAcrossRuns) {
  WriteConfig(800, 600, server_.EntryUrl());
  std::string request;
  StartClient();
  ASSERT_TRUE(server_.WaitFor("PAGE /btw/entry_client.php", kStartTimeout, &request));
  EXPECT_EQ(Field(request, "cookie"), "");
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(WaitForSettledPage(id, {800, 600}));
  CloseAndExpectExitZero(id);

  StartClient();
  ASSERT_TRUE(server_.WaitFor("PAGE /btw/entry_client.php", kStartTimeout, &request));
  EXPECT_EQ(Field(request, "cookie"), "visited=yes");
  struct stat info;
  EXPECT_EQ(stat((home_.path() + "/data/quelvane/cookies.sqlite").c_str(), &info), 0);
  id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  CloseAndExpectExitZero(id);
}

// Without a browser the player is told in a box above the window, which closes with it.
TEST_F(ClientE2E, AnUnusableProfileFolderTellsThePlayerAndEndsWithTwo) {
  WriteConfig(800, 600, server_.EntryUrl());
  std::string notAFolder = home_.path() + "/data-is-a-file";
  ASSERT_TRUE(WriteFile(notAFolder, "x"));
  StartClient(notAFolder);
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  std::string out;
  ASSERT_TRUE(WaitUntil(
      [&] {
        out += ClientStdout();
        return out.find("[BrowserHost] no browser, ret: 0x80004005\n") != std::string::npos;
      },
      kStepTimeout))
      << out;
  int code = -1;
  bool ended = false;
  // The box takes the keyboard once it is mapped: Return dismisses it.
  for (int attempt = 0; attempt < 20 && !ended; ++attempt) {
    ASSERT_TRUE(x_.PressKey("Return"));
    ended = client_->WaitForExit(milliseconds(500), &code);
  }
  ASSERT_TRUE(ended) << "the message box was not dismissed";
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(server_.SeenNow("PAGE ")) << "no browser, so no page request";
}

TEST(ClientWithoutDisplay, ExitsWithOneAndSaysWhyOnStandardErrorAndStartsNoBrowser) {
  TempDir work;
  Launch launch;
  launch.argv = {QUELVANE_BINARY};
  launch.workingDir = work.path();
  launch.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
  launch.setEnv = {{"GDK_BACKEND", "x11"},
                   {"XDG_DATA_HOME", work.path() + "/data"},
                   {"XDG_CACHE_HOME", work.path() + "/cache"}};
  launch.captureStdout = true;
  launch.captureStderr = true;
  Process client;
  ASSERT_TRUE(client.Start(launch));
  int code = -1;
  ASSERT_TRUE(client.WaitForExit(kStepTimeout, &code));
  EXPECT_EQ(code, 1);
  std::string err;
  client.DrainStderr(&err);
  EXPECT_NE(err.find("Call to RegisterClassEx failed!"), std::string::npos) << err;
  EXPECT_NE(err.find("Windows Desktop Guided Tour"), std::string::npos) << err;
  // The engine starts early only once the display is open: no profile was made.
  struct stat info;
  EXPECT_NE(stat((work.path() + "/data/quelvane").c_str(), &info), 0);
  EXPECT_NE(stat((work.path() + "/cache/quelvane").c_str(), &info), 0);
}

}  // namespace
}  // namespace e2e
