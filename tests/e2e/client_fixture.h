// The fixture of the end-to-end tests of the real client: a display of its own, the test web
// server, a working folder with config.ini, and the client started with its own XDG folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/e2e/page_server.h"
#include "tests/e2e/process.h"
#include "tests/e2e/x_session.h"

namespace e2e {

constexpr milliseconds kStartTimeout(40000);  // a cold WebKit start on a busy machine
constexpr milliseconds kStepTimeout(15000);

struct Rgb {
  int red = 0, green = 0, blue = 0;
};

// The colour of one pixel of a PNG (0 to 255 each).
inline bool PixelAt(const std::string& png, int x, int y, Rgb* rgb) {
  std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  std::string format =
      "%[fx:int(255*" + at + ".r)] %[fx:int(255*" + at + ".g)] %[fx:int(255*" + at + ".b)]";
  std::string out;
  int code = -1;
  return RunCommand({"identify", "-format", format, png}, "", milliseconds(10000), &out, &code) &&
         code == 0 && std::sscanf(out.c_str(), "%d %d %d", &rgb->red, &rgb->green, &rgb->blue) == 3;
}

// The test page is dark blue; an empty web view is light grey. Looks inside the client area.
inline bool ShowsTestPage(const std::string& png) {
  Rgb pixel;
  return PixelAt(png, 60, 120, &pixel) && pixel.blue > pixel.red + 40;
}

struct Size {
  int width;
  int height;
};

class ClientE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(work_.path().empty());
    ASSERT_FALSE(home_.path().empty());
    std::string error;
    ASSERT_TRUE(x_.Start(&error)) << error;
    ASSERT_TRUE(server_.Start(QUELVANE_E2E_SERVER)) << "the test web server did not start";
  }

  void TearDown() override {
    if (client_ != nullptr) client_->NoteDescendants();
  }

  void WriteConfig(int width, int height, const std::string& url) {
    ASSERT_TRUE(WriteFile(work_.path() + "/config.ini",
                          "[window]\nwin_width=" + std::to_string(width) +
                              "\nwin_height=" + std::to_string(height) + "\nurl=" + url + "\n"));
  }

  // The profile lives in the test's own XDG folders; dataHome may point elsewhere.
  void StartClient(const std::string& dataHome = "") {
    Launch launch;
    launch.argv = {QUELVANE_BINARY};
    launch.workingDir = work_.path();
    launch.setEnv = {{"DISPLAY", x_.display()},
                     {"HOME", home_.path()},
                     {"XDG_DATA_HOME", dataHome.empty() ? home_.path() + "/data" : dataHome},
                     {"XDG_CACHE_HOME", home_.path() + "/cache"},
                     {"XDG_CONFIG_HOME", home_.path() + "/config"},
                     {"GDK_BACKEND", "x11"},
                     {"NO_AT_BRIDGE", "1"}};
    launch.unsetEnv = {"WAYLAND_DISPLAY"};
    launch.captureStdout = true;  // WebKit's own chatter on stderr goes to the test log
    client_ = std::make_unique<Process>();
    ASSERT_TRUE(client_->Start(launch));
  }

  std::string WaitForWindow() {
    std::string id;
    EXPECT_TRUE(x_.FindWindow("Quelvane", kStartTimeout, &id)) << "no visible Quelvane window";
    return id;
  }

  Geometry CurrentGeometry(const std::string& id) {
    Geometry geometry;
    EXPECT_TRUE(x_.WindowGeometry(id, &geometry));
    return geometry;
  }

  // Waits until the window manager and the client agree on the outer size.
  bool WaitForOuterSize(const std::string& id, Size outer, Geometry* geometry) {
    return WaitUntil(
        [&] {
          return x_.WindowGeometry(id, geometry) && geometry->outerWidth() == outer.width &&
                 geometry->outerHeight() == outer.height;
        },
        kStepTimeout);
  }

  // Reads the page's reports until the last size it saw is the expected one.
  bool WaitForPageSize(Size expected) {
    Clock::time_point deadline = Clock::now() + kStartTimeout;
    for (;;) {
      if (pageSize_.width == expected.width && pageSize_.height == expected.height) return true;
      auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      std::string line;
      if (!server_.WaitFor("EVENT ", left, &line)) return false;
      std::string w = Field(line, "w");
      std::string h = Field(line, "h");
      if (!w.empty() && !h.empty()) pageSize_ = {std::stoi(w), std::stoi(h)};
      if (line.rfind("EVENT load ", 0) == 0) loadLine_ = line;
    }
  }

  // The window has its outer size and the page has seen the client area that results.
  bool WaitForSettledPage(const std::string& id, Size outer) {
    Geometry geometry;
    return WaitForOuterSize(id, outer, &geometry) &&
           WaitForPageSize({geometry.width, geometry.height});
  }

  void CloseAndExpectExitZero(const std::string& id) {
    client_->NoteDescendants();
    ASSERT_TRUE(x_.CloseWindow(id));
    int code = -1;
    ASSERT_TRUE(client_->WaitForExit(kStepTimeout, &code)) << "the client did not end";
    EXPECT_EQ(code, 0);
  }

  std::string ClientStdout() {
    std::string out;
    client_->DrainStdout(&out);
    return out;
  }

  TempDir work_;
  TempDir home_;
  XSession x_;
  PageServer server_;
  std::unique_ptr<Process> client_;
  Size pageSize_ = {-1, -1};
  std::string loadLine_;
};

}  // namespace e2e
