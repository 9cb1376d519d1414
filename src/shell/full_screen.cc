// Full screen through the window itself, as WebView2 leaves it to the host: without caption
// and frame, over the whole monitor (which the system then keeps above the taskbar), and
// back to the style and placement it had before.
#include "shell/full_screen.h"

#include "shell/browser_host.h"
#include "shell/document_scripts.h"
#include "shell/web_event.h"

namespace {

// F11 as in browsers, when the page did not take the key: the whole page goes full screen
// (the key is the player's gesture that full screen asks for), and F11 again leaves it.
constexpr wchar_t kFullScreenKeyScript[] =
    LR"JS(addEventListener('keydown', function (event) {
  if (window !== window.top || !event.isTrusted || event.key !== 'F11' || event.altKey ||
      event.ctrlKey || event.shiftKey || event.metaKey) return;
  setTimeout(function () {
    if (event.defaultPrevented) return;
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen();
  }, 0);
}, true);)JS";

struct Restore {
  bool fullScreen = false;
  LONG_PTR style = 0;
  WINDOWPLACEMENT placement = {};
};

// File-local: the one main window's state before full screen, used only on the UI
// thread; plain values, so no holder is needed.
Restore restore;

void EnterFullScreen(HWND hWnd) {
  if (restore.fullScreen) return;
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  restore.placement.length = sizeof(WINDOWPLACEMENT);
  if (!GetWindowPlacement(hWnd, &restore.placement) ||
      !GetMonitorInfoW(MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return;
  }
  restore.fullScreen = true;
  restore.style = GetWindowLongPtrW(hWnd, GWL_STYLE);
  SetWindowLongPtrW(hWnd, GWL_STYLE, restore.style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
  const RECT& area = monitor.rcMonitor;
  SetWindowPos(hWnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

void LeaveFullScreen(HWND hWnd) {
  if (!restore.fullScreen) return;
  restore.fullScreen = false;
  SetWindowLongPtrW(hWnd, GWL_STYLE, restore.style);
  SetWindowPlacement(hWnd, &restore.placement);
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

void OnFullScreenElementChanged(HWND hWnd, IUnknown*) {
  BOOL contains = FALSE;
  browserView->get_ContainsFullScreenElement(&contains);
  if (contains) {
    EnterFullScreen(hWnd);
  } else {
    LeaveFullScreen(hWnd);
  }
}

}  // namespace

void WatchFullScreen(HWND hWnd, ICoreWebView2* view) {
  LeaveFullScreen(hWnd);
  AddDocumentScript(view, kFullScreenKeyScript);
  SubscribeWebEvent(view, &ICoreWebView2::add_ContainsFullScreenElementChanged,
                    IID_ICoreWebView2ContainsFullScreenElementChangedEventHandler, hWnd,
                    OnFullScreenElementChanged);
}
