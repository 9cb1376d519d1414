// The end-to-end fixture: what every test of the real client sets up, starts and checks
// on its way out.
#include "tests/e2e/client_fixture.h"

#include <chrono>
#include <cstdio>

namespace e2e {

// Sets up and drives one real client per test, and reads back what it shows. SetUp brings up the
// display and the web server; StartClient then launches the client against them, and the waiting
// methods poll the X session or the server's event lines until a state is reached or a bound runs
// out. StartClient must come before anything that uses client_, which is null until then. The page
// size and load line gathered while waiting stay in the fixture between calls.
bool PixelAt(const std::string& png, int x, int y, Rgb* rgb) {
  std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  // ImageMagick gives channels as 0 to 1, so each is scaled and cut to an integer: 0.5 becomes
  // 127.
  std::string format =
      "%[fx:int(255*" + at + ".r)] %[fx:int(255*" + at + ".g)] %[fx:int(255*" + at + ".b)]";
  std::string out;
  int code = -1;
  // On false, rgb may be partly filled, since sscanf stores each number as it converts it.
  return RunCommand({"identify", "-format", format, png}, "", milliseconds(10000), &out, &code) &&
         code == 0 && std::sscanf(out.c_str(), "%d %d %d", &rgb->red, &rgb->green, &rgb->blue) == 3;
}

bool ShowsTestPage(const std::string& png) {
  Rgb pixel;
  // Grey has equal channels and fails the margin; red 38 with blue 120 passes, as 120 > 78.
  return PixelAt(png, 60, 120, &pixel) && pixel.blue > pixel.red + 40;
}

void ClientE2E::SetUp() {
  ASSERT_FALSE(work_.path().empty());
  ASSERT_FALSE(home_.path().empty());
  std::string error;
  ASSERT_TRUE(x_.Start(&error)) << error;
  ASSERT_TRUE(server_.Start(QUELVANE_E2E_SERVER)) << "the test web server did not start";
}

// The client's helpers are noted while they still run, so that the Process ends them too.
void ClientE2E::TearDown() {
  // TearDown also runs when SetUp failed or the test started no client.
  if (client_ != nullptr) client_->NoteDescendants();
}

void ClientE2E::StartClient(const std::string& dataHome, const std::vector<std::string>& argv) {
  Launch launch;
  launch.argv = argv;
  launch.workingDir = work_.path();
  launch.setEnv = {{"DISPLAY", x_.display()},
                   {"HOME", home_.path()},
                   {"XDG_DATA_HOME", dataHome.empty() ? home_.path() + "/data" : dataHome},
                   {"XDG_CACHE_HOME", home_.path() + "/cache"},
                   {"XDG_CONFIG_HOME", home_.path() + "/config"},
                   {"GDK_BACKEND", "x11"},
                   {"NO_AT_BRIDGE", "1"}};
  // Keeps the client off a Wayland session of the machine running the tests.
  launch.unsetEnv = {"WAYLAND_DISPLAY"};
  launch.captureStdout = true;  // WebKit's own chatter on stderr goes to the test log
  // A second start in one test destroys the Process before it here.
  client_ = std::make_unique<Process>();
  // A failed assertion leaves only this method, so callers check HasFatalFailure or the window id.
  ASSERT_TRUE(client_->Start(launch));
}

// A client that ended is said at once, not after the bound.
std::string ClientE2E::WaitForWindow() {
  std::vector<std::string> ids;
  WaitUntil(
      [&] {
        ids = x_.VisibleWindows("^Quelvane$");
        return !ids.empty() || !client_->Running();
      },
      kStartTimeout);
  if (!ids.empty()) return ids.front();
  std::string all;
  // Unlike the wait above, this search also lists windows that are not visible.
  x_.Run({"xdotool", "search", "--name", "^Quelvane$"}, &all);
  int code = -1;
  ADD_FAILURE() << "no visible Quelvane window; the client "
                << (client_->WaitForExit(milliseconds(0), &code)
                        ? "ended with " + std::to_string(code)
                        : std::string("still runs"))
                << ", openbox " << (x_.WindowManagerRunning() ? "runs" : "ended")
                << ", windows of that title: [" << all << "]";
  return "";
}

void ClientE2E::WriteConfig(int width, int height, const std::string& url) {
  ASSERT_TRUE(WriteFile(work_.path() + "/config.ini",
                        "[window]\nwin_width=" + std::to_string(width) +
                            "\nwin_height=" + std::to_string(height) + "\nurl=" + url + "\n"));
}

Geometry ClientE2E::CurrentGeometry(const std::string& id) {
  Geometry geometry;
  EXPECT_TRUE(x_.WindowGeometry(id, &geometry));
  return geometry;
}

bool ClientE2E::WaitForOuterSize(const std::string& id, Size outer, Geometry* geometry) {
  return WaitUntil(
      [&] {
        return x_.WindowGeometry(id, geometry) && geometry->outerWidth() == outer.width &&
               geometry->outerHeight() == outer.height;
      },
      kStepTimeout);
}

bool ClientE2E::WaitForPageSize(Size expected) {
  // One deadline covers the whole loop, so a stream of reports with other sizes cannot extend it.
  Clock::time_point deadline = Clock::now() + kStartTimeout;
  for (;;) {
    if (pageSize_.width == expected.width && pageSize_.height == expected.height) return true;
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    std::string line;
    if (!server_.WaitFor("EVENT ", left, &line)) return false;
    std::string w = Field(line, "w");
    std::string h = Field(line, "h");
    // Reports without both fields leave the last size as it was.
    if (!w.empty() && !h.empty()) pageSize_ = {std::stoi(w), std::stoi(h)};
    if (line.rfind("EVENT load ", 0) == 0) loadLine_ = line;
  }
}

bool ClientE2E::WaitForSettledPage(const std::string& id, Size outer) {
  Geometry geometry;
  return WaitForOuterSize(id, outer, &geometry) &&
         WaitForPageSize({geometry.width, geometry.height});
}

void ClientE2E::CloseAndExpectExitZero(const std::string& id) {
  // Must precede the close: once the client has ended, its children no longer hang below it.
  client_->NoteDescendants();
  ASSERT_TRUE(x_.CloseWindow(id));
  int code = -1;
  ASSERT_TRUE(client_->WaitForExit(kStepTimeout, &code)) << "the client did not end";
  EXPECT_EQ(code, 0);
}

std::string ClientE2E::ClientStdout() {
  std::string out;
  client_->DrainStdout(&out);
  return out;
}

}  // namespace e2e
