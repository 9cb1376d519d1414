// The browser and its window: the page gets the keyboard without a click, rests hidden
// while the window is minimised, hears of moves, and comes back after its processes end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "client_run.h"
#include "platform/win32.h"

namespace {

// The lines from `first` on that start with one of the prefixes, in order.
std::vector<std::string> Calls(const ClientRun& run, const std::vector<std::string>& prefixes,
                               int first = 0) {
  std::vector<std::string> found;
  for (int i = first < 0 ? 0 : first; i < static_cast<int>(run.log.size()); ++i) {
    for (const std::string& prefix : prefixes) {
      if (run.log[i].compare(0, prefix.size(), prefix) == 0) {
        found.push_back(run.log[i]);
        break;
      }
    }
  }
  return found;
}

TEST(Focus, ThePageGetsItOnceHostedAndEachTimeTheWindowIsActivatedAgain) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [] {
    headless::WhenIdle([] { headless::Deactivate(); });
    headless::WhenIdle([] { headless::Activate(); });
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  int hosted = IndexOf(run.log, "Invoke ControllerCompletedHandler");
  ASSERT_NE(hosted, -1);
  // Activation before the controller exists asks nothing of it.
  EXPECT_EQ(IndexOf(run.log, "MoveFocus"), IndexOf(run.log, "MoveFocus", hosted));
  EXPECT_EQ(
      Calls(run,
            {"MoveFocus", "backend FocusWebView", "user activate", "WM_ACTIVATE", "WM_SETFOCUS"},
            hosted),
      (std::vector<std::string>{"MoveFocus 0", "backend FocusWebView 2",
                                "user activates another window", "WM_ACTIVATE 0", "user activate",
                                "WM_ACTIVATE 1", "WM_SETFOCUS", "MoveFocus 0",
                                "backend FocusWebView 2"}));
}

TEST(Focus, TheViewDoesNotTakeItByItself) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup());
  int made = IndexOf(run.log, "backend CreateWebView");
  ASSERT_NE(made, -1);
  EXPECT_LT(IndexOf(run.log, "Navigate "), IndexOf(run.log, "backend FocusWebView"));
}

struct VisibilityCase {
  const char* name;
  std::vector<void (*)()> actions;  // one per idle moment, after the browser is hosted
  std::vector<std::string> calls;   // put_IsVisible and put_Bounds from the first action on
};

void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << c.name; }

class Visibility : public testing::TestWithParam<VisibilityCase> {};

TEST_P(Visibility, HiddenWhileMinimisedShownWithTheWindow) {
  const VisibilityCase& c = GetParam();
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [&c] {
    for (auto action : c.actions) headless::WhenIdle(action);
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Calls(run, {"put_IsVisible", "put_Bounds"}, IndexOf(run.log, "user ")), c.calls);
}

const char kFull[] = "put_Bounds 0,0,1210,681";
const char kMaximised[] = "put_Bounds 0,0,1904,1041";

INSTANTIATE_TEST_SUITE_P(
    Window, Visibility,
    testing::Values(VisibilityCase{"MinimiseAndRestore",
                                   {[] { headless::Minimise(); }, [] { headless::Restore(); }},
                                   {"put_IsVisible FALSE", "put_Bounds 0,0,0,0", kFull,
                                    "put_IsVisible TRUE"}},
                    VisibilityCase{"MaximiseMinimiseRestore",
                                   {[] { headless::Maximise(); }, [] { headless::Minimise(); },
                                    [] { headless::Restore(); }},
                                   {kMaximised, "put_IsVisible TRUE", "put_IsVisible FALSE",
                                    "put_Bounds 0,0,0,0", kMaximised, "put_IsVisible TRUE"}},
                    VisibilityCase{"Resize",
                                   {[] { headless::Resize(800, 600); }},
                                   {"put_Bounds 0,0,784,561", "put_IsVisible TRUE"}}),
    [](const testing::TestParamInfo<VisibilityCase>& info) {
      return std::string(info.param.name);
    });

// Started minimised (a shortcut set to "Minimized"): made hidden, shown and sized on restore.
TEST(Visibility, StartedMinimisedTheBrowserWaitsHiddenUntilRestored) {
  ClientRun run = RunClient(
      ConfigFile::None(), headless::Setup(),
      [] { headless::WhenIdle([] { headless::Restore(); }); },
      [] {
        char commandLine[] = "";
        return WinMain(nullptr, nullptr, commandLine, SW_SHOWMINNOACTIVE);
      });
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitCode, 0);
  int hosted = IndexOf(run.log, "Invoke ControllerCompletedHandler");
  ASSERT_NE(hosted, -1);
  EXPECT_EQ(
      Calls(run, {"put_IsVisible", "put_Bounds", "Navigate", "MoveFocus", "user restore"}, hosted),
      (std::vector<std::string>{"put_IsVisible FALSE", "put_Bounds 0,0,0,0",
                                "Navigate " + DefaultUrl(), "MoveFocus 0", "user restore", kFull,
                                "put_IsVisible TRUE", "Navigate about:blank"}));
}

TEST(Moving, EachMoveTellsTheBrowserOnceHosted) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [] {
    headless::After("ShowTopLevel", [] { headless::Move(5, 5); });
    headless::WhenIdle([] { headless::Move(40, 30); });
    headless::WhenIdle([] { headless::Move(100, 80); });
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(
      Calls(run, {"WM_MOVE", "NotifyParentWindowPositionChanged"}),
      (std::vector<std::string>{"WM_MOVE 5,5", "WM_MOVE 40,30", "NotifyParentWindowPositionChanged",
                                "WM_MOVE 100,80", "NotifyParentWindowPositionChanged"}));
}

// ---- Recovery ---------------------------------------------------------------------------

// The views made and the addresses opened, in order: what a player would see come back.
std::vector<std::string> ViewsAndPages(const ClientRun& run) {
  return Calls(run, {"backend CreateWebView", "backend Navigate", "backend Reload",
                     "backend DestroyWebView", "MessageBoxW"});
}

TEST(Recovery, AnEndedPageProcessReloadsThePage) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(),
                            [] { headless::WhenIdle([] { headless::EndRenderProcess(); }); });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ViewsAndPages(run),
            (std::vector<std::string>{
                "backend CreateWebView 1 -> 2", "backend Navigate 2 " + DefaultUrl(),
                "backend Reload 2", "backend Navigate 2 about:blank", "backend DestroyWebView 2"}));
}

// The browser is made again with everything the first one had: settings, bounds, the
// page, the focus, the watch on its processes and the page's own controls.
TEST(Recovery, AnEndedBrowserProcessMakesTheBrowserAgain) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [] {
    headless::WhenIdle([] { headless::EndBrowserProcess(); });
    headless::WhenIdle([] { headless::Resize(900, 500); });
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ViewsAndPages(run),
            (std::vector<std::string>{
                "backend CreateWebView 1 -> 2", "backend Navigate 2 " + DefaultUrl(),
                "backend DestroyWebView 2", "backend CreateWebView 1 -> 3",
                "backend Navigate 3 " + DefaultUrl(), "backend Navigate 3 about:blank",
                "backend DestroyWebView 3"}));
  int again = IndexOf(run.log, "backend CreateWebView 1 -> 3");
  EXPECT_EQ(
      Calls(run,
            {"put_", "add_", "AddScriptToExecuteOnDocumentCreated", "MoveFocus",
             "backend SetViewBounds"},
            again),
      (std::vector<std::string>{
          "put_IsScriptEnabled TRUE", "put_AreDefaultScriptDialogsEnabled TRUE",
          "put_IsWebMessageEnabled TRUE", "add_ProcessFailed handler -> token 1",
          "add_NavigationCompleted", "put_Bounds 0,0,1210,681",
          "backend SetViewBounds 3 0,0,1210,681", "add_NavigationStarting",
          "add_NavigationCompleted", "add_WindowCloseRequested",
          "AddScriptToExecuteOnDocumentCreated", "add_ContainsFullScreenElementChanged",
          "AddScriptToExecuteOnDocumentCreated", "add_WebMessageReceived", "MoveFocus 0",
          "put_Bounds 0,0,884,461", "backend SetViewBounds 3 0,0,884,461", "put_IsVisible TRUE"}));
}

// WebView2 reports a hanging page every few seconds until it answers again: one hang is
// reloaded once, and a hang after the page loaded again is a new one.
struct HangCase {
  const char* name;
  std::vector<void (*)()> events;  // one per idle moment
  int reloads;
};

void PrintTo(const HangCase& c, std::ostream* os) { *os << c.name; }

class HangingPage : public testing::TestWithParam<HangCase> {};

TEST_P(HangingPage, IsReloadedOnceAHangAndTheClientGoesOn) {
  const HangCase& c = GetParam();
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [&c] {
    for (auto event : c.events) headless::WhenIdle(event);
  });
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(LinesStartingWith(run.log, "backend Reload").size(), static_cast<size_t>(c.reloads));
  EXPECT_EQ(LinesStartingWith(run.log, "MessageBoxW ").size(), 0u);
}

void Hangs() { headless::PageHangs(); }
void LoadsAgain() { headless::PageNavigationEnds(1, core::NavigationEnd::Succeeded); }

INSTANTIATE_TEST_SUITE_P(
    Browser, HangingPage,
    testing::Values(
        HangCase{"OneReport", {Hangs}, 1},
        HangCase{"ReportedAgainAndAgain", {Hangs, Hangs, Hangs, Hangs, Hangs, Hangs}, 1},
        HangCase{"AgainAfterTheReloadLoaded", {Hangs, Hangs, LoadsAgain, Hangs, Hangs}, 2},
        // Ten more reports with no page loaded: the reload did not help, so it is tried again.
        HangCase{"OutlastsItsReload", std::vector<void (*)()>(11, Hangs), 2}),
    [](const testing::TestParamInfo<HangCase>& info) { return std::string(info.param.name); });

// A page that never answers, through each reload, is not left frozen for good: after three
// tries the player is told, as for any failure that keeps coming back.
TEST(PageThatNeverAnswers, EndsInTheMessageAfterThreeTries) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [] {
    for (int i = 0; i < 31; ++i) headless::WhenIdle(Hangs);
  });
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(LinesStartingWith(run.log, "backend Reload").size(), 3u);
  std::vector<std::string> boxes = LinesStartingWith(run.log, "MessageBoxW ");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("its browser stopped working several times in a row"), std::string::npos)
      << boxes[0];
}

struct RepeatedCase {
  const char* name;
  void (*end)();
};

void PrintTo(const RepeatedCase& c, std::ostream* os) { *os << c.name; }

class RepeatedFailures : public testing::TestWithParam<RepeatedCase> {};

// Three tries in a row, then the player is told and the client ends with 2.
TEST_P(RepeatedFailures, EndInTheMessageAfterThreeTries) {
  const RepeatedCase& c = GetParam();
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [&c] {
    for (int i = 0; i < 4; ++i) headless::WhenIdle(c.end);
  });
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(LinesStartingWith(run.log, "raise ProcessFailed kind=").size(), 4u);
  EXPECT_EQ(LinesStartingWith(run.log, "backend CreateWebView").size() +
                LinesStartingWith(run.log, "backend Reload").size(),
            4u);  // the first browser and three tries
  std::vector<std::string> boxes = LinesStartingWith(run.log, "MessageBoxW ");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("its browser stopped working several times in a row (error "
                          "0x8007042B)"),
            std::string::npos)
      << boxes[0];
  EXPECT_EQ(run.out.back(), "[BrowserHost] no browser, ret: 0x8007042B");
}

INSTANTIATE_TEST_SUITE_P(
    Browser, RepeatedFailures,
    testing::Values(RepeatedCase{"PageProcess", [] { headless::EndRenderProcess(); }},
                    // Each hang after the page loaded again.
                    RepeatedCase{"PageHangs",
                                 [] {
                                   headless::PageNavigationEnds(1, core::NavigationEnd::Succeeded);
                                   headless::PageHangs();
                                 }},
                    RepeatedCase{"BrowserProcess", [] { headless::EndBrowserProcess(); }}),
    [](const testing::TestParamInfo<RepeatedCase>& info) { return std::string(info.param.name); });

}  // namespace
