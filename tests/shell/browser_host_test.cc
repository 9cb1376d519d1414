// The browser host: a browser that cannot be had told to the player, each handler released
// once it has run, and the references released before the loop ends with nothing alive.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "client_run.h"

namespace {

headless::Setup EnvironmentFails() {
  headless::Setup setup;
  setup.environmentResult = static_cast<long>(0x80070005);  // access denied: no profile folder
  return setup;
}

headless::Setup ControllerFails() {
  headless::Setup setup;
  setup.failWebView = true;
  return setup;
}

headless::Setup NoEngine() {
  headless::Setup setup;
  setup.noEngine = true;
  return setup;
}

headless::Setup NoRuntimeAtCreation() {
  headless::Setup setup;
  setup.environmentResult = static_cast<long>(0x80070002);  // the runtime went meanwhile
  return setup;
}

const char kDownloadPage[] =
    "https://developer.microsoft.com/microsoft-edge/webview2/#download-section";

std::string RuntimeMissingText() {
  return std::string(
             "Quelvane cannot show the game: the Microsoft Edge WebView2 Runtime is not installed "
             "on this computer.\\u{a}\\u{a}Install it from Microsoft's download page (the "
             "Evergreen Runtime), then start Quelvane again:\\u{a}") +
         kDownloadPage + "\\u{a}\\u{a}Quelvane will now close.";
}

std::string NoBrowserText(const std::string& code) {
  return "Quelvane cannot show the game: its browser could not be started (error " + code +
         ").\\u{a}\\u{a}Installing the Microsoft Edge WebView2 Runtime again may help; get it "
         "from Microsoft's download page (the Evergreen Runtime), then start Quelvane "
         "again:\\u{a}" +
         kDownloadPage + "\\u{a}\\u{a}Quelvane will now close.";
}

struct UnavailableCase {
  const char* name;
  headless::Setup setup;
  std::string text;       // the message box's, as recorded
  std::string logLine;    // on standard output, after config.ini's
  const char* lastAsked;  // the last browser call made before the failure
};

void PrintTo(const UnavailableCase& c, std::ostream* os) { *os << c.name; }

class BrowserUnavailable : public testing::TestWithParam<UnavailableCase> {};

// The player is told in a box owned by the window, the window closes by itself and the
// client ends with 2; nothing is asked of a browser that is not there.
TEST_P(BrowserUnavailable, TellsThePlayerClosesTheWindowAndExitsWithTwo) {
  const UnavailableCase& c = GetParam();
  ClientRun run = RunClient(ConfigFile::None(), c.setup);
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(LinesStartingWith(run.log, "MessageBoxW "),
            std::vector<std::string>{"MessageBoxW \"" + c.text + "\" \"Quelvane\" type=16 owner"});
  EXPECT_EQ(run.out,
            (std::vector<std::string>{
                "[BaseIniConfig::Load] Load fail, inifile: config.ini, ret: 6", c.logLine}));
  int box = IndexOf(run.log, "MessageBoxW ");
  EXPECT_LT(IndexOf(run.log, c.lastAsked), box);
  EXPECT_NE(IndexOf(run.log, "DestroyWindow", box), -1);
  EXPECT_NE(IndexOf(run.log, "PostQuitMessage 2", box), -1);
  EXPECT_EQ(LinesStartingWith(run.log, "user "), std::vector<std::string>{}) << "closed by itself";
  for (const char* call : {"get_CoreWebView2", "get_Settings", "put_", "Navigate", "MoveFocus",
                           "backend SetViewBounds", "backend Navigate"}) {
    EXPECT_EQ(IndexOf(run.log, call), -1) << call;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Browser, BrowserUnavailable,
    testing::Values(UnavailableCase{"NoRuntime", NoEngine(), RuntimeMissingText(),
                                    "[BrowserHost] no WebView2 runtime, ret: 0x80070002",
                                    "GetAvailableCoreWebView2BrowserVersionString -> none"},
                    UnavailableCase{"RuntimeGoneAtCreation", NoRuntimeAtCreation(),
                                    RuntimeMissingText(),
                                    "[BrowserHost] no WebView2 runtime, ret: 0x80070002",
                                    "Invoke EnvironmentCompletedHandler 0x80070002 no environment"},
                    UnavailableCase{"Environment", EnvironmentFails(), NoBrowserText("0x80070005"),
                                    "[BrowserHost] no browser, ret: 0x80070005",
                                    "Invoke EnvironmentCompletedHandler 0x80070005 no environment"},
                    UnavailableCase{"Controller", ControllerFails(), NoBrowserText("0x80004005"),
                                    "[BrowserHost] no browser, ret: 0x80004005",
                                    "Invoke ControllerCompletedHandler 0x80004005 no controller"}),
    [](const testing::TestParamInfo<UnavailableCase>& info) {
      return std::string(info.param.name);
    });

TEST(BrowserUnavailable, NoRuntimeMeansNoEnvironmentIsAskedFor) {
  ClientRun run = RunClient(ConfigFile::None(), NoEngine());
  EXPECT_EQ(IndexOf(run.log, "CreateCoreWebView2EnvironmentWithOptions"), -1);
}

TEST(BrowserUnavailable, NoEnvironmentMeansNoControllerIsAskedFor) {
  ClientRun run = RunClient(ConfigFile::None(), EnvironmentFails());
  EXPECT_EQ(IndexOf(run.log, "CreateCoreWebView2Controller"), -1);
  EXPECT_EQ(IndexOf(run.log, "backend CreateWebView"), -1);
}

// The last object count the layer recorded, or 0 when it made no object at all.
int LiveObjectsAtEnd(const ClientRun& run) {
  int live = 0;
  for (const std::string& line : run.log) {
    std::size_t at = line.find(", live ");
    if (at != std::string::npos) live = std::stoi(line.substr(at + 7));
  }
  return live;
}

struct RunCase {
  const char* name;
  headless::Setup setup;
  int exitCode;
  void (*script)();
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class EveryRun : public testing::TestWithParam<RunCase> {};

TEST_P(EveryRun, ReleasesEachHandlerOnceItRanAndLeavesNoObjectAlive) {
  const RunCase& c = GetParam();
  ClientRun run = RunClient(ConfigFile::None(), c.setup, c.script);
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitCode, c.exitCode);
  std::vector<std::string> calls = CoreCalls(run.log);
  struct Made {
    std::string handler;
    const char* madeBy;
  };
  for (const Made& made : {Made{"EnvironmentCompletedHandler", "CreateCoreWebView2Environment"},
                           Made{"ControllerCompletedHandler", "CreateCoreWebView2Controller"}}) {
    if (IndexOf(calls, made.madeBy) == -1) continue;
    std::vector<std::string> ends = LinesStartingWith(calls, made.handler + " released -> ");
    // A completion the loop did not wait for lets its handler go when the process ends.
    for (const std::string& dropped : LinesStartingWith(calls, made.handler + " dropped -> ")) {
      ends.push_back(dropped);
    }
    ASSERT_EQ(ends.size(), 1u) << made.handler;
    EXPECT_EQ(ends[0].substr(ends[0].size() - 5), " -> 0") << ends[0];
    int invoked = IndexOf(calls, "Invoke " + made.handler);
    if (invoked != -1) {
      EXPECT_NE(IndexOf(calls, made.handler + " released -> 0", invoked), -1);
    }
  }
  EXPECT_EQ(LiveObjectsAtEnd(run), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Browser, EveryRun,
    testing::Values(RunCase{"Hosted", headless::Setup(), 0, [] {}},
                    RunCase{"EnvironmentFails", EnvironmentFails(), 2, [] {}},
                    RunCase{"ControllerFails", ControllerFails(), 2, [] {}},
                    RunCase{"ClosedBeforeTheBrowserRequest", headless::Setup(), 0,
                            [] { headless::After("ShowTopLevel", [] { headless::Close(); }); }},
                    RunCase{"ClosedWhileTheEnvironmentIsMade", headless::Setup(), 0,
                            [] {
                              headless::After("CreateBrowserEnvironment",
                                              [] { headless::Close(); });
                            }},
                    RunCase{"ClosedWhileTheControllerIsMade", headless::Setup(), 0,
                            [] { headless::After("CreateWebView", [] { headless::Close(); }); }}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(WindowDestroyed, ClosesTheControllerAndReleasesTheViewThenTheControllerBeforeTheLoopEnds) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup());
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  int destroyed = IndexOf(run.log, "WM_DESTROY");
  int quit = IndexOf(run.log, "PostQuitMessage 0");
  ASSERT_NE(destroyed, -1);
  ASSERT_NE(quit, -1);
  std::vector<std::string> closing(run.log.begin() + destroyed + 1, run.log.begin() + quit);
  const std::vector<std::string> expected = {
      // Close takes the web view at once
      "Close",
      "backend DestroyWebView 2",
      // browserView: the controller still holds its own view reference
      "ICoreWebView2::Release -> 1",
      // browserController: the last reference; the controller takes its view along
      "ICoreWebView2Controller::Release -> 0",
      "ICoreWebView2::Release -> 0",
      "ICoreWebView2Settings::Release -> 0",
      "ICoreWebView2Settings destroyed, live 2",
      "ICoreWebView2 destroyed, live 1",
      "ICoreWebView2Controller destroyed, live 0",
  };
  EXPECT_EQ(closing, expected);
  // Nothing of the browser is left for the process's end.
  int read = IndexOf(run.log, "GetMessageW -> WM_QUIT");
  EXPECT_EQ(std::vector<std::string>(run.log.begin() + read + 1, run.log.end()),
            std::vector<std::string>{"CoUninitialize"});
}

// The start address waits for the page's scripts to be in place. A close begun before that
// leaves for about:blank alone: the start address would cancel the leaving.
TEST(StartAddress, IsNotOpenedOverACloseBegunWhileThePageScriptsAreAdded) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [] {
    headless::After("AddDocumentScript", [] { headless::Close(); });
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(LinesStartingWith(run.log, "Navigate "),
            std::vector<std::string>{"Navigate about:blank"});
  EXPECT_NE(IndexOf(run.log, "WM_DESTROY"), -1);
}

struct UnwaitedCase {
  const char* name;
  const char* moment;   // the backend call after which the user closes the window
  std::string invoked;  // the handler that still ran
  std::string dropped;  // the handler the loop did not wait for
};

void PrintTo(const UnwaitedCase& c, std::ostream* os) { *os << c.name; }

class ClosedWhileCreating : public testing::TestWithParam<UnwaitedCase> {};

TEST_P(ClosedWhileCreating, LoopEndsWithoutWaitingForTheNextHandler) {
  const UnwaitedCase& c = GetParam();
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(),
                            [&c] { headless::After(c.moment, [] { headless::Close(); }); });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(LinesStartingWith(run.log, "Invoke "),
            c.invoked.empty() ? std::vector<std::string>{}
                              : std::vector<std::string>{"Invoke " + c.invoked});
  int quit = IndexOf(run.log, "GetMessageW -> WM_QUIT 0");
  ASSERT_NE(quit, -1);
  // Nothing of the browser is alive any more; only the waiting handler goes at exit.
  EXPECT_EQ(std::vector<std::string>(run.log.begin() + quit + 1, run.log.end()),
            (std::vector<std::string>{"CoUninitialize", c.dropped + " dropped -> 0"}));
}

INSTANTIATE_TEST_SUITE_P(
    Browser, ClosedWhileCreating,
    testing::Values(UnwaitedCase{"BeforeTheBrowserRequest", "ShowTopLevel", "",
                                 "EnvironmentCompletedHandler"},
                    UnwaitedCase{"WhileTheEnvironmentIsMade", "CreateBrowserEnvironment",
                                 "EnvironmentCompletedHandler 0x00000000 environment",
                                 "ControllerCompletedHandler"}),
    [](const testing::TestParamInfo<UnwaitedCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(ProcessExit, ViewOfAClosedWindowOnlyGetsRemoved) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(),
                            [] { headless::After("CreateWebView", [] { headless::Close(); }); });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  int gone = IndexOf(run.log, "backend DestroyTopLevel");
  ASSERT_NE(gone, -1);
  std::vector<std::string> later(run.log.begin() + gone + 1, run.log.end());
  EXPECT_EQ(LinesStartingWith(later, "backend "),
            std::vector<std::string>{"backend DestroyWebView 2"});
  EXPECT_NE(IndexOf(later, "Navigate " + DefaultUrl()), -1);  // the shell still asked
}

}  // namespace
