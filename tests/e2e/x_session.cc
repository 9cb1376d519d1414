// An X display of its own for each end-to-end test: Xvfb with -displayfd and openbox,
// and the X tools (xdotool, xwininfo, xprop, wmctrl, import) the tests drive it with.
#include "tests/e2e/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

namespace e2e {

using testsupport::Clock;
using testsupport::Launch;
using testsupport::LineReader;
using testsupport::milliseconds;
using testsupport::RunCommand;
using testsupport::WaitUntil;

namespace {

// Brings up a private X display with a window manager and drives it through command-line tools
// rather than Xlib calls. Start must succeed first: it learns the display number that Run passes
// to each tool. The queries run a tool through Run and pick the answer out of its printed text,
// while the actions only report whether the tool succeeded. Window ids travel as strings, from
// FindWindow or VisibleWindows into the other methods. This limit applies to each tool run, apart
// from any timeout the caller gives.
constexpr milliseconds kCommandTimeout(10000);

// The pattern needs a capturing group, whose text becomes the number; without a match the value is
// left as it was.
bool FindInt(const std::string& text, const std::string& pattern, int* value) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern))) return false;
  *value = std::stoi(match[1].str());
  return true;
}

}  // namespace

bool XSession::Start(std::string* error) {
  int displayPipe[2];
  // Close-on-exec keeps both ends out of child processes by default; passFd below makes the
  // exception for the end Xvfb writes to.
  if (pipe2(displayPipe, O_CLOEXEC) != 0) {
    *error = "pipe failed";
    return false;
  }
  Launch xvfb;
  std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
  xvfb.argv = {"Xvfb",      "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", screen,
               "-nolisten", "tcp"};
  xvfb.passFd = displayPipe[1];
  xvfb.discardOutput = true;
  bool started = xvfb_.Start(xvfb);
  // Once this copy is closed, only the child holds the write end, so if Xvfb dies early the read
  // meets end of file instead of sitting out its 15 seconds.
  close(displayPipe[1]);
  if (!started) {
    close(displayPipe[0]);
    *error = "Xvfb did not start";
    return false;
  }
  LineReader reader(displayPipe[0]);
  std::string number;
  bool gotDisplay = reader.NextLine(Clock::now() + milliseconds(15000), &number);
  close(displayPipe[0]);
  if (!gotDisplay || number.empty()) {
    *error = "Xvfb reported no display number";
    return false;
  }
  // Xvfb writes just the number, so "7" becomes ":7", the form DISPLAY takes.
  display_ = ":" + number;

  // openbox now and then dies at start on a loaded machine; a second start does it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (StartWindowManager()) return true;
  }
  *error = "openbox did not take over the display";
  return false;
}

// A running process is not enough: openbox counts as started once the root window carries the
// property by which a window manager announces itself.
bool XSession::StartWindowManager() {
  Launch openbox;
  openbox.argv = {"openbox", "--sm-disable"};
  openbox.setEnv["DISPLAY"] = display_;
  openbox.discardOutput = true;
  if (!windowManager_.Start(openbox)) return false;
  bool managing = false;
  WaitUntil(
      [this, &managing] {
        std::string out;
        managing = Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out) &&
                   out.find("window id") != std::string::npos;
        // Also ends the wait when openbox has exited, so a retry can begin at once. That is why
        // the result comes from managing and not from WaitUntil.
        return managing || !windowManager_.Running();
      },
      milliseconds(15000));
  // Clears away an openbox that is still running but not managing, before Start tries again with
  // the same Process.
  if (!managing) windowManager_.Stop();
  return managing;
}

bool XSession::Run(const std::vector<std::string>& argv, std::string* out) {
  int code = 0;
  // Succeeds only when the tool ended in time with exit code 0, so a search that finds nothing
  // also counts as false.
  return RunCommand(argv, display_, kCommandTimeout, out, &code) && code == 0;
}

bool XSession::FindWindow(const std::string& title, milliseconds timeout, std::string* id) {
  return WaitUntil(
      [&] {
        std::string out;
        // The anchors keep out longer titles: "Play" does not find "Play 2".
        if (!Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &out)) {
          return false;
        }
        // When several windows match, the first one printed is taken.
        auto end = out.find('\n');
        *id = out.substr(0, end);
        return !id->empty();
      },
      timeout);
}

bool XSession::WindowName(const std::string& id, std::string* name) {
  if (!Run({"xdotool", "getwindowname", id}, name)) return false;
  // Drops the line feed xdotool prints after the name, so that callers can compare the name
  // directly.
  if (!name->empty() && name->back() == '\n') name->pop_back();
  return true;
}

bool XSession::WindowIconSize(const std::string& id, std::string* size) {
  std::string out;
  // The first two numbers only: the whole property holds every pixel.
  if (!Run({"xprop", "-id", id, "-len", "8", "_NET_WM_ICON"}, &out)) return false;
  std::smatch match;
  // xprop shows it as "Icon (256 x 256):" where it can, else as the numbers.
  if (!std::regex_search(out, match, std::regex(R"(Icon \((\d+) x (\d+)\))")) &&
      !std::regex_search(out, match, std::regex(R"(= (\d+), (\d+))"))) {
    return false;
  }
  *size = match[1].str() + "x" + match[2].str();
  return true;
}

// Size and frame come from two tools. A client of 800 x 600 with extents "= 1, 1, 20, 5" gets left
// 1, right 1, top 20 and bottom 5, hence an outer size of 802 x 625.
bool XSession::WindowGeometry(const std::string& id, Geometry* geometry) {
  std::string info, extents;
  if (!Run({"xwininfo", "-id", id}, &info)) return false;
  if (!FindInt(info, R"(Width:\s+(-?\d+))", &geometry->width) ||
      !FindInt(info, R"(Height:\s+(-?\d+))", &geometry->height)) {
    return false;
  }
  if (!Run({"xprop", "-id", id, "_NET_FRAME_EXTENTS"}, &extents)) return false;
  std::smatch match;
  if (!std::regex_search(extents, match, std::regex(R"(= (\d+), (\d+), (\d+), (\d+))"))) {
    // Set explicitly, since the caller's struct may still hold the frame of an earlier query.
    geometry->frameLeft = geometry->frameRight = geometry->frameTop = geometry->frameBottom = 0;
    return true;  // no frame reported
  }
  geometry->frameLeft = std::stoi(match[1].str());
  geometry->frameRight = std::stoi(match[2].str());
  geometry->frameTop = std::stoi(match[3].str());
  geometry->frameBottom = std::stoi(match[4].str());
  return true;
}

bool XSession::ResizeWindow(const std::string& id, int width, int height) {
  std::string out;
  return Run({"xdotool", "windowsize", id, std::to_string(width), std::to_string(height)}, &out);
}

bool XSession::ActivateWindow(const std::string& id) {
  std::string out;
  // With --sync xdotool returns only after the window has become active, so a PressKey that
  // follows reaches it.
  return Run({"xdotool", "windowactivate", "--sync", id}, &out);
}

bool XSession::MinimiseWindow(const std::string& id) {
  std::string out;
  return Run({"xdotool", "windowminimize", "--sync", id}, &out);
}

bool XSession::PressKey(const std::string& key) {
  std::string out;
  // Names no window: the key goes to whichever has the focus, so activate the intended one first.
  return Run({"xdotool", "key", key}, &out);
}

bool XSession::Click(const std::string& id, int x, int y) {
  std::string out;
  // Move and click are chained in one xdotool call, with coordinates counted from the window's top
  // left corner.
  return Run(
      {"xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y), "click", "1"},
      &out);
}

std::vector<std::string> XSession::VisibleWindows(const std::string& pattern) {
  std::vector<std::string> ids;
  std::string out;
  // xdotool ends with 1 when nothing matches: no windows, not an error.
  if (!Run({"xdotool", "search", "--onlyvisible", "--name", pattern}, &out)) return ids;
  std::size_t start = 0;
  // Each line feed ends one id: "12\n34\n" gives "12" and "34", and empty lines are skipped.
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    if (end > start) ids.push_back(out.substr(start, end - start));
  }
  return ids;
}

bool XSession::CloseWindow(const std::string& id) {
  std::string out;
  // -i makes wmctrl take the argument as a window id instead of a title.
  return Run({"wmctrl", "-i", "-c", id}, &out);
}

bool XSession::Screenshot(const std::string& path, const std::string& windowId) {
  std::string out;
  if (windowId == "root") return Run({"import", "-window", "root", path}, &out);
  // -frame adds the window manager's frame, which the root window does not have.
  return Run({"import", "-frame", "-window", windowId, path}, &out);
}

}  // namespace e2e
