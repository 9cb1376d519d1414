// The end-to-end fixture: what every test of the real client sets up, starts and checks
// on its way out.
#include "tests/e2e/client_fixture.h"

namespace e2e {

void ClientFixture::SetUp() {
  ASSERT_FALSE(work_.path().empty());
  ASSERT_FALSE(home_.path().empty());
  std::string error;
  ASSERT_TRUE(x_.Start(&error)) << error;
  ASSERT_TRUE(server_.Start(QUELVANE_E2E_SERVER)) << "the test web server did not start";
}

// The client's helpers are noted while they still run, so that the Process ends them too.
void ClientFixture::TearDown() {
  if (client_ != nullptr) client_->NoteDescendants();
}

void ClientFixture::StartClient(const std::string& dataHome, const std::vector<std::string>& argv) {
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
  launch.unsetEnv = {"WAYLAND_DISPLAY"};
  launch.captureStdout = true;  // WebKit's own chatter on stderr goes to the test log
  client_ = std::make_unique<Process>();
  ASSERT_TRUE(client_->Start(launch));
}

std::string ClientFixture::WaitForWindow() {
  std::string id;
  EXPECT_TRUE(x_.FindWindow("Quelvane", kStartTimeout, &id)) << "no visible Quelvane window";
  return id;
}

bool ClientFixture::WaitForOuterSize(const std::string& id, Size outer, Geometry* geometry) {
  return WaitUntil(
      [&] {
        return x_.WindowGeometry(id, geometry) && geometry->outerWidth() == outer.width &&
               geometry->outerHeight() == outer.height;
      },
      kStepTimeout);
}

void ClientFixture::CloseAndExpectExitZero(const std::string& id) {
  client_->NoteDescendants();
  ASSERT_TRUE(x_.CloseWindow(id));
  int code = -1;
  ASSERT_TRUE(client_->WaitForExit(kStepTimeout, &code)) << "the client did not end";
  EXPECT_EQ(code, 0);
}

std::string ClientFixture::ClientStdout() {
  std::string out;
  client_->DrainStdout(&out);
  return out;
}

}  // namespace e2e
