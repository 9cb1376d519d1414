// Start-up: the order of the whole start-up as the platform records it, and the launch
// settings that config.ini in the working directory gives, with the exact log lines.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "client_run.h"

namespace {

// Each test has RunClient run the client under one config.ini and then reads only the ClientRun
// that comes back: whether and how it exited, its log of platform calls and its output lines. The
// first test compares the whole call sequence, and the second looks at the backend's side of a run
// with all three settings given. The LaunchSettings suite then takes one table row at a time and
// cuts the window size and start address out of the log. Expected output lines are a prefix from
// here plus a code number, compared exactly, so a change of wording or code in the client must be
// repeated here.
const char kLoadFail[] = "[BaseIniConfig::Load] Load fail, inifile: config.ini, ret: ";
// The "<< url" is literal text of the expected line, not a value to be filled in.
const char kUrlLookupFail[] = "[BaseIniConfig::GetStringValue] fail, key: << url, ret: ";

// Gives the size as one text, such as "width=1226 height=720", so that a mismatch shows both
// numbers together. If the log does not hold exactly one creation line, it returns a sentence that
// equals no expected size, and the caller's comparison fails with that sentence shown.
std::string SizeOfWindow(const ClientRun& run) {
  std::vector<std::string> made = LinesStartingWith(run.log, "CreateWindowExW ");
  if (made.size() != 1) return "no single window";
  const std::string& line = made[0];
  // The space before "width=" is part of the search so that only a whole word matches, and the + 1
  // drops it from the result. The cut ends just before " parent=", which leaves out the position
  // before the size and everything after it.
  std::size_t from = line.find(" width=") + 1;
  return line.substr(from, line.find(" parent=") - from);
}

// The start address; the only other navigation is the page's leaving at the close.
std::string OpenedAddress(const ClientRun& run) {
  // The backend's own records begin with "backend Navigate", so this prefix does not count the
  // same navigation twice.
  std::vector<std::string> navigations = LinesStartingWith(run.log, "Navigate ");
  // A second page opened before the close makes three lines, and a close that skips about:blank
  // leaves one; both end in the sentence below instead of an address.
  if (navigations.size() != 2 || navigations[1] != "Navigate about:blank") {
    return "no single navigation before the close";
  }
  // "Navigate " is nine characters long, so "Navigate x" gives "x".
  return navigations[0].substr(9);
}

// The environment and the controller are created asynchronously: each completes through a message
// dispatched by the loop, so the browser's settings, handlers and bounds can only follow the first
// GetMessageW. The client area is 16 narrower and 39 lower than the window, so 1226x720 gives
// 1210x681, and the view's bounds must repeat that size.
TEST(StartUp, GoesThroughSettingsWindowBrowserAndLoopInOrder) {
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup());
  // Ends the test here if the client did not exit, since a log cut short would only add failures
  // that hide the cause.
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  // Positions matter as much as the calls. The "released -> 0" lines, for example, pin that a
  // completion handler's last reference goes only after its Invoke has made its calls. A platform
  // call added to the client needs its line at the exact place where it happens.
  const std::vector<std::string> expected = {
      "CoInitializeEx 2",
      "LoadIconW 101",
      "LoadCursorW arrow",
      "LoadIconW 101",
      "RegisterClassExW DesktopApp style=3 extra=0,0 instance=module icon=101 iconSm=101 "
      "cursor=arrow brush=6 menu=none",
      "CreateWindowExW DesktopApp \"Quelvane\" exStyle=0 style=13565952 x=-2147483648 "
      "y=-2147483648 width=1226 height=720 parent=none menu=none instance=module param=none",
      "WM_CREATE",
      "WM_SIZE 0 1210x681",
      "ShowWindow 10",
      "WM_ACTIVATE 1",
      "WM_SETFOCUS",
      "UpdateWindow",
      "GetAvailableCoreWebView2BrowserVersionString",
      "CreateCoreWebView2EnvironmentWithOptions null null null handler",
      "GetMessageW",
      "TranslateMessage completion",
      "DispatchMessageW completion",
      "Invoke EnvironmentCompletedHandler 0x00000000 environment",
      "CreateCoreWebView2Controller parent",
      "EnvironmentCompletedHandler released -> 0",
      "GetMessageW",
      "TranslateMessage completion",
      "DispatchMessageW completion",
      "Invoke ControllerCompletedHandler 0x00000000 controller",
      "get_CoreWebView2",
      "get_Settings",
      "put_IsScriptEnabled TRUE",
      "put_AreDefaultScriptDialogsEnabled TRUE",
      "put_IsWebMessageEnabled TRUE",
      "add_ProcessFailed handler -> token 1",
      "add_NavigationCompleted",
      "GetClientRect -> 0,0,1210,681",
      "put_Bounds 0,0,1210,681",
      "add_NavigationStarting",
      "add_NavigationCompleted",
      "add_WindowCloseRequested",
      "AddScriptToExecuteOnDocumentCreated",
      "add_ContainsFullScreenElementChanged",
      "AddScriptToExecuteOnDocumentCreated",
      "add_WebMessageReceived",
      "ControllerCompletedHandler released -> 0",
      // The page opens once both document scripts are in place.
      "GetMessageW",
      "TranslateMessage completion",
      "DispatchMessageW completion",
      "Invoke ScriptCompletedHandler 0x00000000 id",
      "GetMessageW",
      "TranslateMessage completion",
      "DispatchMessageW completion",
      "Invoke ScriptCompletedHandler 0x00000000 id",
      "Navigate " + DefaultUrl(),
      "MoveFocus 0",
      "GetMessageW",
      "user close",
      "WM_CLOSE",
      // The page leaves first; this one never answers, so the close's bound ends it.
      "SetTimer 20929 5000",
      "Navigate about:blank",
      "TranslateMessage WM_TIMER",
      "DispatchMessageW WM_TIMER",
      "KillTimer 20929",
      "DestroyWindow",
      "WM_DESTROY",
      "Close",
      "PostQuitMessage 0",
      "GetMessageW",
      "GetMessageW -> WM_QUIT 0",
      "CoUninitialize",
  };
  // Whole vectors are compared, so an extra, missing or moved call fails just as a wrong argument
  // does.
  EXPECT_EQ(CoreCalls(run.log), expected);
  // The settings are settled before anything of the window exists.
  EXPECT_EQ(run.out, std::vector<std::string>{std::string(kLoadFail) + "6"});
}

// Uses a size and address that differ from the defaults, so a setting dropped on the way to the
// backend cannot pass unnoticed.
TEST(StartUp, SettingsReachThePlatformAsTheBackendSeesThem) {
  ClientRun run = RunClient(ConfigFile::WithText("[window]\nwin_width=1000\nwin_height=700\n"
                                                 "url=http://127.0.0.1:8080/game\n"),
                            headless::Setup());
  ASSERT_TRUE(run.exited);
  // The window is created with the outer size, exactly as config.ini gives it, and gets the number
  // 1; the browser calls below carry 2.
  EXPECT_EQ(LinesStartingWith(run.log, "backend CreateTopLevel"),
            std::vector<std::string>{"backend CreateTopLevel \"Quelvane\" 1000x700 icon=png -> 1"});
  // The view gets the client area, not the window size: 1000 - 16 = 984 and 700 - 39 = 661.
  EXPECT_EQ(LinesStartingWith(run.log, "backend SetViewBounds"),
            std::vector<std::string>{"backend SetViewBounds 2 0,0,984,661"});
  EXPECT_EQ(LinesStartingWith(run.log, "backend Navigate"),
            (std::vector<std::string>{"backend Navigate 2 http://127.0.0.1:8080/game",
                                      "backend Navigate 2 about:blank"}));
  // The short prefix takes in every backend call that begins with "Set", the bounds included, so
  // this also checks that the three switches come before the bounds and that no other setter is
  // called.
  EXPECT_EQ(LinesStartingWith(run.log, "backend Set"),
            (std::vector<std::string>{
                "backend SetScriptEnabled 2 on", "backend SetDefaultScriptDialogsEnabled 2 on",
                "backend SetWebMessageEnabled 2 on", "backend SetViewBounds 2 0,0,984,661"}));
}

// One row of the table below: a config.ini and what the client must make of it.
struct SettingsCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  ConfigFile config;
  std::string size;  // as CreateWindowExW received it
  std::string url;   // empty: the default address
  // The complete output in order; an empty list means that the client must print nothing.
  std::vector<std::string> out;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SettingsCase. Without it, a failure would show the parameter as raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class LaunchSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(LaunchSettings, GiveSizeAddressAndLogLines) {
  const SettingsCase& c = GetParam();
  ClientRun run = RunClient(c.config, headless::Setup());
  ASSERT_TRUE(run.exited);
  // Holds for the broken files too: a config.ini that cannot be loaded leads to defaults and a log
  // line, not to a failed start.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(SizeOfWindow(run), c.size);
  // A missing url and an empty one both open the default address; only the output tells them
  // apart, as the empty one logs no failed lookup.
  EXPECT_EQ(OpenedAddress(run), c.url.empty() ? DefaultUrl() : c.url);
  EXPECT_EQ(run.out, c.out);
}

// The size used when a key is absent or the load fails; it must agree with the CreateWindowExW
// line in the first test.
const std::string kDefaults = "width=1226 height=720";

// A load failure discards the whole file: the row with 1600 and 900 before a bad line still
// expects 1226x720, and no url lookup is logged after it. In a file that loads, a lookup fails
// with 9 without a [window] section and with 8 when only the key is absent; a missing width or
// height logs nothing. Numbers are read from their leading digits, so "800px" gives 800 and "abc"
// gives 0. The Utf16 text needs its explicit length of 10 because it contains zero bytes.
INSTANTIATE_TEST_SUITE_P(
    ConfigIni, LaunchSettings,
    testing::Values(
        SettingsCase{"Missing", ConfigFile::None(), kDefaults, "", {std::string(kLoadFail) + "6"}},
        SettingsCase{
            "AFolder", ConfigFile::AFolder(), kDefaults, "", {std::string(kLoadFail) + "10"}},
        SettingsCase{"LineWithoutEqualsAfterValidKeys",
                     ConfigFile::WithText("[window]\nwin_width=1600\nwin_height=900\n"
                                          "url=http://a.example/\njust words\n"),
                     kDefaults,
                     "",
                     {std::string(kLoadFail) + "5"}},
        SettingsCase{"HeaderWithoutBracket",
                     ConfigFile::WithText("[window\nwin_width=1600\n"),
                     kDefaults,
                     "",
                     {std::string(kLoadFail) + "2"}},
        SettingsCase{"EmptySectionName",
                     ConfigFile::WithText("[]\nwin_width=1600\n"),
                     kDefaults,
                     "",
                     {std::string(kLoadFail) + "3"}},
        SettingsCase{"DuplicateSection",
                     ConfigFile::WithText("[window]\nwin_width=1600\n[window]\n"),
                     kDefaults,
                     "",
                     {std::string(kLoadFail) + "4"}},
        // As editors save "UTF-8 with BOM": the mark is skipped.
        SettingsCase{"ByteOrderMark",
                     ConfigFile::WithText("\xEF\xBB\xBF[window]\nwin_width=1600\n"),
                     "width=1600 height=720",
                     "",
                     {std::string(kUrlLookupFail) + "8"}},
        SettingsCase{"Utf16",
                     ConfigFile::WithText(std::string("\xFF\xFE[\0w\0]\0\n\0", 10)),
                     kDefaults,
                     "",
                     {std::string(kLoadFail) + "5"}},
        SettingsCase{"EmptyFile",
                     ConfigFile::WithText(""),
                     kDefaults,
                     "",
                     {std::string(kUrlLookupFail) + "9"}},
        SettingsCase{"NoWindowSection",
                     ConfigFile::WithText("[game]\nwin_width=1600\n"),
                     kDefaults,
                     "",
                     {std::string(kUrlLookupFail) + "9"}},
        SettingsCase{"SectionNamedWithCapital",
                     ConfigFile::WithText("[Window]\nwin_width=1600\nurl=http://a.example/\n"),
                     kDefaults,
                     "",
                     {std::string(kUrlLookupFail) + "9"}},
        SettingsCase{"OnlyWidth",
                     ConfigFile::WithText("[window]\nwin_width=1600\n"),
                     "width=1600 height=720",
                     "",
                     {std::string(kUrlLookupFail) + "8"}},
        SettingsCase{"OnlyHeight",
                     ConfigFile::WithText("[window]\nwin_height=500\n"),
                     "width=1226 height=500",
                     "",
                     {std::string(kUrlLookupFail) + "8"}},
        SettingsCase{"AllThree",
                     ConfigFile::WithText("[window]\nwin_width=1024\nwin_height=768\n"
                                          "url=https://play.example/btw/entry_client.php\n"),
                     "width=1024 height=768",
                     "https://play.example/btw/entry_client.php",
                     {}},
        SettingsCase{"WidthWithUnit",
                     ConfigFile::WithText("[window]\nwin_width=800px\nurl=x\n"),
                     "width=800 height=720",
                     "x",
                     {}},
        SettingsCase{"WidthWithoutDigits",
                     ConfigFile::WithText("[window]\nwin_width=abc\nurl=x\n"),
                     "width=0 height=720",
                     "x",
                     {}},
        SettingsCase{"NegativeHeight",
                     ConfigFile::WithText("[window]\nwin_height=-5\nurl=x\n"),
                     "width=1226 height=-5",
                     "x",
                     {}},
        // Saturated at the int range; the frame is taken off these without wrapping round.
        SettingsCase{"HugeNegativeSizes",
                     ConfigFile::WithText("[window]\nwin_width=-2147483648\n"
                                          "win_height=-99999999999\nurl=x\n"),
                     "width=-2147483648 height=-2147483648",
                     "x",
                     {}},
        SettingsCase{"ZeroWidth",
                     ConfigFile::WithText("[window]\nwin_width=0\nurl=x\n"),
                     "width=0 height=720",
                     "x",
                     {}},
        SettingsCase{"EmptyUrl", ConfigFile::WithText("[window]\nurl=\n"), kDefaults, "", {}},
        SettingsCase{
            "UrlAsWritten",
            ConfigFile::WithText("[window]\nurl =  ftp://h.example:21/a%20b?c=1&d=%23  \n"),
            kDefaults,
            "ftp://h.example:21/a%20b?c=1&d=%23",
            {}},
        // The INI dialect reads "#" as the start of a right comment, fragment and all.
        SettingsCase{"FragmentIsARightComment",
                     ConfigFile::WithText("[window]\nurl=http://h.example/p#top\n"),
                     kDefaults,
                     "http://h.example/p",
                     {}},
        SettingsCase{"KeysInOtherSectionsIgnored",
                     ConfigFile::WithText("[other]\nwin_width=1\n[window]\nwin_height=2\n"
                                          "url=u\n"),
                     "width=1226 height=2",
                     "u",
                     {}}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

}  // namespace
