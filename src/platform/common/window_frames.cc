// Timers and the window's frame: SetTimer/KillTimer with WM_TIMER posted to the window,
// the style word, monitors, and the placements that make a window cover its monitor.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/core.h"
#include "platform/common/no_destructor.h"
#include "platform/common/observer.h"

namespace platform {
namespace {

struct Frame {
  LONG_PTR style = 0;
  bool fullScreen = false;
};

struct FrameState {
  std::map<HWND, Frame> frames;
  std::map<int, std::pair<HWND, UINT_PTR>> timers;  // by the backend's key
  int nextTimerKey = 1;
  std::vector<backend::Rect> monitors;  // a monitor's handle is its index + 1
};

FrameState& Frames() {
  static NoDestructor<FrameState> state;
  return *state.get();
}

void Note(const std::string& line) { Observer().OnCall(line.c_str()); }

std::string RectText(const backend::Rect& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

int TimerKeyOf(HWND hWnd, UINT_PTR id) {
  for (const auto& timer : Frames().timers) {
    if (timer.second.first == hWnd && timer.second.second == id) return timer.first;
  }
  return 0;
}

bool Covers(const RECT& rect, const backend::Rect& monitor) {
  return rect.left == monitor.left && rect.top == monitor.top && rect.right == monitor.right &&
         rect.bottom == monitor.bottom;
}

// As the Windows shell sees it: a window without caption and sizing frame that covers its
// whole monitor is full screen, above every panel.
constexpr LONG_PTR kFrameStyles = WS_CAPTION | WS_THICKFRAME;

void SetFullScreen(HWND hWnd, Frame* frame, bool fullScreen) {
  if (frame->fullScreen == fullScreen) return;
  frame->fullScreen = fullScreen;
  backend::SetFullScreen(BackendWindowOf(hWnd), fullScreen);
}

}  // namespace

void RememberStyle(HWND hWnd, DWORD style) { Frames().frames[hWnd].style = style; }

void ForgetFrameAndTimers(HWND hWnd) {
  FrameState& state = Frames();
  state.frames.erase(hWnd);
  for (auto it = state.timers.begin(); it != state.timers.end();) {
    if (it->second.first == hWnd) {
      backend::StopTimer(it->first);
      it = state.timers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace platform

using platform::Frames;
using platform::Note;

// Only timers of a window, without a timer procedure: WM_TIMER comes through the queue.
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
  Note("SetTimer " + std::to_string(id) + " " + std::to_string(elapse));
  if (platform::BackendWindowOf(hWnd) == 0 || timerProc != nullptr || id == 0) return 0;
  int key = platform::TimerKeyOf(hWnd, id);
  if (key == 0) {
    key = Frames().nextTimerKey++;
    Frames().timers[key] = {hWnd, id};
  }
  backend::StartTimer(key, elapse);
  return id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR id) {
  Note("KillTimer " + std::to_string(id));
  int key = platform::TimerKeyOf(hWnd, id);
  if (key == 0) return FALSE;
  backend::StopTimer(key);
  Frames().timers.erase(key);
  return TRUE;
}

void core::OnTimerElapsed(int key) {
  auto found = Frames().timers.find(key);
  if (found == Frames().timers.end()) return;
  PostMessageW(found->second.first, WM_TIMER, found->second.second, 0);
}

// Only the style word; it takes effect with SetWindowPos and SWP_FRAMECHANGED, as on Windows.
LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int index) {
  auto found = Frames().frames.find(hWnd);
  if (index != GWL_STYLE || found == Frames().frames.end()) return 0;
  return found->second.style;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR value) {
  Note("SetWindowLongPtrW style=" + std::to_string(value));
  auto found = Frames().frames.find(hWnd);
  if (index != GWL_STYLE || found == Frames().frames.end()) return 0;
  LONG_PTR old = found->second.style;
  found->second.style = value;
  return old;
}

// The backend keeps the size and place a window had before full screen and gives them back
// itself; the placement carries the show state, and its rectangle is the client area.
BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* placement) {
  backend::WindowId window = platform::BackendWindowOf(hWnd);
  if (window == 0 || placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT)) {
    return FALSE;
  }
  backend::Rect client = backend::ClientRect(window);
  placement->flags = 0;
  placement->showCmd = SW_SHOWNORMAL;
  placement->ptMinPosition = {-1, -1};
  placement->ptMaxPosition = {-1, -1};
  placement->rcNormalPosition = {client.left, client.top, client.right, client.bottom};
  return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* placement) {
  Note("SetWindowPlacement");
  auto found = Frames().frames.find(hWnd);
  if (found == Frames().frames.end() || placement == nullptr) return FALSE;
  platform::SetFullScreen(hWnd, &found->second, false);
  return TRUE;
}

HMONITOR WINAPI MonitorFromWindow(HWND hWnd, DWORD) {
  backend::WindowId window = platform::BackendWindowOf(hWnd);
  if (window == 0) return nullptr;
  backend::Rect rect = backend::MonitorRect(window);
  std::vector<backend::Rect>& monitors = Frames().monitors;
  std::size_t index = 0;
  while (index < monitors.size() &&
         !platform::Covers({rect.left, rect.top, rect.right, rect.bottom}, monitors[index])) {
    ++index;
  }
  if (index == monitors.size()) monitors.push_back(rect);
  return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1));
}

// The work area is the whole monitor: the layer knows of no panels.
BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  auto index = reinterpret_cast<std::uintptr_t>(monitor);
  const std::vector<backend::Rect>& monitors = Frames().monitors;
  if (info == nullptr || info->cbSize != sizeof(MONITORINFO) || index == 0 ||
      index > monitors.size()) {
    return FALSE;
  }
  const backend::Rect& rect = monitors[index - 1];
  info->rcMonitor = {rect.left, rect.top, rect.right, rect.bottom};
  info->rcWork = info->rcMonitor;
  info->dwFlags = 0;
  return TRUE;
}

// Serves the frame's changes: a window without frame placed over its whole monitor goes
// full screen, and one that has its frame again leaves it. Other moves are not served.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int x, int y, int width, int height, UINT flags) {
  RECT rect = {x, y, x + width, y + height};
  Note("SetWindowPos " + platform::RectText({x, y, x + width, y + height}) +
       " flags=" + std::to_string(flags));
  backend::WindowId window = platform::BackendWindowOf(hWnd);
  auto found = Frames().frames.find(hWnd);
  if (window == 0 || found == Frames().frames.end()) return FALSE;
  platform::Frame* frame = &found->second;
  bool framed = (frame->style & platform::kFrameStyles) != 0;
  bool placed = (flags & (SWP_NOMOVE | SWP_NOSIZE)) == 0;
  if (!framed && placed && platform::Covers(rect, backend::MonitorRect(window))) {
    platform::SetFullScreen(hWnd, frame, true);
  } else if (framed) {
    platform::SetFullScreen(hWnd, frame, false);
  }
  return TRUE;
}
