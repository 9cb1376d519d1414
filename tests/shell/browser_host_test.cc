// The browser host: completion handlers that get no object, each handler released once
// it has run, and the process-wide references released at exit with nothing left alive.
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

// The user resizes an empty window, then closes it.
void ResizeThenClose() {
  headless::WhenIdle([] { headless::Resize(900, 500); });
  headless::WhenIdle([] { headless::Close(); });
}

struct NoObjectCase {
  const char* name;
  headless::Setup setup;
  std::string invoke;  // how the layer invoked the handler
};

void PrintTo(const NoObjectCase& c, std::ostream* os) { *os << c.name; }

class HandlerWithoutObject : public testing::TestWithParam<NoObjectCase> {};

TEST_P(HandlerWithoutObject, LeavesTheWindowEmptyAndClosingExitsWithZero) {
  const NoObjectCase& c = GetParam();
  ClientRun run = RunClient(ConfigFile::None(), c.setup, ResizeThenClose);
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(IndexOf(run.log, c.invoke), -1);
  for (const char* call : {"get_CoreWebView2", "get_Settings", "put_", "GetClientRect", "Navigate",
                           "backend SetViewBounds", "backend Navigate"}) {
    EXPECT_EQ(IndexOf(run.log, call), -1) << call;
  }
  EXPECT_NE(IndexOf(run.log, "WM_SIZE 0 884x461"), -1);  // the resize came and did nothing
}

INSTANTIATE_TEST_SUITE_P(
    Browser, HandlerWithoutObject,
    testing::Values(NoObjectCase{"Environment", EnvironmentFails(),
                                 "Invoke EnvironmentCompletedHandler 0x80070005 no environment"},
                    NoObjectCase{"Controller", ControllerFails(),
                                 "Invoke ControllerCompletedHandler 0x80004005 no controller"}),
    [](const testing::TestParamInfo<NoObjectCase>& info) { return std::string(info.param.name); });

TEST(HandlerWithoutObject, NoEnvironmentMeansNoControllerIsAskedFor) {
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
  void (*script)();
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class EveryRun : public testing::TestWithParam<RunCase> {};

TEST_P(EveryRun, ReleasesEachHandlerOnceItRanAndLeavesNoObjectAlive) {
  const RunCase& c = GetParam();
  ClientRun run = RunClient(ConfigFile::None(), c.setup, c.script);
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitCode, 0);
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
    testing::Values(RunCase{"Hosted", headless::Setup(), [] {}},
                    RunCase{"EnvironmentFails", EnvironmentFails(), [] {}},
                    RunCase{"ControllerFails", ControllerFails(), [] {}},
                    RunCase{"ClosedBeforeTheBrowserRequest", headless::Setup(),
                            [] { headless::After("ShowTopLevel", [] { headless::Close(); }); }},
                    RunCase{"ClosedWhileTheEnvironmentIsMade", headless::Setup(),
                            [] {
                              headless::After("CreateBrowserEnvironment",
                                              [] { headless::Close(); });
                            }},
                    RunCase{"ClosedWhileTheControllerIsMade", headless::Setup(),
                            [] { headless::After("CreateWebView", [] { headless::Close(); }); }}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(ProcessExit, ReleasesTheViewThenTheController) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup());
  ASSERT_TRUE(run.exited);
  int quit = IndexOf(run.log, "GetMessageW -> WM_QUIT");
  ASSERT_NE(quit, -1);
  std::vector<std::string> afterQuit(run.log.begin() + quit + 1, run.log.end());
  const std::vector<std::string> expected = {
      // browserView: the controller still holds its own view reference
      "ICoreWebView2::Release -> 1",
      // browserController: the last reference; the controller takes its view along
      "ICoreWebView2Controller::Release -> 0",
      "backend DestroyWebView 2",
      "ICoreWebView2::Release -> 0",
      "ICoreWebView2Settings::Release -> 0",
      "ICoreWebView2Settings destroyed, live 2",
      "ICoreWebView2 destroyed, live 1",
      "ICoreWebView2Controller destroyed, live 0",
  };
  EXPECT_EQ(afterQuit, expected);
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
            std::vector<std::string>{c.dropped + " dropped -> 0"});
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
