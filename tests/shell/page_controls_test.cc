// The page's own controls over the headless platform: closing lets the page leave first
// (and stays when the player says so), window.close() closes, full screen covers the
// monitor and comes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "client_run.h"

namespace {

using headless::PageNavigationEnds;
using headless::PageNavigationStarts;
using End = core::NavigationEnd;

// The view the client makes is view 2 (window 1); its leaving navigation is asked for here.
const char kLeave[] = "Navigate 2 about:blank";

// The page lets the leaving navigation `id` start, and it completes: the page has left.
void PageLeaves(std::uint64_t id) {
  PageNavigationStarts(id);
  PageNavigationEnds(id, End::Succeeded);
}

// True when the lines with these prefixes come in this order.
bool InOrder(const std::vector<std::string>& log, const std::vector<std::string>& prefixes) {
  int at = 0;
  for (const std::string& prefix : prefixes) {
    at = IndexOf(log, prefix, at);
    if (at < 0) return false;
    ++at;
  }
  return true;
}

TEST(PageClose, ThePageLeavesBeforeTheWindowIsDestroyed) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(),
                            [] { headless::After(kLeave, [] { PageLeaves(7); }); });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(InOrder(run.log, {"WM_CLOSE", "Navigate about:blank", "raise NavigationStarting id=7",
                                "raise NavigationCompleted id=7", "DestroyWindow", "WM_DESTROY"}));
  EXPECT_EQ(IndexOf(run.log, "backend TimerElapsed"), -1) << "the bound ended a page that left";
}

TEST(PageClose, StayingKeepsTheWindowAndTheNextCloseAsksAgain) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [] {
    headless::WhenIdle([] {
      headless::After(kLeave, [] { PageNavigationEnds(3, End::Cancelled); });
      headless::Close();
    });
    headless::WhenIdle([] {
      headless::Note("still open");
      headless::After(kLeave, [] { PageLeaves(4); });
      headless::Close();
    });
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(InOrder(run.log, {"Navigate about:blank", "raise NavigationCompleted id=3",
                                "KillTimer", "still open", "WM_CLOSE", "Navigate about:blank",
                                "raise NavigationCompleted id=4", "DestroyWindow"}));
  EXPECT_LT(IndexOf(run.log, "still open"), IndexOf(run.log, "DestroyWindow"));
}

// The start page still loading at the close ends cancelled: that is not the player's answer.
TEST(PageClose, TheLoadTheCloseCancelsIsNotTakenForStaying) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [] {
    headless::After("Navigate 2 http", [] { PageNavigationStarts(1); });
    headless::After(kLeave, [] {
      PageNavigationEnds(1, End::Cancelled);
      PageLeaves(2);
    });
  });
  ASSERT_TRUE(run.exited);
  EXPECT_TRUE(InOrder(run.log, {"raise NavigationCompleted id=1", "raise NavigationCompleted id=2",
                                "DestroyWindow"}));
  EXPECT_EQ(IndexOf(run.log, "KillTimer"), IndexOf(run.log, "backend TimerElapsed"));
}

// Past beforeunload, an unload handler that never ends gets a bound of its own.
TEST(PageClose, APageThatNeverFinishesLeavingIsClosedByTheBound) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(),
                            [] { headless::After(kLeave, [] { PageNavigationStarts(5); }); });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(InOrder(run.log, {"raise NavigationStarting id=5", "SetTimer 20929 5000",
                                "backend TimerElapsed", "DestroyWindow"}));
}

TEST(PageClose, WindowCloseOfThePageClosesAsTheCloseButtonDoes) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [] {
    headless::WhenIdle([] { headless::PageCallsWindowClose(); });
    headless::After(kLeave, [] { PageLeaves(9); });
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(InOrder(run.log, {"raise WindowCloseRequested", "WM_CLOSE", "Navigate about:blank",
                                "DestroyWindow"}));
  EXPECT_EQ(IndexOf(run.log, "user close"), -1);
}

struct ProcessGoneCase {
  const char* name;
  void (*end)();
};

void PrintTo(const ProcessGoneCase& c, std::ostream* os) { *os << c.name; }

class PageCloseProcessGone : public testing::TestWithParam<ProcessGoneCase> {};

// The page's process gone while it was leaving: nothing is left to wait for, nor to bring
// back.
TEST_P(PageCloseProcessGone, TheWindowGoesAtOnce) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(),
                            [] { headless::After(kLeave, GetParam().end); });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(InOrder(run.log, {"Navigate about:blank", "raise ProcessFailed", "DestroyWindow"}));
  EXPECT_EQ(IndexOf(run.log, "backend TimerElapsed"), -1);
  EXPECT_EQ(IndexOf(run.log, "Reload"), -1);
  EXPECT_EQ(IndexOf(run.log, "backend CreateWebView 1 -> 3"), -1);
}

INSTANTIATE_TEST_SUITE_P(Processes, PageCloseProcessGone,
                         testing::Values(ProcessGoneCase{"Page", headless::EndRenderProcess},
                                         ProcessGoneCase{"Browser", headless::EndBrowserProcess}),
                         [](const testing::TestParamInfo<ProcessGoneCase>& info) {
                           return info.param.name;
                         });

TEST(FullScreen, ThePageFillsTheMonitorWithoutFrameAndTheWindowComesBack) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [] {
    headless::WhenIdle([] { headless::PageFullScreen(true); });
    headless::WhenIdle([] { headless::PageFullScreen(false); });
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  // WS_OVERLAPPEDWINDOW off: only WS_VISIBLE is left of the style.
  EXPECT_TRUE(InOrder(
      run.log, {"raise ContainsFullScreenElementChanged 1", "get_ContainsFullScreenElement",
                "SetWindowLongPtrW style=0", "SetWindowPos 0,0,1920,1080",
                "backend SetFullScreen 1 on", "WM_SIZE 0 1920x1080", "put_Bounds 0,0,1920,1080"}));
  EXPECT_TRUE(InOrder(
      run.log, {"raise ContainsFullScreenElementChanged 0", "SetWindowLongPtrW style=13565952",
                "SetWindowPlacement", "backend SetFullScreen 1 off", "WM_SIZE 0 1210x681",
                "put_Bounds 0,0,1210,681"}));
}

// A browser made anew has no full-screen element: the window comes back first.
TEST(FullScreen, ABrowserMadeAgainGivesTheWindowBack) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [] {
    headless::WhenIdle([] { headless::PageFullScreen(true); });
    headless::WhenIdle([] { headless::EndBrowserProcess(); });
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(InOrder(run.log, {"backend SetFullScreen 1 on", "backend CreateWebView 1 -> 3",
                                "SetWindowPlacement", "backend SetFullScreen 1 off",
                                "put_Bounds 0,0,1210,681", "backend Navigate 3 http"}));
}

}  // namespace
