// The headless backend: windows and web views as plain records, each call logged with
// its arguments, the scripted failures and user actions of headless.h applied.
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/common/no_destructor.h"
#include "platform/headless/recorder.h"

namespace headless {
namespace {

// A top-level window as the record keeps it. The flags are independent: a maximised window that is
// then minimised has both set, which is how Restore knows to go back to maximised. Sizes are outer
// sizes; ClientRect derives the inner size from them on demand.
struct WindowState {
  int outerWidth = 0;
  int outerHeight = 0;
  int restoredWidth = 0;  // the outer size before maximising
  int restoredHeight = 0;
  bool minimised = false;
  bool maximised = false;
  bool visible = false;
  bool fullScreen = false;  // covers the screen without frame
  int fullScreenWidth = 0;  // the outer size before full screen
  int fullScreenHeight = 0;
};

// One waiting After call: `call` is compared with the start of the log line without its "backend "
// prefix, and the entry is erased before `action` runs, so it fires once.
struct Trigger {
  std::string call;
  std::function<void()> action;
};

// Everything the headless platform knows; Start replaces it as a whole.
struct State {
  Setup setup;
  std::map<backend::WindowId, WindowState> windows;
  std::map<backend::ViewId, backend::WindowId> views;
  // Not reset when the window or view is destroyed, so every use has to look the id up first.
  backend::WindowId lastWindow = 0;
  backend::ViewId lastView = 0;
  // Windows and views draw from one counter: a first window gets 1 and its view 2. Starting at 1
  // keeps 0 free to mean failure.
  int nextId = 1;
  // Set when WaitForEvents has closed the main window by itself, which it does at most once after
  // each Start.
  bool userClosed = false;
  std::vector<Trigger> triggers;
  std::deque<std::function<void()>> idle;
  std::map<int, unsigned> timers;  // running timers by key, with their interval
  Recorder recorder;               // the core's observer from Start on
};

// Never destroyed: objects released during static destruction are still recorded.
State& S() {
  static platform::NoDestructor<State> state;
  return *state.get();
}

// Logs a backend call, then runs the first trigger waiting for it.
void Record(const std::string& line) {
  S().recorder.Add("backend " + line);
  std::vector<Trigger>& triggers = S().triggers;
  auto found = std::find_if(triggers.begin(), triggers.end(), [&](const Trigger& trigger) {
    return line.compare(0, trigger.call.size(), trigger.call) == 0;
  });
  if (found == triggers.end()) return;
  // The action is moved out and its entry erased before it runs, because it may call After or
  // another backend function, and either can change the vector that `found` points into.
  std::function<void()> action = std::move(found->action);
  triggers.erase(found);
  action();
}

// The most recently made window, or null once that one is destroyed, even if older windows remain.
// The pointer holds only until the window is erased from the map.
WindowState* MainWindow() {
  auto found = S().windows.find(S().lastWindow);
  return found == S().windows.end() ? nullptr : &found->second;
}

void SetOuterSize(WindowState* window, int width, int height) {
  window->outerWidth = width;
  window->outerHeight = height;
}

// The word for a show state in the log; any state without a case of its own reads "normal".
const char* StateName(backend::ShowState state) {
  switch (state) {
    case backend::ShowState::Hidden:
      return "hidden";
    case backend::ShowState::Minimised:
      return "minimised";
    case backend::ShowState::Maximised:
      return "maximised";
    default:
      return "normal";
  }
}

// Applies a show state; true when the client area changed.
bool ApplyShowState(backend::WindowId id, backend::ShowState state) {
  auto found = S().windows.find(id);
  if (found == S().windows.end()) return false;
  WindowState* window = &found->second;
  // Taken before any flag changes, for the comparison at the end. Minimising an 800x600 window
  // takes the client area from 784x561 to an empty one, which counts as a change.
  backend::Rect before = backend::ClientRect(id);
  switch (state) {
    case backend::ShowState::Hidden:
      window->visible = false;
      // Hiding leaves the size and the other flags alone, so there is no change of client area to
      // report.
      return false;
    case backend::ShowState::Minimised:
      window->visible = true;
      window->minimised = true;
      break;
    case backend::ShowState::Maximised:
      window->visible = true;
      window->minimised = false;
      // The outer size is saved only on the way into maximised. Maximising again would otherwise
      // store 1920x1080 as the size to restore.
      if (!window->maximised) {
        window->restoredWidth = window->outerWidth;
        window->restoredHeight = window->outerHeight;
        SetOuterSize(window, kScreenWidth, kScreenHeight);
        window->maximised = true;
      }
      break;
    case backend::ShowState::Normal:
      window->visible = true;
      window->minimised = false;
      if (window->maximised) {
        SetOuterSize(window, window->restoredWidth, window->restoredHeight);
        window->maximised = false;
      }
      break;
  }
  backend::Rect after = backend::ClientRect(id);
  return before.right != after.right || before.bottom != after.bottom;
}

// The path shared by Minimise, Maximise and Restore. The user's act is recorded before it takes
// effect, and the core hears of a resize only if the client area changed: maximising a window
// already maximised leaves just the record line.
void UserChangedMainWindow(backend::ShowState state, const char* what) {
  if (MainWindow() == nullptr) return;
  S().recorder.Add(std::string("user ") + what);
  if (ApplyShowState(S().lastWindow, state)) core::OnWindowResized(S().lastWindow);
}

// The outer size less the frame, at least 0; wide enough that a size near INT_MIN can't wrap.
int InnerSize(int outer, int frame) {
  // An outer width of 800 less a frame of 16 gives 784; an outer width of 10 gives 0, not -6.
  return static_cast<int>(std::max<long long>(0, static_cast<long long>(outer) - frame));
}

// No time passes in the headless platform: the timer due first is the one with the
// shortest interval (the first started among equals).
void ElapseShortestTimer() {
  // Needs at least one running timer, since it reads the first entry without a check;
  // WaitForEvents tests for that.
  auto shortest = S().timers.begin();
  for (auto it = S().timers.begin(); it != S().timers.end(); ++it) {
    // The map runs in key order and the comparison is strict, so with keys 3 and 5 both at 100 ms,
    // key 3 elapses.
    if (it->second < shortest->second) shortest = it;
  }
  // The key is copied because the core may stop the timer from its handler, which erases the
  // entry. A timer not stopped stays in the map and can elapse again.
  int key = shortest->first;
  S().recorder.Add("backend TimerElapsed " + std::to_string(key));
  core::OnTimerElapsed(key);
}

// The newest view still alive: ids only grow, so it is the last key of the map. 0 when there is
// none. This differs from the lastView field, which keeps the id of a destroyed view.
backend::ViewId LastView() { return S().views.empty() ? 0 : S().views.rbegin()->first; }

}  // namespace

void PageNavigationStarts(std::uint64_t navigationId) {
  S().recorder.Add("page navigation " + std::to_string(navigationId) + " starts");
  core::OnNavigationStarting(LastView(), navigationId);
}

void PageNavigationEnds(std::uint64_t navigationId, core::NavigationEnd end) {
  S().recorder.Add("page navigation " + std::to_string(navigationId) + " ends " +
                   std::to_string(static_cast<int>(end)));
  core::OnNavigationCompleted(LastView(), navigationId, end);
}

void PageCallsWindowClose() {
  S().recorder.Add("page window.close()");
  core::OnViewCloseRequested(LastView());
}

void PageFullScreen(bool on) {
  S().recorder.Add(std::string("page full screen ") + (on ? "on" : "off"));
  core::OnFullScreenElementChanged(LastView(), on);
}

void PagePostsWebMessage(const std::wstring& json) {
  // The narrowing to one byte per character is for the log line only; the core gets `json` as it
  // came.
  S().recorder.Add("page posts " + std::string(json.begin(), json.end()));
  core::OnWebMessage(LastView(), L"http://game.test/", json);
}

void Start(const Setup& setup, int logFd) {
  // The reset comes first because it replaces the recorder too; starting the recorder before it
  // would lose the start. The State object itself stays in place, so the pointer given to
  // SetCallObserver remains good across repeated starts.
  S() = State();
  S().setup = setup;
  S().recorder.Start(logFd);
  platform::SetCallObserver(&S().recorder);
}

void Note(const std::string& line) { S().recorder.Add(line); }

void After(const std::string& call, std::function<void()> action) {
  S().triggers.push_back(Trigger{call, std::move(action)});
}

void WhenIdle(std::function<void()> action) { S().idle.push_back(std::move(action)); }

// Drops both minimised and maximised, then reports the resize even if the size is the same as
// before, unlike Minimise, Maximise and Restore.
void Resize(int outerWidth, int outerHeight) {
  WindowState* window = MainWindow();
  if (window == nullptr) return;
  S().recorder.Add("user resize " + std::to_string(outerWidth) + "x" + std::to_string(outerHeight));
  window->minimised = false;
  window->maximised = false;
  SetOuterSize(window, outerWidth, outerHeight);
  core::OnWindowResized(S().lastWindow);
}

void Minimise() { UserChangedMainWindow(backend::ShowState::Minimised, "minimise"); }

// From minimised back to what the window was before, else from maximised to normal.
void Restore() {
  WindowState* window = MainWindow();
  if (window == nullptr) return;
  // With both flags set, asking for Maximised only clears the minimised flag, since the maximised
  // branch skips the size it has already applied. The saved normal size survives for the next
  // Restore.
  bool backToMaximised = window->minimised && window->maximised;
  UserChangedMainWindow(
      backToMaximised ? backend::ShowState::Maximised : backend::ShowState::Normal, "restore");
}

void Maximise() { UserChangedMainWindow(backend::ShowState::Maximised, "maximise"); }

// Only asks the core to close; the window stays in the record until DestroyTopLevel.
void Close() {
  if (MainWindow() == nullptr) return;
  S().recorder.Add("user close");
  core::OnWindowCloseRequested(S().lastWindow);
}

// The position is passed on but not kept: WindowState has no place for it.
void Move(int x, int y) {
  if (MainWindow() == nullptr) return;
  S().recorder.Add("user move " + std::to_string(x) + "," + std::to_string(y));
  core::OnWindowMoved(S().lastWindow, x, y);
}

void Activate() {
  if (MainWindow() == nullptr) return;
  S().recorder.Add("user activate");
  core::OnWindowActivated(S().lastWindow, true);
}

void Deactivate() {
  if (MainWindow() == nullptr) return;
  S().recorder.Add("user activates another window");
  core::OnWindowActivated(S().lastWindow, false);
}

void EndRenderProcess() {
  // Tests the newest view ever made. Once that one is gone nothing happens, even if an older view
  // is still there.
  if (S().views.count(S().lastView) == 0) return;
  S().recorder.Add("render process ends");
  core::OnRenderProcessExited(S().lastView);
}

void PageHangs() {
  if (S().views.count(S().lastView) == 0) return;
  S().recorder.Add("page does not answer");
  core::OnRenderProcessUnresponsive(S().lastView);
}

// Needs no window or view, as the report names neither.
void EndBrowserProcess() {
  S().recorder.Add("browser process ends");
  core::OnBrowserProcessExited();
}

}  // namespace headless

namespace backend {

using headless::Record;
using headless::S;

// Nothing to start ahead or finish: the tests' programs enter through WinMain directly.
void StartEarly() {}
void FinishBeforeExit() {}

// The answer comes from the setup alone and nothing else is changed by it.
bool Init() {
  Record(std::string("Init -> ") + (S().setup.display ? "display" : "no display"));
  return S().setup.display;
}

WindowId CreateTopLevel(const std::wstring& title, int width, int height,
                        const unsigned char* iconPng, std::size_t iconSize) {
  bool fail = S().setup.failWindowCreation;
  // A failed creation returns 0 and uses up no id, so the next window that succeeds gets the
  // number this one would have had.
  WindowId id = fail ? 0 : S().nextId++;
  if (id != 0) {
    headless::WindowState& window = S().windows[id];
    window.outerWidth = std::max(width, 0);
    window.outerHeight = std::max(height, 0);
    S().lastWindow = id;
  }
  // Looks at the letters in bytes 1 to 3 of the PNG signature. The null and length tests come
  // first so that those bytes are there to read.
  std::string png = iconPng != nullptr && iconSize >= 8 && iconPng[1] == 'P' && iconPng[2] == 'N' &&
                            iconPng[3] == 'G'
                        ? "png"
                        : "none";
  // Recorded once the window exists, so an After action waiting for this call can already act on
  // it as the main window, though the caller has not yet received the id.
  Record("CreateTopLevel \"" + headless::LogText(title) + "\" " + std::to_string(width) + "x" +
         std::to_string(height) + " icon=" + png + " -> " + std::to_string(id));
  return id;
}

// Shown normal or maximised, the window becomes the active one, as on Windows.
void ShowTopLevel(WindowId window, ShowState state) {
  // The state is applied before the record, so a trigger sees the window as shown. The core then
  // hears of the resize first and of the activation second.
  bool changed = headless::ApplyShowState(window, state);
  Record("ShowTopLevel " + std::to_string(window) + " " + headless::StateName(state));
  if (changed) core::OnWindowResized(window);
  if (state == ShowState::Normal || state == ShowState::Maximised) {
    core::OnWindowActivated(window, true);
  }
}

void DestroyTopLevel(WindowId window) {
  S().windows.erase(window);
  for (auto it = S().views.begin(); it != S().views.end();) {
    // erase returns the entry after the erased one, which lets the loop go on while views of this
    // window are taken out.
    it = it->second == window ? S().views.erase(it) : std::next(it);
  }
  Record("DestroyTopLevel " + std::to_string(window));
}

// An unknown or minimised window gives the untouched Rect, and minimised wins over full screen.
// Otherwise 800x600 outside gives 784x561 inside: 16 off the width, 8 + 31 = 39 off the height.
// Whether the window is visible plays no part.
Rect ClientRect(WindowId window) {
  Rect rect;
  auto found = S().windows.find(window);
  if (found == S().windows.end() || found->second.minimised) return rect;
  if (found->second.fullScreen) {
    rect.right = headless::kScreenWidth;
    rect.bottom = headless::kScreenHeight;
    return rect;
  }
  rect.right = headless::InnerSize(found->second.outerWidth, 2 * headless::kFrameWidth);
  rect.bottom = headless::InnerSize(found->second.outerHeight,
                                    headless::kFrameWidth + headless::kCaptionHeight);
  return rect;
}

void WaitForEvents() {
  Record("WaitForEvents");
  // Each round makes one thing happen and then looks at the queue again. Scripted actions come
  // first, then timers, then the user's close; an action that queues no message is followed by the
  // next within the same wait. A timer that keeps running holds off the close.
  while (!core::HasQueuedMessage()) {
    if (!S().idle.empty()) {
      std::function<void()> action = std::move(S().idle.front());
      // Taken off the queue before it runs, since the action may add more with WhenIdle.
      S().idle.pop_front();
      action();
    } else if (!S().timers.empty()) {
      headless::ElapseShortestTimer();
    } else if (!S().userClosed && headless::MainWindow() != nullptr) {
      // Set before the close is reported, so that a wait entered from the core's handler does not
      // close the window again.
      S().userClosed = true;
      headless::Close();
    } else {
      std::fprintf(stderr, "headless: nothing left to happen, the program would wait forever\n");
      std::abort();
    }
  }
}

void ShowMessageBox(WindowId, const std::wstring& text, const std::wstring& caption) {
  Record("ShowMessageBox \"" + headless::LogText(text) + "\" \"" + headless::LogText(caption) +
         "\"");
  // Returns at once, as nobody is there to press a button. Without a display the text also goes to
  // stderr.
  if (!S().setup.display) {
    std::cerr << headless::LogText(caption) << ": " << headless::LogText(text) << std::endl;
  }
}

long CreateBrowserEnvironment() {
  long result = S().setup.environmentResult;
  Record("CreateBrowserEnvironment -> " + std::to_string(result));
  return result;
}

ViewId CreateWebView(WindowId parent) {
  // Fails when scripted to, and also for a parent that is not a living window.
  bool fail = S().setup.failWebView || S().windows.count(parent) == 0;
  ViewId id = fail ? 0 : S().nextId++;
  if (id != 0) {
    S().views[id] = parent;
    S().lastView = id;
  }
  Record("CreateWebView " + std::to_string(parent) + " -> " + std::to_string(id));
  return id;
}

// The bounds go into the log and are not kept, so no later call can read them back.
void SetViewBounds(ViewId view, Rect bounds) {
  Record("SetViewBounds " + std::to_string(view) + " " +
         headless::RectText(bounds.left, bounds.top, bounds.right, bounds.bottom));
}

void SetScriptEnabled(ViewId view, bool enabled) {
  Record("SetScriptEnabled " + std::to_string(view) + (enabled ? " on" : " off"));
}

void SetDefaultScriptDialogsEnabled(ViewId view, bool enabled) {
  Record("SetDefaultScriptDialogsEnabled " + std::to_string(view) + (enabled ? " on" : " off"));
}

void SetWebMessageEnabled(ViewId view, bool enabled) {
  Record("SetWebMessageEnabled " + std::to_string(view) + (enabled ? " on" : " off"));
}

void Navigate(ViewId view, const std::wstring& url) {
  Record("Navigate " + std::to_string(view) + " " + headless::LogText(url));
}

void StartTimer(int key, unsigned milliseconds) {
  // Starting a key that already runs replaces its interval and leaves one timer under that key.
  S().timers[key] = milliseconds;
  Record("StartTimer " + std::to_string(key) + " " + std::to_string(milliseconds));
}

void StopTimer(int key) {
  S().timers.erase(key);
  Record("StopTimer " + std::to_string(key));
}

Rect MonitorRect(WindowId) { return {0, 0, headless::kScreenWidth, headless::kScreenHeight}; }

// There is a single screen, so the whole desktop equals the one monitor; the window argument is
// ignored.
Rect VirtualScreenRect() { return MonitorRect(0); }

void SetFullScreen(WindowId window, bool fullScreen) {
  auto found = S().windows.find(window);
  // An unknown window leaves no log line here, so no trigger fires for it either.
  if (found == S().windows.end()) return;
  headless::WindowState* state = &found->second;
  backend::Rect before = ClientRect(window);
  // Entering saves the outer size without changing it; the flag alone makes ClientRect answer
  // 1920x1080. A second "on" must not save again, hence the test of the flag.
  if (fullScreen && !state->fullScreen) {
    state->fullScreenWidth = state->outerWidth;
    state->fullScreenHeight = state->outerHeight;
    state->fullScreen = true;
  } else if (!fullScreen && state->fullScreen) {
    state->fullScreen = false;
    headless::SetOuterSize(state, state->fullScreenWidth, state->fullScreenHeight);
  }
  Record(std::string("SetFullScreen ") + std::to_string(window) + (fullScreen ? " on" : " off"));
  // Looked up afresh because a trigger run by Record may have changed or destroyed the window;
  // `state` must not be used from here on.
  backend::Rect after = ClientRect(window);
  if (before.right != after.right || before.bottom != after.bottom) {
    core::OnWindowResized(window);
  }
}

void AddDocumentScript(ViewId view, const std::wstring& script) {
  // Logs the script's length, not its text, so a changed script shows up in the record only if its
  // length differs.
  Record("AddDocumentScript " + std::to_string(view) + " " + std::to_string(script.size()) +
         " characters");
}

// "A,R,G,B" of the colour.
std::string ColourText(Colour colour) {
  return std::to_string(colour.alpha) + "," + std::to_string(colour.red) + "," +
         std::to_string(colour.green) + "," + std::to_string(colour.blue);
}

void SetViewBackground(ViewId view, Colour colour) {
  Record("SetViewBackground " + std::to_string(view) + " " + ColourText(colour));
}

void SetWindowBackground(WindowId window, Colour colour) {
  Record("SetWindowBackground " + std::to_string(window) + " " + ColourText(colour));
}

void SetWebViewVisible(ViewId view, bool visible) {
  Record("SetWebViewVisible " + std::to_string(view) + (visible ? " on" : " off"));
}

void FocusWebView(ViewId view) { Record("FocusWebView " + std::to_string(view)); }

void Reload(ViewId view) { Record("Reload " + std::to_string(view)); }

std::wstring EngineVersion() {
  bool none = S().setup.noEngine;
  // The version stands in the log line and in the return value, so the two have to be changed
  // together.
  Record(std::string("EngineVersion -> ") + (none ? "none" : "2.44.0"));
  return none ? std::wstring() : L"2.44.0";
}

void DestroyWebView(ViewId view) {
  // The lastView field keeps this id, while LastView() falls back to the newest view left.
  S().views.erase(view);
  Record("DestroyWebView " + std::to_string(view));
}

}  // namespace backend
