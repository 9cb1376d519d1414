// The fixture of both end-to-end suites: for each test an X display of its own (Xvfb with
// openbox), the local web server, private working and home folders, and the real client
// started there as a child process.
#ifndef QUELVANE_TESTS_E2E_CLIENT_FIXTURE_H_
#define QUELVANE_TESTS_E2E_CLIENT_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/page_server.h"
#include "tests/e2e/x_session.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace e2e {

using testsupport::Clock;
using testsupport::Launch;
using testsupport::milliseconds;
using testsupport::Process;
using testsupport::RunCommand;
using testsupport::TempDir;
using testsupport::WaitUntil;
using testsupport::WriteFile;

constexpr milliseconds kStartTimeout(40000);  // a cold WebKit start on a busy machine
constexpr milliseconds kStepTimeout(15000);

struct Size {
  int width;
  int height;
};

struct Rgb {
  int red = 0, green = 0, blue = 0;
};

// The colour (0 to 255 each) of the pixel at (x, y) of a PNG; false when it cannot be read.
bool PixelAt(const std::string& png, int x, int y, Rgb* rgb);

// The test page is dark blue; an empty web view is light grey. Looks inside the client area
// of a window's screenshot.
bool ShowsTestPage(const std::string& png);

// The fixture of every end-to-end suite; a suite of cases derives from it and from
// testing::WithParamInterface.
class ClientE2E : public ::testing::Test {
 protected:
  // Fails the test unless the folders, the display and the web server are all there.
  void SetUp() override;
  void TearDown() override;

  // Starts `argv` (by default the client alone) in the working folder, on the test's display,
  // with HOME and the XDG folders in the test's home; XDG_DATA_HOME is `dataHome` if given.
  void StartClient(const std::string& dataHome = "",
                   const std::vector<std::string>& argv = {QUELVANE_BINARY});

  // The id of the visible Quelvane window once there is one; "" (a failure that says whether
  // the client and openbox still run) when none came or the client ended first.
  std::string WaitForWindow();

  // Writes config.ini into the working folder with the three keys of section window.
  void WriteConfig(int width, int height, const std::string& url);

  // The window's geometry now (a failure when it cannot be read).
  Geometry CurrentGeometry(const std::string& id);

  // Waits until the window manager and the client agree on the outer size.
  bool WaitForOuterSize(const std::string& id, Size outer, Geometry* geometry);

  // Reads the page's reports until the last size it saw is the expected one.
  bool WaitForPageSize(Size expected);

  // The window has its outer size and the page has seen the client area that results.
  bool WaitForSettledPage(const std::string& id, Size outer);

  // Closes the window as its close button does; the client must end, with 0.
  void CloseAndExpectExitZero(const std::string& id);

  // What the client wrote to standard output and was not read yet.
  std::string ClientStdout();

  TempDir work_;
  TempDir home_;
  XSession x_;
  PageServer server_;
  std::unique_ptr<Process> client_;
  Size pageSize_ = {-1, -1};  // the last size the page reported
  std::string loadLine_;      // the page's last load report
};

}  // namespace e2e

#endif  // QUELVANE_TESTS_E2E_CLIENT_FIXTURE_H_
