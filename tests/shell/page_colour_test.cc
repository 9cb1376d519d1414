// The page's colour before its first paint, over the headless platform: the page's report
// becomes the view's default background colour and the window's background; anything else
// the page posts changes nothing.
#include "shell/page_colour.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "client_run.h"

namespace {

// Checks the parser alone against a table of texts, then runs the whole client and compares its
// log. ColourCallsOf keeps just the colour-setting lines of a run, in log order, and Painted and
// Unpainted build the expected lists, chained through `before`. The lists are compared whole, so a
// missing, extra or reordered call fails.
struct ReportCase {
  const wchar_t* text;
  PageColourReport report;
  int red, green, blue;
};

// Lets gtest print a failing case by its text. Each wchar_t is narrowed to a char, which loses
// nothing because the table's texts are plain ASCII.
std::ostream& operator<<(std::ostream& out, const ReportCase& c) {
  return out << std::string(c.text, c.text + std::wcslen(c.text));
}

class PageColourReportText : public ::testing::TestWithParam<ReportCase> {};

TEST_P(PageColourReportText, IsTakenOnlyWhenWhole) {
  const ReportCase& c = GetParam();
  // Alpha starts at 0 because an accepted report sets 255; a rejected text that still wrote a
  // colour would show in A.
  COREWEBVIEW2_COLOR colour = {0, 9, 9, 9};
  ASSERT_EQ(ParsePageColourReport(c.text, &colour), c.report);
  if (c.report != PageColourReport::kColour) {
    EXPECT_EQ(colour.A, 0);  // left alone
    return;
  }
  EXPECT_EQ(colour.A, 255);
  EXPECT_EQ(colour.R, c.red);
  EXPECT_EQ(colour.G, c.green);
  EXPECT_EQ(colour.B, c.blue);
}

constexpr PageColourReport kColour = PageColourReport::kColour;
constexpr PageColourReport kNone = PageColourReport::kNoColour;
constexpr PageColourReport kNot = PageColourReport::kNotAReport;

// 0 and 255 are the accepted ends of a channel; 256, -1 and a number too big for 32 bits are
// refused. Spacing and case count too: "rgb(1,2,3)", a trailing space and "None" are not reports.
// The zeros in the kNone and kNot rows are never compared, as the test returns before reading
// them.
INSTANTIATE_TEST_SUITE_P(
    Texts, PageColourReportText,
    ::testing::Values(ReportCase{L"quelvane-page-colour rgb(32, 48, 64)", kColour, 32, 48, 64},
                      ReportCase{L"quelvane-page-colour rgb(0, 0, 0)", kColour, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour rgb(255, 255, 255)", kColour, 255, 255,
                                 255},
                      ReportCase{L"quelvane-page-colour rgb(256, 0, 0)", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour rgb(-1, 0, 0)", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour rgb(99999999999, 0, 0)", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour rgb(1,2,3)", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour rgba(1, 2, 3, 0.5)", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour rgb(1, 2, 3) ", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour rgb(1, 2)", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour ", kNot, 0, 0, 0},
                      ReportCase{L"page-colour rgb(1, 2, 3)", kNot, 0, 0, 0},
                      ReportCase{L"", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour none", kNone, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour none ", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour None", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour nonesuch", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour  none", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colournone", kNot, 0, 0, 0},
                      ReportCase{L"quelvane-page-colour no", kNot, 0, 0, 0},
                      ReportCase{L"page-colour none", kNot, 0, 0, 0}));

// No entry is the start of another, so a log line is collected at most once.
const std::vector<std::string> kPrefixes = {"put_DefaultBackgroundColor", "SetClassLongPtrW",
                                            "backend SetViewBackground",
                                            "backend SetWindowBackground"};

// What reached the view's and the window's colours while the platform ran `script`.
std::vector<std::string> ColourCallsOf(std::function<void()> script) {
  // The exit check that follows is an EXPECT because gtest's ASSERT macros need a function
  // returning void.
  ClientRun run = RunClient(ConfigFile::None(), headless::Setup(), script);
  EXPECT_TRUE(run.exited);
  std::vector<std::string> calls;
  for (const std::string& line : run.log) {
    for (const std::string& prefix : kPrefixes) {
      if (line.compare(0, prefix.size(), prefix) == 0) calls.push_back(line);
    }
  }
  return calls;
}

// ... after the page posted each message.
std::vector<std::string> ColourCalls(const std::vector<std::wstring>& messages) {
  // One idle step per message, each owning a copy of its text, since `json` only refers to the
  // loop's current element.
  return ColourCallsOf([messages] {
    for (const std::wstring& json : messages) {
      headless::WhenIdle([json] { headless::PagePostsWebMessage(json); });
    }
  });
}

// The calls a report of the colour "R,G,B" makes, after those in `before`.
std::vector<std::string> Painted(const std::string& rgb, std::vector<std::string> before = {}) {
  // The view is painted before the window, alpha first: "32,48,64" gives
  // "put_DefaultBackgroundColor 255,32,48,64". The explicit std::string gives the braced list a
  // single element type; a bare literal among strings would not compile.
  for (const std::string& call :
       {"put_DefaultBackgroundColor 255," + rgb, "backend SetViewBackground 2 255," + rgb,
        std::string("SetClassLongPtrW -10"), "backend SetWindowBackground 1 255," + rgb}) {
    before.push_back(call);
  }
  return before;
}

// The calls that put WebView2's white and the class's own brush (COLOR_WINDOW, which the
// backend draws as its own background) back, after those in `before`.
std::vector<std::string> Unpainted(std::vector<std::string> before) {
  // Same order as Painted, but the window's line carries alpha 0 where the view's white is opaque.
  for (const char* call :
       {"put_DefaultBackgroundColor 255,255,255,255", "backend SetViewBackground 2 255,255,255,255",
        "SetClassLongPtrW -10", "backend SetWindowBackground 1 0,255,255,255"}) {
    before.push_back(call);
  }
  return before;
}

// The doubled backslash leaves the JSON escape in the message, so the prefix and its space match
// only after the string is decoded.
TEST(PageColour, TheReportedColourPaintsTheViewAndTheWindow) {
  // Escaped as JSON, as chrome.webview.postMessage sends a string.
  EXPECT_EQ(ColourCalls({L"\"quelvane-page-colour\\u0020rgb(32, 48, 64)\""}), Painted("32,48,64"));
}

TEST(PageColour, ALaterPageTakesItsOwnColour) {
  // Nested calls read from the inside out: four lines for 1,2,3, then four for 4,5,6, with no
  // return to the defaults between them.
  EXPECT_EQ(ColourCalls({L"\"quelvane-page-colour rgb(1, 2, 3)\"",
                         L"\"quelvane-page-colour rgb(4, 5, 6)\""}),
            Painted("4,5,6", Painted("1,2,3")));
}

// Once: a second page without a colour finds nothing in force.
TEST(PageColour, APageWithoutAColourPutsTheDefaultsBackThenTheNextTakesItsOwn) {
  // Twelve lines for four messages: four to paint, four to put back, none for the second "none",
  // four to paint again.
  EXPECT_EQ(
      ColourCalls({L"\"quelvane-page-colour rgb(1, 2, 3)\"", L"\"quelvane-page-colour none\"",
                   L"\"quelvane-page-colour none\"", L"\"quelvane-page-colour rgb(4, 5, 6)\""}),
      Painted("4,5,6", Unpainted(Painted("1,2,3"))));
}

TEST(PageColour, APageWithoutAColourBeforeAnyColourChangesNothing) {
  // Nothing to put back: the first page's view is not touched before it paints.
  EXPECT_EQ(ColourCalls({L"\"quelvane-page-colour none\""}), std::vector<std::string>{});
}

TEST(PageColour, ABrowserMadeAgainStartsAtTheDefaultAndOnlyTheWindowIsPutBack) {
  std::vector<std::string> expected = Painted("1,2,3");
  // The window outlives the browser process and still shows the colour, so its two lines are
  // expected; the new view gets no call.
  expected.insert(expected.end(),
                  {"SetClassLongPtrW -10", "backend SetWindowBackground 1 0,255,255,255"});
  EXPECT_EQ(
      ColourCallsOf([] {
        headless::WhenIdle(
            [] { headless::PagePostsWebMessage(L"\"quelvane-page-colour rgb(1, 2, 3)\""); });
        headless::WhenIdle([] { headless::EndBrowserProcess(); });
        headless::WhenIdle([] { headless::PagePostsWebMessage(L"\"quelvane-page-colour none\""); });
      }),
      expected);
}

TEST(PageColour, OtherMessagesOfThePageChangeNothing) {
  // In turn: an object with the prefix as its key, an unrelated string, a report without its
  // closing parenthesis, and a number.
  EXPECT_EQ(ColourCalls({L"{\"quelvane-page-colour\":\"rgb(1, 2, 3)\"}", L"\"hello host\"",
                         L"\"quelvane-page-colour rgb(1, 2, 3\"", L"12"}),
            std::vector<std::string>{});
}

}  // namespace
