// An X display of its own for each end-to-end test: Xvfb (numbered through -displayfd,
// so parallel tests never collide) with openbox as the window manager, and X queries.
#ifndef QUELVANE_TESTS_E2E_X_SESSION_H_
#define QUELVANE_TESTS_E2E_X_SESSION_H_

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace e2e {

struct Geometry {
  int width = 0;  // the client window (without the window manager's frame)
  int height = 0;
  int frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;
  int outerWidth() const { return width + frameLeft + frameRight; }
  int outerHeight() const { return height + frameTop + frameBottom; }
};

// The size of the display's one screen.
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;

class XSession {
 public:
  // Starts Xvfb and openbox and waits until the window manager runs. False on failure.
  bool Start(std::string* error);
  const std::string& display() const { return display_; }

  // Waits for a visible window with exactly this title; its id in decimal.
  bool FindWindow(const std::string& title, testsupport::milliseconds timeout, std::string* id);
  bool WindowName(const std::string& id, std::string* name);
  // The size of the first image in the window's _NET_WM_ICON, as "256x256".
  bool WindowIconSize(const std::string& id, std::string* size);
  bool WindowGeometry(const std::string& id, Geometry* geometry);
  bool ResizeWindow(const std::string& id, int width, int height);
  bool ActivateWindow(const std::string& id);  // also restores a minimised window
  bool MinimiseWindow(const std::string& id);
  bool PressKey(const std::string& key);
  // Clicks the left button at (x, y) of the window's content.
  bool Click(const std::string& id, int x, int y);
  // The visible windows whose title matches the pattern (a regular expression), now.
  std::vector<std::string> VisibleWindows(const std::string& pattern);
  // Asks the window manager to close the window, as its close button does.
  bool CloseWindow(const std::string& id);
  // A PNG of the whole screen, or of one window with its frame.
  bool Screenshot(const std::string& path, const std::string& windowId = "root");

  // Runs an X client against this display.
  bool Run(const std::vector<std::string>& argv, std::string* out);

  // Whether openbox still runs: without it a window asked to be mapped stays unmapped.
  bool WindowManagerRunning() { return windowManager_.Running(); }

 private:
  bool StartWindowManager();
  testsupport::Process xvfb_;
  testsupport::Process windowManager_;
  std::string display_;
};

}  // namespace e2e

#endif  // QUELVANE_TESTS_E2E_X_SESSION_H_
