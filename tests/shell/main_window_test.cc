// The main window: failures that end the program with a message box, closing, and the
// browser following the window's size through WM_SIZE.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "client_run.h"

namespace {

// The caption expected on the message box and before the text on standard error. It is not the
// name given to the window itself, which the WindowSize tests expect to be "Quelvane".
const char kCaption[] = "Windows Desktop Guided Tour";

struct FailureCase {
  const char* name;
  headless::Setup setup;
  std::string text;
  const char* absentCall;  // nothing of the start-up after the failure happens
};

// GoogleTest finds this overload through the type's namespace and prints the case by its name
// instead of dumping its bytes. It must stay in the same namespace as the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SetUpFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(SetUpFailure, ShowsMessageBoxAndExitsWithOne) {
  const FailureCase& c = GetParam();
  ClientRun run = RunClient(ConfigFile::None(), c.setup);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 1);
  // Comparing the whole list also proves that there is one box and no second one. Type 0 is MB_OK,
  // a box with just an OK button.
  EXPECT_EQ(LinesStartingWith(run.log, "MessageBoxW "),
            std::vector<std::string>{"MessageBoxW \"" + c.text + "\" \"" + kCaption + "\" type=0"});
  EXPECT_EQ(IndexOf(run.log, c.absentCall), -1);
  // Start-up must stop at the failure: no window shown, no browser environment asked for, no
  // message loop entered.
  EXPECT_EQ(IndexOf(run.log, "ShowWindow"), -1);
  EXPECT_EQ(IndexOf(run.log, "CreateCoreWebView2EnvironmentWithOptions"), -1);
  EXPECT_EQ(IndexOf(run.log, "GetMessageW"), -1);
}

// Without a display the registration of the window class is what fails, the first of the two
// failures tested here.
headless::Setup NoDisplay() {
  headless::Setup setup;
  setup.display = false;
  return setup;
}

// The display is there, so the class registers and the failure comes one step later, from the
// window's creation.
headless::Setup NoWindow() {
  headless::Setup setup;
  setup.failWindowCreation = true;
  return setup;
}

// Each absent call is the first thing that must not follow. A failed registration never gets to
// CreateWindowExW. A failed creation has already called it, so that case looks for WM_CREATE
// instead.
INSTANTIATE_TEST_SUITE_P(
    Window, SetUpFailure,
    testing::Values(FailureCase{"ClassRegistration", NoDisplay(), "Call to RegisterClassEx failed!",
                                "CreateWindowExW"},
                    FailureCase{"WindowCreation", NoWindow(), "Call to CreateWindow failed!",
                                "WM_CREATE"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A plain test may share the name of the fixture above, because the instantiation prefix makes
// that suite "Window/SetUpFailure". The comparison is exact, so nothing else may be written to
// standard error in this run.
TEST(SetUpFailure, WithoutDisplayTheMessageGoesToStandardError) {
  ClientRun run = RunClient(ConfigFile::None(), NoDisplay());
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, std::string(kCaption) + ": Call to RegisterClassEx failed!\n");
}

// The close is queued before WinMain starts and fires when the client is first idle. The exact
// list shows that it was the only user action in the run.
TEST(Closing, EndsTheProcessWithZero) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(),
                            [] { headless::WhenIdle([] { headless::Close(); }); });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(LinesStartingWith(run.log, "user "), std::vector<std::string>{"user close"});
}

// Bounds the browser is given, in order, from the first one on.
std::vector<std::string> BoundsGiven(const ClientRun& run) {
  return LinesStartingWith(run.log, "put_Bounds ");
}

// The window gets its first WM_SIZE while the browser is still being created. The order check on
// firstSize keeps the test from passing merely because no such message came.
TEST(Resizing, SizeMessagesBeforeTheControllerChangeNothing) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup());
  int controller = IndexOf(run.log, "Invoke ControllerCompletedHandler");
  ASSERT_NE(controller, -1);
  int firstSize = IndexOf(run.log, "WM_SIZE ");
  ASSERT_NE(firstSize, -1);
  EXPECT_LT(firstSize, controller);
  // The first match in the whole log equals the first match from the controller's arrival on, so
  // there is none before it. The next two checks work the same way.
  EXPECT_EQ(IndexOf(run.log, "GetClientRect"), IndexOf(run.log, "GetClientRect", controller));
  EXPECT_EQ(IndexOf(run.log, "put_Bounds"), IndexOf(run.log, "put_Bounds", controller));
  EXPECT_EQ(IndexOf(run.log, "backend SetViewBounds"),
            IndexOf(run.log, "backend SetViewBounds", controller));
}

struct ResizeCase {
  const char* name;
  // Plain function pointers, so the lambdas in the table cannot capture anything; whatever an
  // action needs must be written inside it.
  std::vector<void (*)()> actions;  // one per idle moment, after the browser is hosted
  std::vector<std::string> bounds;  // every put_Bounds, the handler's first
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class Resizing : public testing::TestWithParam<ResizeCase> {};

// Compares every put_Bounds of the run, so a missing, repeated or extra one fails as surely as a
// wrong size.
TEST_P(Resizing, BrowserFollowsTheClientRectangle) {
  const ResizeCase& c = GetParam();
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [&c] {
    // Each action is queued for an idle moment of its own, so the client has dealt with one size
    // before the next arrives, and each leaves its own entry in the list.
    for (auto action : c.actions) headless::WhenIdle(action);
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(BoundsGiven(run), c.bounds);
}

// The client area of the default 1226x720 window: the frame takes 16 from the width and 39 from
// the height.
const char kFull[] = "put_Bounds 0,0,1210,681";

// The same 16 and 39 give the other sizes: 1400x900 leaves 1384x861, 300x200 leaves 284x161, and a
// maximised window of 1920x1080 leaves 1904x1041. Restoring a minimised window returns it to the
// state it had before, so the last case ends maximised again and not at kFull.
INSTANTIATE_TEST_SUITE_P(
    Window, Resizing,
    testing::Values(ResizeCase{"FrameResize",
                               {[] { headless::Resize(1400, 900); }},
                               {kFull, "put_Bounds 0,0,1384,861"}},
                    ResizeCase{
                        "SeveralResizes",
                        {[] { headless::Resize(640, 480); }, [] { headless::Resize(300, 200); }},
                        {kFull, "put_Bounds 0,0,624,441", "put_Bounds 0,0,284,161"}},
                    ResizeCase{"MinimiseGivesEmptyRectangleRestoreGivesItBack",
                               {[] { headless::Minimise(); }, [] { headless::Restore(); }},
                               {kFull, "put_Bounds 0,0,0,0", kFull}},
                    ResizeCase{"MaximiseAndRestore",
                               {[] { headless::Maximise(); }, [] { headless::Restore(); }},
                               {kFull, "put_Bounds 0,0,1904,1041", kFull}},
                    ResizeCase{"MinimiseMaximisedThenRestore",
                               {[] { headless::Maximise(); }, [] { headless::Minimise(); },
                                [] { headless::Restore(); }},
                               {kFull, "put_Bounds 0,0,1904,1041", "put_Bounds 0,0,0,0",
                                "put_Bounds 0,0,1904,1041"}}),
    [](const testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

// Minimising sends WM_SIZE with type 1, SIZE_MINIMIZED, and a 0x0 area. The GetClientRect line
// before put_Bounds shows that the bounds come from a fresh reading and not from the message.
TEST(Resizing, SizeMessageCarriesTheClientAreaButTheRectangleIsReadAgain) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(),
                            [] { headless::WhenIdle([] { headless::Minimise(); }); });
  int minimised = IndexOf(run.log, "user minimise");
  ASSERT_NE(minimised, -1);
  EXPECT_EQ(run.log[minimised + 1], "WM_SIZE 1 0x0");
  // The offsets count log lines from the user's action, so a call added to or removed from the
  // WM_SIZE handling shifts them and they must be counted again.
  EXPECT_EQ(run.log[minimised + 4], "GetClientRect -> 0,0,0,0");
  EXPECT_EQ(run.log[minimised + 5], "put_Bounds 0,0,0,0");
  EXPECT_EQ(run.log[minimised + 6], "backend SetViewBounds 2 0,0,0,0");
}

// The shell passes config.ini's size on unchanged; the platform holds the window within
// its tracking sizes, as Win32 does: at most the headless screen (1920x1080) with a sizing
// frame of 8 on either side, at least 136x39. The browser covers the client area that results.
struct WindowSizeCase {
  const char* name;
  ConfigFile config;
  const char* asked;   // as CreateWindowExW was called
  const char* made;    // the outer size of the window made
  const char* bounds;  // the browser's first bounds
};

void PrintTo(const WindowSizeCase& c, std::ostream* os) { *os << c.name; }

// Every key passed in must end with a newline, or it would run into the url line.
// "win_width=1600\n" alone leaves the height unset, and the window then gets the default 720.
ConfigFile SizeConfig(const std::string& keys) {
  return ConfigFile::WithText("[window]\n" + keys + "url=x\n");
}

class WindowSize : public testing::TestWithParam<WindowSizeCase> {};

TEST_P(WindowSize, LiesWithinTheTrackingSizes) {
  const WindowSizeCase& c = GetParam();
  ClientRun run = RunClient(c.config, headless::Setup());
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  int created = IndexOf(run.log, "CreateWindowExW ");
  ASSERT_NE(created, -1);
  // The spaces on both sides make the match whole: "height=39" cannot be found inside
  // "height=390".
  EXPECT_NE(run.log[created].find(std::string(" ") + c.asked + " "), std::string::npos)
      << run.log[created];
  // The size asked for and the size made are checked apart, which shows that the limiting happens
  // in the platform and not in the shell.
  EXPECT_EQ(LinesStartingWith(run.log, "backend CreateTopLevel"),
            std::vector<std::string>{std::string("backend CreateTopLevel \"Quelvane\" ") + c.made +
                                     " icon=png -> 1"});
  EXPECT_EQ(BoundsGiven(run), std::vector<std::string>{std::string("put_Bounds ") + c.bounds});
}

// The client area is the outer size less 16 and 39, so 1936x1096 gives 1920x1057 and 136x39 gives
// 120x0, a browser with no height. Each side is limited by itself: 5000x720 becomes 1936x720. The
// value -2147483647 is one above CW_USEDEFAULT, so it is held to the minimum like any negative
// number, while one less selects the default size. With only the height at CW_USEDEFAULT the width
// of 1000 stays and the height becomes 600.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowSize,
    testing::Values(
        WindowSizeCase{"Defaults", ConfigFile::None(), "width=1226 height=720", "1226x720",
                       "0,0,1210,681"},
        WindowSizeCase{"OnlyWidth", SizeConfig("win_width=1600\n"), "width=1600 height=720",
                       "1600x720", "0,0,1584,681"},
        WindowSizeCase{"TheLargest", SizeConfig("win_width=1936\nwin_height=1096\n"),
                       "width=1936 height=1096", "1936x1096", "0,0,1920,1057"},
        WindowSizeCase{"TheSmallest", SizeConfig("win_width=136\nwin_height=39\n"),
                       "width=136 height=39", "136x39", "0,0,120,0"},
        WindowSizeCase{"JustOverTheLargest", SizeConfig("win_width=1937\nwin_height=1097\n"),
                       "width=1937 height=1097", "1936x1096", "0,0,1920,1057"},
        WindowSizeCase{"Huge", SizeConfig("win_width=32767\nwin_height=32767\n"),
                       "width=32767 height=32767", "1936x1096", "0,0,1920,1057"},
        WindowSizeCase{"HugerStill", SizeConfig("win_width=100000\nwin_height=70000\n"),
                       "width=100000 height=70000", "1936x1096", "0,0,1920,1057"},
        WindowSizeCase{"HugeWidthOnly", SizeConfig("win_width=5000\n"), "width=5000 height=720",
                       "1936x720", "0,0,1920,681"},
        WindowSizeCase{"JustUnderTheSmallest", SizeConfig("win_width=135\nwin_height=38\n"),
                       "width=135 height=38", "136x39", "0,0,120,0"},
        WindowSizeCase{"ZeroAndNegative", SizeConfig("win_width=0\nwin_height=-5\n"),
                       "width=0 height=-5", "136x39", "0,0,120,0"},
        WindowSizeCase{"BottomOfTheIntRange",
                       SizeConfig("win_width=-2147483647\nwin_height=-2147483647\n"),
                       "width=-2147483647 height=-2147483647", "136x39", "0,0,120,0"},
        // Saturated at INT_MIN, which is CW_USEDEFAULT: the platform's own size.
        WindowSizeCase{"SaturatedToUseDefault",
                       SizeConfig("win_width=-99999999999\nwin_height=-99999999999\n"),
                       "width=-2147483648 height=-2147483648", "800x600", "0,0,784,561"},
        // A default width makes Win32 ignore the height given.
        WindowSizeCase{"WidthSaturatedToUseDefault",
                       SizeConfig("win_width=-99999999999\nwin_height=500\n"),
                       "width=-2147483648 height=500", "800x600", "0,0,784,561"},
        WindowSizeCase{"HeightSaturatedToUseDefault",
                       SizeConfig("win_width=1000\nwin_height=-99999999999\n"),
                       "width=1000 height=-2147483648", "1000x600", "0,0,984,561"}),
    [](const testing::TestParamInfo<WindowSizeCase>& info) {
      // GoogleTest accepts only letters, digits and underscores here, and each name must be unique
      // within the instantiation, so a new case needs a name that fits both rules.
      return std::string(info.param.name);
    });

// The browser takes the client area of the moment its controller arrives.
struct CreationResizeCase {
  const char* name;
  const char* moment;  // the backend call after which the user resizes
};

void PrintTo(const CreationResizeCase& c, std::ostream* os) { *os << c.name; }

class ResizeWhileCreating : public testing::TestWithParam<CreationResizeCase> {};

// The user resizes while the browser is still on its way, when there is no controller to pass the
// size to. The size must not be lost: the controller has to start with the new area.
TEST_P(ResizeWhileCreating, BrowserStillCoversTheClientArea) {
  const CreationResizeCase& c = GetParam();
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), [&c] {
    headless::After(c.moment, [] { headless::Resize(1000, 600); });
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  int resized = IndexOf(run.log, "user resize 1000x600");
  ASSERT_NE(resized, -1);
  // The message follows the user's action directly, with type 0, SIZE_RESTORED, and 1000x600 less
  // the frame, 984x561.
  EXPECT_EQ(run.log[resized + 1], "WM_SIZE 0 984x561");
  // One entry only: the 1210x681 of the window as first made is never given to the browser, and
  // the new size is given once.
  EXPECT_EQ(BoundsGiven(run), std::vector<std::string>{"put_Bounds 0,0,984,561"});
}

// Creation has two steps that finish later, the environment and then the controller. The cases put
// the resize into each of the two waits.
INSTANTIATE_TEST_SUITE_P(
    Browser, ResizeWhileCreating,
    testing::Values(CreationResizeCase{"BeforeTheEnvironment", "CreateBrowserEnvironment"},
                    CreationResizeCase{"BeforeTheController", "CreateWebView"}),
    [](const testing::TestParamInfo<CreationResizeCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
