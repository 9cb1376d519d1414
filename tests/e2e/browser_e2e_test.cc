// End-to-end tests of what the client's browser does by default, as WebView2 does: popups,
// downloads, browser keys, permission prompts and its own error pages.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/client_fixture.h"

namespace e2e {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return file ? text.str() : std::string();
}

// A loopback port that nothing listens on (the test starts a server there later).
int UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// The client's error page is light grey where the test page is dark blue.
bool ShowsErrorPage(const std::string& png) {
  Rgb pixel;
  return PixelAt(png, 600, 400, &pixel) && pixel.red > 220 && pixel.green > 220 && pixel.blue > 220;
}

class BrowserE2E : public ClientE2E {
 protected:
  // Starts the client on a test page and waits for its window and the page's first report.
  // A test may start the client more than once on the same server: a new report counts.
  std::string StartOn(const std::string& url, const std::string& loaded) {
    int before = server_.CountNow("EVENT " + loaded);
    WriteConfig(900, 640, url);
    StartClient();
    std::string id = WaitForWindow();
    EXPECT_TRUE(
        WaitUntil([&] { return server_.CountNow("EVENT " + loaded) > before; }, kStartTimeout))
        << loaded;
    EXPECT_TRUE(x_.ActivateWindow(id));
    return id;
  }

  bool WindowGoes(const std::string& title) {
    return WaitUntil([&] { return x_.VisibleWindows("^" + title + "$").empty(); }, kStepTimeout);
  }

  // Waits until the window shows the client's error page.
  bool ErrorPageShown(const std::string& id) {
    std::string shot = work_.path() + "/error.png";
    return WaitUntil([&] { return x_.Screenshot(shot, id) && ShowsErrorPage(shot); },
                     kStartTimeout);
  }
};

TEST_F(BrowserE2E, WindowOpenFromAClickOpensAPopupThatTalksToItsOpenerAndClosesItself) {
  std::string id = StartOn(server_.Url("/browser/opener"), "opener-load");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(x_.Click(id, 140, 70));
  std::string line;
  ASSERT_TRUE(server_.WaitForAny("EVENT opened", kStepTimeout, &line));
  EXPECT_EQ(Field(line, "got"), "window");
  ASSERT_TRUE(server_.WaitForAny("PAGE /browser/popup", kStepTimeout, &line));
  ASSERT_TRUE(server_.WaitForAny("EVENT popup-load", kStepTimeout, &line));
  EXPECT_EQ(Field(line, "opener"), "yes");
  EXPECT_EQ(Field(line, "w"), "420") << "sized from window.open's features";
  EXPECT_EQ(Field(line, "h"), "300");
  std::string popup;
  EXPECT_TRUE(x_.FindWindow("Quelvane popup", kStepTimeout, &popup)) << "titled by its page";
  std::string icon;
  EXPECT_TRUE(x_.WindowIconSize(popup, &icon));
  EXPECT_EQ(icon, "256x256");
  // The popup zooms on its own; the main window's later loads keep their ratio.
  ASSERT_TRUE(x_.ActivateWindow(popup));
  ASSERT_TRUE(x_.PressKey("ctrl+plus"));
  EXPECT_TRUE(
      WaitUntil([&] { return server_.CountNow("EVENT popup-resize dpr=1.1") > 0; }, kStepTimeout));
  // postMessage both ways; the opener's answer makes the popup call window.close().
  ASSERT_TRUE(server_.WaitForAny("EVENT opener-got", kStepTimeout, &line));
  EXPECT_EQ(Field(line, "data"), "hello-from-popup");
  ASSERT_TRUE(x_.ActivateWindow(id));
  ASSERT_TRUE(x_.PressKey("b"));
  ASSERT_TRUE(server_.WaitForAny("EVENT popup-got", kStepTimeout, &line));
  EXPECT_EQ(Field(line, "data"), "bye");
  EXPECT_TRUE(WindowGoes("Quelvane popup")) << "window.close() left the popup open";
  ASSERT_TRUE(x_.PressKey("F5"));
  EXPECT_TRUE(WaitUntil([&] { return server_.CountNow("EVENT opener-load") == 2; }, kStepTimeout));
  EXPECT_EQ(server_.CountNow("EVENT opener-load dpr=1.1"), 0) << "the popup's zoom leaked";
  CloseAndExpectExitZero(id);
}

TEST_F(BrowserE2E, ATargetBlankLinkOpensAWindowAndClosingTheMainWindowStillExitsZero) {
  std::string id = StartOn(server_.Url("/browser/opener"), "opener-load");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(x_.Click(id, 140, 170));
  std::string line;
  ASSERT_TRUE(server_.WaitForAny("EVENT blank-load", kStepTimeout, &line));
  std::string popup;
  ASSERT_TRUE(x_.FindWindow("Quelvane blank target", kStepTimeout, &popup));
  CloseAndExpectExitZero(id);
  EXPECT_TRUE(x_.VisibleWindows("^Quelvane blank target$").empty());
}

TEST_F(BrowserE2E, F5ReloadsAndF12OpensTheInspector) {
  std::string id = StartOn(server_.Url("/browser/keys"), "keys-load");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(x_.PressKey("F5"));
  EXPECT_TRUE(WaitUntil([&] { return server_.CountNow("EVENT keys-load") == 2; }, kStepTimeout))
      << "F5 did not reload the page";
  EXPECT_EQ(server_.CountNow("PAGE /browser/keys"), 2);

  ASSERT_TRUE(x_.PressKey("F12"));
  EXPECT_TRUE(WaitUntil([&] { return !x_.VisibleWindows("Inspector").empty(); }, kStepTimeout))
      << "no inspector window";
  CloseAndExpectExitZero(id);
}

// As in WebView2, zoom scales devicePixelRatio, in the page and its frames (here one of
// another origin), before the page's resize handler runs, and for the window's later loads.
TEST_F(BrowserE2E, CtrlPlusScalesDevicePixelRatioInEveryFrameUntilCtrl0) {
  std::string id = StartOn(server_.Url("/browser/zoom"), "zoom-load");
  ASSERT_FALSE(id.empty());
  std::string loaded, line;
  ASSERT_TRUE(server_.WaitFor("EVENT zoom-load", kStepTimeout, &loaded));
  ASSERT_TRUE(server_.WaitForAny("EVENT frame-load", kStepTimeout, &line));
  EXPECT_EQ(Field(loaded, "dpr"), "1");
  EXPECT_EQ(Field(line, "dpr"), "1");

  // One step up is 110%: the page's CSS pixels grow, so fewer fit across the view.
  ASSERT_TRUE(x_.PressKey("ctrl+plus"));
  ASSERT_TRUE(server_.WaitFor("EVENT zoom-resize", kStepTimeout, &line));
  EXPECT_EQ(Field(line, "dpr"), "1.1") << line;
  EXPECT_NEAR(std::stoi(Field(line, "w")), std::stoi(Field(loaded, "w")) / 1.1, 2)
      << loaded << " / " << line;
  ASSERT_TRUE(x_.PressKey("d"));
  ASSERT_TRUE(server_.WaitFor("EVENT frame-asked", kStepTimeout, &line));
  EXPECT_EQ(Field(line, "dpr"), "1.1") << "the loaded frame kept the old ratio";

  // The zoom stays with the window: a reload starts at 110%, its frame too.
  ASSERT_TRUE(x_.PressKey("F5"));
  ASSERT_TRUE(server_.WaitFor("EVENT zoom-load", kStepTimeout, &line));
  EXPECT_EQ(Field(line, "dpr"), "1.1") << line;
  ASSERT_TRUE(WaitUntil([&] { return server_.CountNow("EVENT frame-load") == 2; }, kStepTimeout));
  EXPECT_EQ(server_.CountNow("EVENT frame-load dpr=1.1"), 1);

  ASSERT_TRUE(x_.PressKey("ctrl+0"));
  ASSERT_TRUE(server_.WaitFor("EVENT zoom-resize", kStepTimeout, &line));
  EXPECT_EQ(Field(line, "dpr"), "1") << line;
  ASSERT_TRUE(x_.PressKey("d"));
  ASSERT_TRUE(server_.WaitFor("EVENT frame-asked", kStepTimeout, &line));
  EXPECT_EQ(Field(line, "dpr"), "1");
  CloseAndExpectExitZero(id);
}

TEST_F(BrowserE2E, APageThatPreventsF5KeepsTheKeyAndIsNotReloaded) {
  std::string id = StartOn(server_.Url("/browser/keys?keep=F5"), "keys-load");
  ASSERT_FALSE(id.empty());
  std::string loaded;
  ASSERT_TRUE(server_.WaitForAny("EVENT keys-load", kStepTimeout, &loaded));
  ASSERT_TRUE(x_.PressKey("F5"));
  ASSERT_TRUE(x_.PressKey("x"));
  // The page saw both keys, and the x still reached the page first loaded.
  std::string line;
  ASSERT_TRUE(server_.WaitForAny("EVENT keys-key id=" + Field(loaded, "id") + " key=F5",
                                 kStepTimeout, &line));
  ASSERT_TRUE(server_.WaitForAny("EVENT keys-key id=" + Field(loaded, "id") + " key=x",
                                 kStepTimeout, &line));
  EXPECT_EQ(server_.CountNow("PAGE /browser/keys"), 1);
  EXPECT_EQ(server_.CountNow("EVENT keys-load"), 1);
  CloseAndExpectExitZero(id);
}

TEST_F(BrowserE2E, GeolocationAsksAndAllowOrBlockGivesThePageTheAnswerNotificationsAreRefused) {
  for (std::string button : {"alt+a", "alt+b"}) {
    std::string id = StartOn(server_.Url("/browser/geo"), "geo-load");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(x_.Click(id, 140, 70));
    std::string dialog;
    ASSERT_TRUE(x_.FindWindow("Permission request", kStepTimeout, &dialog)) << button;
    ASSERT_TRUE(x_.ActivateWindow(dialog));
    ASSERT_TRUE(x_.PressKey(button));
    std::string line;
    ASSERT_TRUE(server_.WaitFor("EVENT geo ", kStepTimeout, &line)) << button;
    // Allowed, the page may still learn no position (no location service here), but it is
    // not refused; blocked, it gets PERMISSION_DENIED (1).
    bool refused = Field(line, "code") == "1";
    EXPECT_EQ(refused, button == "alt+b") << line;
    EXPECT_TRUE(WindowGoes("Permission request"));
    ASSERT_TRUE(server_.WaitForAny("EVENT notify", kStepTimeout, &line));
    EXPECT_EQ(Field(line, "answer"), "denied") << "notifications are refused without a prompt";

    // Asked again in the same run, the page gets the same answer without a dialog.
    ASSERT_TRUE(x_.ActivateWindow(id));
    ASSERT_TRUE(x_.Click(id, 140, 70));
    ASSERT_TRUE(server_.WaitFor("EVENT geo ", kStepTimeout, &line)) << button;
    EXPECT_EQ(Field(line, "code") == "1", refused) << line;
    EXPECT_TRUE(x_.VisibleWindows("^Permission request$").empty());
    CloseAndExpectExitZero(id);
  }
}

TEST_F(BrowserE2E, ADownloadLandsInTheDownloadFolderUnderAFreeNameAndTheBarShowsIt) {
  std::string folder = home_.path() + "/Downloads";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(folder + "/report.txt", "older report\n"));
  std::string id = StartOn(server_.Url("/browser/download"), "download-page");
  ASSERT_FALSE(id.empty());
  std::string saved = folder + "/report (1).txt";
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(saved) == "fresh report\n"; }, kStepTimeout))
      << "nothing saved as " << saved;
  EXPECT_EQ(ReadFile(folder + "/report.txt"), "older report\n");
  // The bar hangs below the top right corner of the page, light on its dark blue.
  const char* wanted = std::getenv("QUELVANE_E2E_DOWNLOAD_SCREENSHOT");
  std::string shot = wanted != nullptr ? wanted : work_.path() + "/download.png";
  Geometry geometry = CurrentGeometry(id);
  EXPECT_TRUE(WaitUntil(
      [&] {
        Rgb pixel;
        return x_.Screenshot(shot, id) &&
               PixelAt(shot, geometry.frameLeft + geometry.width - 60, geometry.frameTop + 40,
                       &pixel) &&
               pixel.red > 200 && pixel.green > 200;
      },
      kStepTimeout))
      << "no download bar; see " << shot;
  CloseAndExpectExitZero(id);
}

TEST_F(BrowserE2E, ARefusedConnectionShowsTheErrorPageAndTryAgainLoadsThePageOnceTheServerIsUp) {
  int port = UnusedPort();
  ASSERT_GT(port, 0);
  WriteConfig(900, 640, "http://127.0.0.1:" + std::to_string(port) + "/btw/entry_client.php");
  StartClient();
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(ErrorPageShown(id));
  PageServer late;
  ASSERT_TRUE(late.Start(QUELVANE_E2E_SERVER, {std::to_string(port)}));
  ASSERT_TRUE(x_.ActivateWindow(id));
  ASSERT_TRUE(x_.Click(id, 120, 244));
  std::string line;
  EXPECT_TRUE(late.WaitFor("PAGE /btw/entry_client.php", kStepTimeout, &line))
      << "Try again did not ask for the page";
  std::string shot = work_.path() + "/retried.png";
  EXPECT_TRUE(
      WaitUntil([&] { return x_.Screenshot(shot, id) && ShowsTestPage(shot); }, kStepTimeout));
  CloseAndExpectExitZero(id);
}

TEST_F(BrowserE2E, ASelfSignedHttpsPageIsNotLoaded) {
  std::string cert = work_.path() + "/cert.pem", key = work_.path() + "/key.pem";
  std::string out;
  int code = -1;
  ASSERT_TRUE(RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                          key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"},
                         "", kStepTimeout, &out, &code));
  ASSERT_EQ(code, 0) << out;
  PageServer https;
  ASSERT_TRUE(https.Start(QUELVANE_E2E_SERVER, {"0", "--tls", cert, key}));
  WriteConfig(900, 640,
              "https://127.0.0.1:" + std::to_string(https.port()) + "/btw/entry_client.php");
  StartClient();
  std::string id = WaitForWindow();
  ASSERT_FALSE(id.empty());
  std::string line;
  EXPECT_TRUE(https.WaitForAny("TLS refused", kStartTimeout, &line));
  EXPECT_TRUE(ErrorPageShown(id));
  EXPECT_FALSE(https.SeenNow("PAGE ")) << "the page was asked for over the untrusted connection";
  CloseAndExpectExitZero(id);
}

}  // namespace
}  // namespace e2e
