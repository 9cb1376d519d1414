// The headless backend as tests drive it: no display, every call of the core and of the
// backend recorded, and the platform scripted (failures, user actions at chosen moments).
#ifndef QUELVANE_PLATFORM_HEADLESS_HEADLESS_H_
#define QUELVANE_PLATFORM_HEADLESS_HEADLESS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/backend.h"

namespace headless {

// What the platform does when asked; the defaults make everything succeed.
struct Setup {
  bool display = true;              // false: Init fails, so class registration fails
  bool failWindowCreation = false;  // CreateTopLevel makes no window
  long environmentResult = 0;       // non-zero: the environment completes with it, no object
  bool failWebView = false;         // the controller completes with a failure, no object
  bool noEngine = false;            // no browser engine installed: no version to report
};

// Starts recording every call of the core and of the backend (each line mirrored to logFd
// when it is not negative) with a fresh script.
void Start(const Setup& setup, int logFd);

// Adds a line of the caller's own to the record, in order with the calls.
void Note(const std::string& line);

// Runs `action` once, right after the next backend call whose log line starts with `call`
// (e.g. "CreateBrowserEnvironment", "CreateWebView", "Navigate").
void After(const std::string& call, std::function<void()> action);

// Runs `action` when the core next waits for events with an empty queue; one action per
// wait, in the order given. With none left, the user closes the main window; if even that
// brings nothing, the process aborts instead of hanging.
void WhenIdle(std::function<void()> action);

// The user, on the main (most recently made) window. Each change is reported to the core.
void Resize(int outerWidth, int outerHeight);
void Minimise();
void Restore();  // from minimised to the state before, from maximised to normal
void Maximise();
void Close();
void Move(int x, int y);  // the client area's new top-left corner on the screen
void Activate();          // the window becomes the active one
void Deactivate();        // another window becomes the active one

// The browser's processes, on the main window's newest view: its page's process ends or
// its page does not answer, or the browser's own process ends (every view is told).
void EndRenderProcess();
void PageHangs();  // one report that the page does not answer (repeat it as WebView2 does)
void EndBrowserProcess();

// The page in the most recently made view: its navigations, window.close() and full screen,
// each raised to the program's handlers from the message loop.
void PageNavigationStarts(std::uint64_t navigationId);
void PageNavigationEnds(std::uint64_t navigationId, core::NavigationEnd end);
void PageCallsWindowClose();
void PageFullScreen(bool on);
// The page posts a web message, `json` as chrome.webview.postMessage makes it.
void PagePostsWebMessage(const std::wstring& json);

// The frame the headless platform draws around a client area.
constexpr int kFrameWidth = 8;      // left, right and bottom
constexpr int kCaptionHeight = 31;  // above the client area, besides the top frame
// The screen a maximised window fills, outer size.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

}  // namespace headless

#endif  // QUELVANE_PLATFORM_HEADLESS_HEADLESS_H_
