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
  for (const std::string handler : {"EnvironmentCompletedHandler", "ControllerCompletedHandler"}) {
    int invoked = IndexOf(calls, "Invoke " + handler);
    if (invoked == -1) continue;
    int released = IndexOf(calls, handler + " released -> ", invoked);
    ASSERT_NE(released, -1) << handler;
    EXPECT_EQ(calls[released], handler + " released -> 0");
    EXPECT_EQ(LinesStartingWith(calls, "Invoke " + handler).size(), 1u) << handler;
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

TEST(ProcessExit, ClosingBeforeTheControllerLeavesNothingToRelease) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [] {
    headless::After("CreateBrowserEnvironment", [] { headless::Close(); });
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(IndexOf(run.log, "Invoke ControllerCompletedHandler 0x80004005 no controller"), -1);
  int quit = IndexOf(run.log, "GetMessageW -> WM_QUIT 0");
  ASSERT_NE(quit, -1);
  EXPECT_EQ(static_cast<int>(run.log.size()), quit + 1);
}

}  // namespace
