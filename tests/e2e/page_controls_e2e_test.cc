// End-to-end tests of a game's own controls in the real client: closing lets the page keep
// the player's progress (and ask before leaving), full screen from the page and F11,
// window.close(), the history keys after a plain link, and the page's colour before its first
// paint.
#include <sys/stat.h>

#include <string>

#include "tests/e2e/client_fixture.h"

namespace e2e {
namespace {

constexpr milliseconds kCloseBound(12000);  // the client's own bound is 5 s a step

class PageControlsE2E : public ClientE2E {
 protected:
  std::string StartOn(const std::string& path, const std::string& loaded, std::string* line) {
    int before = server_.CountNow("EVENT " + loaded);
    WriteConfig(900, 640, server_.Url(path));
    StartClient();
    std::string id = WaitForWindow();
    EXPECT_TRUE(
        WaitUntil([&] { return server_.CountNow("EVENT " + loaded) > before; }, kStartTimeout))
        << loaded;
    // The latest of the reports: a second start reports again.
    EXPECT_TRUE(server_.WaitFor("EVENT " + loaded, kStepTimeout, line));
    EXPECT_TRUE(x_.ActivateWindow(id));
    return id;
  }

  void ExpectExitZero(milliseconds bound) {
    int code = -1;
    ASSERT_TRUE(client_->WaitForExit(bound, &code)) << "the client did not end";
    EXPECT_EQ(code, 0);
  }
};

TEST_F(PageControlsE2E, ClosingByButtonOrAltF4KeepsWhatThePageStoredOnPagehideAndSendsItsBeacon) {
  for (std::string how : {"close button", "alt+F4"}) {
    std::string line;
    std::string id = StartOn("/page/save", "save-load", &line);
    ASSERT_FALSE(id.empty()) << how;
    int beacons = server_.CountNow("EVENT beacon on=pagehide");
    client_->NoteDescendants();
    if (how == "alt+F4") {
      // Alt+F4 is the window manager's, for the window that has the focus. Now and then
      // openbox misses a synthetic key while it is busy with the activation (the page is
      // then never asked to leave); the key is pressed again then, as in client_e2e_test.
      bool leaving = false;
      for (int attempt = 0; attempt < 3 && !leaving; ++attempt) {
        ASSERT_TRUE(WaitUntil(
            [&] {
              std::string active;
              return x_.Run({"xdotool", "getactivewindow"}, &active) &&
                     active.substr(0, active.find('\n')) == id;
            },
            kStepTimeout));
        ASSERT_TRUE(x_.PressKey("alt+F4"));
        leaving = WaitUntil([&] { return server_.CountNow("EVENT beacon on=pagehide") > beacons; },
                            milliseconds(5000));
      }
    } else {
      ASSERT_TRUE(x_.CloseWindow(id));
    }
    ExpectExitZero(kCloseBound);
    EXPECT_TRUE(WaitUntil([&] { return server_.CountNow("EVENT beacon on=pagehide") > beacons; },
                          kStepTimeout))
        << how << ": no beacon from pagehide";
    EXPECT_TRUE(WaitUntil([&] { return server_.CountNow("EVENT beacon on=unload") > beacons; },
                          kStepTimeout))
        << how << ": no beacon from unload";
  }
  // Each start found what the one before stored.
  std::string line;
  std::string id = StartOn("/page/save", "save-load", &line);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Field(line, "stored"), "level-7") << line;
  EXPECT_EQ(server_.CountNow("EVENT save-load stored=level-7"), 2);
  CloseAndExpectExitZero(id);
}

TEST_F(PageControlsE2E, BeforeunloadAsksStayKeepsThePageAndLeaveEndsWithZero) {
  std::string line;
  std::string id = StartOn("/page/leave", "leave-load", &line);
  ASSERT_FALSE(id.empty());
  std::string page = Field(line, "id");
  // A page may ask only once the player has used it, as in browsers.
  ASSERT_TRUE(x_.Click(id, 400, 300));
  ASSERT_TRUE(server_.WaitFor("EVENT leave-click", kStepTimeout, &line));
  client_->NoteDescendants();
  ASSERT_TRUE(x_.CloseWindow(id));
  std::string dialog;
  ASSERT_TRUE(x_.FindWindow("Leave site\\?", kStepTimeout, &dialog));
  ASSERT_TRUE(x_.ActivateWindow(dialog));
  ASSERT_TRUE(x_.PressKey("alt+s"));
  EXPECT_TRUE(
      WaitUntil([&] { return x_.VisibleWindows("^Leave site\\?$").empty(); }, kStepTimeout));
  // Still the same page, still answering keys, well past the close's bound.
  int code = -1;
  EXPECT_FALSE(client_->WaitForExit(milliseconds(7000), &code)) << "staying closed the client";
  ASSERT_TRUE(x_.ActivateWindow(id));
  ASSERT_TRUE(x_.PressKey("k"));
  ASSERT_TRUE(server_.WaitFor("EVENT leave-key", kStepTimeout, &line));
  EXPECT_EQ(Field(line, "id"), page);
  EXPECT_FALSE(server_.SeenNow("EVENT leave-gone"));

  ASSERT_TRUE(x_.CloseWindow(id));
  ASSERT_TRUE(x_.FindWindow("Leave site\\?", kStepTimeout, &dialog));
  ASSERT_TRUE(x_.ActivateWindow(dialog));
  ASSERT_TRUE(x_.PressKey("alt+l"));
  ExpectExitZero(kCloseBound);
  EXPECT_TRUE(WaitUntil([&] { return server_.SeenNow("EVENT leave-gone"); }, kStepTimeout));
}

TEST_F(PageControlsE2E, APageBusyInBeforeunloadStillClosesWithinTheBound) {
  std::string line;
  std::string id = StartOn("/page/leave?busy=1", "leave-load", &line);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(x_.Click(id, 400, 300));
  ASSERT_TRUE(server_.WaitFor("EVENT leave-click", kStepTimeout, &line));
  client_->NoteDescendants();
  ASSERT_TRUE(x_.CloseWindow(id));
  ExpectExitZero(kCloseBound);
}

TEST_F(PageControlsE2E, RequestFullscreenFillsTheScreenAndEscapeGivesTheSizeBack) {
  std::string line;
  std::string id = StartOn("/page/controls", "controls-load", &line);
  ASSERT_FALSE(id.empty());
  Geometry before = CurrentGeometry(id);
  ASSERT_TRUE(x_.Click(id, 140, 70));
  ASSERT_TRUE(server_.WaitFor("EVENT controls-full full=yes", kStepTimeout, &line));
  EXPECT_TRUE(WaitUntil(
      [&] {
        Geometry now;
        return x_.WindowGeometry(id, &now) && now.width == 1600 && now.height == 1000 &&
               now.frameTop == 0;
      },
      kStepTimeout))
      << "the window does not cover the screen";
  EXPECT_TRUE(WaitUntil(
      [&] { return server_.SeenNow("EVENT controls-size full=yes h=1000 w=1600"); }, kStepTimeout))
      << "the page did not get the whole screen";
  ASSERT_TRUE(x_.PressKey("Escape"));
  ASSERT_TRUE(server_.WaitFor("EVENT controls-full full=no", kStepTimeout, &line));
  Geometry after;
  EXPECT_TRUE(WaitForOuterSize(id, {before.outerWidth(), before.outerHeight()}, &after));
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);

  // F11 the same way, and F11 again back.
  ASSERT_TRUE(x_.PressKey("F11"));
  ASSERT_TRUE(server_.WaitFor("EVENT controls-full full=yes", kStepTimeout, &line)) << "F11";
  EXPECT_TRUE(WaitUntil(
      [&] {
        Geometry now;
        return x_.WindowGeometry(id, &now) && now.width == 1600 && now.height == 1000;
      },
      kStepTimeout));
  ASSERT_TRUE(x_.PressKey("F11"));
  ASSERT_TRUE(server_.WaitFor("EVENT controls-full full=no", kStepTimeout, &line)) << "F11 again";
  EXPECT_TRUE(WaitForOuterSize(id, {before.outerWidth(), before.outerHeight()}, &after));
  CloseAndExpectExitZero(id);
}

TEST_F(PageControlsE2E, APageThatTakesF11KeepsItsWindow) {
  std::string line;
  std::string id = StartOn("/page/controls?keep=F11", "controls-load", &line);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(x_.PressKey("F11"));
  ASSERT_TRUE(x_.PressKey("x"));
  ASSERT_TRUE(server_.WaitFor("EVENT controls-key key=x", kStepTimeout, &line));
  EXPECT_FALSE(server_.SeenNow("EVENT controls-full"));
  CloseAndExpectExitZero(id);
}

TEST_F(PageControlsE2E, WindowCloseOfTheGameEndsTheClientWithZero) {
  std::string line;
  std::string id = StartOn("/page/controls", "controls-load", &line);
  ASSERT_FALSE(id.empty());
  client_->NoteDescendants();
  ASSERT_TRUE(x_.Click(id, 140, 170));
  ExpectExitZero(kCloseBound);
}

TEST_F(PageControlsE2E, AltLeftAndAltRightGoBackAndForwardAfterAPlainLink) {
  std::string line;
  std::string id = StartOn("/page/first", "history", &line);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(x_.Click(id, 140, 70));
  ASSERT_TRUE(server_.WaitFor("EVENT history at=second", kStepTimeout, &line));
  ASSERT_TRUE(x_.PressKey("alt+Left"));
  EXPECT_TRUE(server_.WaitFor("EVENT history at=first", kStepTimeout, &line)) << "Alt+Left";
  ASSERT_TRUE(x_.PressKey("alt+Right"));
  EXPECT_TRUE(server_.WaitFor("EVENT history at=second", kStepTimeout, &line)) << "Alt+Right";
  CloseAndExpectExitZero(id);
}

// The download bar hangs below the top right corner; light where the page is dark blue.
class DownloadBarE2E : public PageControlsE2E {
 protected:
  // Whether a screenshot of the window now shows the bar as `shown` says.
  bool BarSeen(const std::string& id, bool shown) {
    std::string shot = work_.path() + "/bar.png";
    Geometry geometry;
    Rgb pixel;
    if (!x_.WindowGeometry(id, &geometry) || !x_.Screenshot(shot, id) ||
        !PixelAt(shot, geometry.frameLeft + geometry.width - 60, geometry.frameTop + 40, &pixel)) {
      return false;
    }
    bool light = pixel.red > 200 && pixel.green > 200;
    return light == shown;
  }

  bool BarShown(const std::string& id, bool shown) {
    return WaitUntil([&] { return BarSeen(id, shown); }, kStepTimeout);
  }

  bool PressAt(const std::string& id, int x, int y, int button) {
    std::string out;
    return x_.Run({"xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y),
                   "click", std::to_string(button)},
                  &out);
  }

  std::string StartAndDownload() {
    std::string folder = home_.path() + "/Downloads";
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string line;
    std::string id = StartOn("/page/downloads", "downloads-load", &line);
    EXPECT_TRUE(server_.WaitFor("FILE /files/save.dat", kStepTimeout, &line));
    return id;
  }
};

TEST_F(DownloadBarE2E, TheBarGoesByItselfAndClicksUnderItsPlaceReachThePage) {
  std::string id = StartAndDownload();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(BarShown(id, true)) << "no download bar";
  ASSERT_TRUE(BarShown(id, false)) << "the bar stayed after the download ended";
  Geometry geometry = CurrentGeometry(id);
  int x = geometry.width - 60;
  std::string line;
  for (int button : {1, 3}) {
    ASSERT_TRUE(PressAt(id, x, 40, button));
    ASSERT_TRUE(server_.WaitFor("EVENT press", kStepTimeout, &line)) << button;
    EXPECT_EQ(Field(line, "button"), button == 1 ? "0" : "2") << line;
    EXPECT_EQ(Field(line, "x"), std::to_string(x)) << line;
  }
  CloseAndExpectExitZero(id);
}

TEST_F(DownloadBarE2E, CtrlJShowsItEscapeOrAClickIntoThePageAndFullScreenPutItAway) {
  std::string id = StartAndDownload();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(BarShown(id, true));
  ASSERT_TRUE(x_.PressKey("Escape"));
  ASSERT_TRUE(BarShown(id, false)) << "Escape";
  ASSERT_TRUE(x_.PressKey("ctrl+j"));
  ASSERT_TRUE(BarShown(id, true)) << "Ctrl+J";
  // As quick as a player: Ctrl+J while the bar still fades out from Escape, and before WebKit
  // hands that Escape back from the page. The bar comes back and stays.
  std::string out;
  ASSERT_TRUE(x_.Run({"xdotool", "key", "Escape", "ctrl+j"}, &out));
  ASSERT_TRUE(BarShown(id, true)) << "Ctrl+J right after Escape";
  EXPECT_FALSE(WaitUntil([&] { return BarSeen(id, false); }, milliseconds(3000)))
      << "the bar went again after Ctrl+J right after Escape";
  std::string line;
  ASSERT_TRUE(PressAt(id, 400, 400, 1));
  ASSERT_TRUE(server_.WaitFor("EVENT press", kStepTimeout, &line)) << "the click did not reach";
  ASSERT_TRUE(BarShown(id, false)) << "a click into the page";
  ASSERT_TRUE(x_.PressKey("ctrl+j"));
  ASSERT_TRUE(BarShown(id, true));
  ASSERT_TRUE(x_.Click(id, 140, 70));
  ASSERT_TRUE(server_.WaitFor("EVENT downloads-full full=yes", kStepTimeout, &line));
  EXPECT_TRUE(BarShown(id, false)) << "the bar covers the full-screen page";
  CloseAndExpectExitZero(id);
}

// The page at the middle of the window: the colour of the pixel there, read from a screenshot.
bool PageMiddleIs(XSession* x, const std::string& id, const std::string& shot, Rgb expected) {
  Geometry geometry;
  Rgb pixel;
  if (!x->WindowGeometry(id, &geometry) || !x->Screenshot(shot, id) ||
      !PixelAt(shot, geometry.frameLeft + geometry.width / 2,
               geometry.frameTop + geometry.height / 2, &pixel)) {
    return false;
  }
  auto near = [](int a, int b) { return a - b <= 8 && b - a <= 8; };
  return near(pixel.red, expected.red) && near(pixel.green, expected.green) &&
         near(pixel.blue, expected.blue);
}

// While a page's first paint is held (its head waits for a script the server keeps back),
// the window shows the page's background colour, or the default white for a page without
// one (never black, never the theme's grey); then the page paints over it.
TEST_F(PageControlsE2E, BeforeThePagePaintsTheWindowShowsItsColourOrWhite) {
  struct Case {
    const char* path;
    Rgb held;
  };
  for (const Case& c :
       {Case{"/page/held", {0x20, 0x30, 0x40}}, Case{"/page/held?plain=1", {0xff, 0xff, 0xff}}}) {
    int answered = server_.CountNow("ANSWERED /page/held.js");
    int held = server_.CountNow("HELD /page/held.js");
    WriteConfig(900, 640, server_.Url(c.path));
    StartClient();
    std::string id = WaitForWindow();
    ASSERT_FALSE(id.empty()) << c.path;
    ASSERT_TRUE(
        WaitUntil([&] { return server_.CountNow("HELD /page/held.js") > held; }, kStartTimeout))
        << c.path;
    std::string shot = work_.path() + "/held.png";
    EXPECT_TRUE(WaitUntil([&] { return PageMiddleIs(&x_, id, shot, c.held); }, kStepTimeout))
        << c.path << ": not the colour before the page paints";
    EXPECT_EQ(server_.CountNow("ANSWERED /page/held.js"), answered)
        << c.path << ": the page was not held throughout";
    std::string out;
    ASSERT_TRUE(
        x_.Run({"python3", "-c", "import sys, urllib.request; urllib.request.urlopen(sys.argv[1])",
                server_.Url("/page/release")},
               &out));
    EXPECT_TRUE(WaitUntil(
        [&] {
          return PageMiddleIs(&x_, id, shot, {0xfa, 0xf6, 0xe8});
        },
        kStepTimeout))
        << c.path << ": the rest of the page did not paint";
    CloseAndExpectExitZero(id);
  }
}

// The game's colour is the view's default only while the game shows: the next page, one
// without a background of its own, shows WebView2's white where its content does not reach.
TEST_F(PageControlsE2E, APagePlainAfterAColouredOneShowsWhite) {
  std::string line;
  std::string id = StartOn("/page/coloured", "coloured", &line);
  ASSERT_FALSE(id.empty());
  std::string shot = work_.path() + "/plain.png";
  ASSERT_TRUE(WaitUntil(
      [&] {
        return PageMiddleIs(&x_, id, shot, {0x26, 0x34, 0x78});
      },
      kStepTimeout))
      << "the coloured page did not show";
  ASSERT_TRUE(x_.Click(id, 140, 70));
  ASSERT_TRUE(server_.WaitFor("EVENT plain", kStepTimeout, &line));
  EXPECT_TRUE(WaitUntil(
      [&] {
        return PageMiddleIs(&x_, id, shot, {0xff, 0xff, 0xff});
      },
      kStepTimeout))
      << "the plain page shows on the last page's colour";
  CloseAndExpectExitZero(id);
}

}  // namespace
}  // namespace e2e
