// Closing the window as a browser closes a tab. The view navigates to about:blank: the
// page's beforeunload runs first (and may ask the player), then NavigationStarting says
// the page let go, its pagehide, visibilitychange and unload handlers run, and the
// window is destroyed once that navigation completes. A page that never answers does not
// hold the close: a bound per step destroys the window anyway.
#include "shell/page_close.h"

#include "shell/browser_host.h"
#include "shell/web_event.h"

namespace {

constexpr UINT_PTR kLeaveTimer = 0x51C1;
constexpr UINT kLeaveBoundMs = 5000;
constexpr wchar_t kBlankPage[] = L"about:blank";

struct Navigations {
  bool inFlight = false;  // a navigation has started and not completed yet
  UINT64 inFlightId = 0;
  bool leaving = false;      // the close asked the page to leave
  bool interrupted = false;  // the load in flight at the close, which the close cancels
  UINT64 interruptedId = 0;
  bool letGo = false;  // the page let the leaving navigation start
  UINT64 leaveId = 0;
};

// File-local: the one main window's close in progress, used only on the UI thread; plain
// values, so no holder is needed.
Navigations navigations;

void StopLeaving(HWND hWnd) {
  navigations.leaving = false;
  navigations.interrupted = false;
  navigations.letGo = false;
  KillTimer(hWnd, kLeaveTimer);
}

void OnNavigationStarting(HWND hWnd, ICoreWebView2NavigationStartingEventArgs* args) {
  UINT64 id = 0;
  args->get_NavigationId(&id);
  if (navigations.leaving && !navigations.letGo) {
    // Past beforeunload: the unload handlers get a bound of their own.
    navigations.letGo = true;
    navigations.leaveId = id;
    SetTimer(hWnd, kLeaveTimer, kLeaveBoundMs, nullptr);
    return;
  }
  navigations.inFlight = true;
  navigations.inFlightId = id;
}

void OnNavigationCompleted(HWND hWnd, ICoreWebView2NavigationCompletedEventArgs* args) {
  UINT64 id = 0;
  BOOL success = FALSE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  args->get_NavigationId(&id);
  args->get_IsSuccess(&success);
  args->get_WebErrorStatus(&status);
  if (navigations.inFlight && id == navigations.inFlightId) navigations.inFlight = false;
  if (!navigations.leaving) return;
  if (navigations.letGo) {
    if (id == navigations.leaveId) DestroyWindow(hWnd);
    return;
  }
  if (navigations.interrupted && id == navigations.interruptedId) {
    navigations.interrupted = false;
    return;
  }
  // The leaving navigation ended before it started: the player chose to stay.
  if (!success && status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) StopLeaving(hWnd);
}

void OnWindowCloseRequested(HWND hWnd, IUnknown*) { PostMessageW(hWnd, WM_CLOSE, 0, 0); }

}  // namespace

void WatchPageClose(HWND hWnd, ICoreWebView2* view) {
  navigations = Navigations();
  SubscribeWebEvent(view, &ICoreWebView2::add_NavigationStarting,
                    IID_ICoreWebView2NavigationStartingEventHandler, hWnd, OnNavigationStarting);
  SubscribeWebEvent(view, &ICoreWebView2::add_NavigationCompleted,
                    IID_ICoreWebView2NavigationCompletedEventHandler, hWnd, OnNavigationCompleted);
  SubscribeWebEvent(view, &ICoreWebView2::add_WindowCloseRequested,
                    IID_ICoreWebView2WindowCloseRequestedEventHandler, hWnd,
                    OnWindowCloseRequested);
}

// A second close while the page is leaving waits for the same answer.
bool LeavePageBeforeClose(HWND hWnd) {
  if (!browserView) return false;
  if (navigations.leaving) return true;
  navigations.leaving = true;
  navigations.interrupted = navigations.inFlight;
  navigations.interruptedId = navigations.inFlightId;
  SetTimer(hWnd, kLeaveTimer, kLeaveBoundMs, nullptr);
  browserView->Navigate(kBlankPage);
  return true;
}

bool IsLeavingPage() { return navigations.leaving; }

bool CloseWithoutPage(HWND hWnd) {
  if (!navigations.leaving) return false;
  StopLeaving(hWnd);
  DestroyWindow(hWnd);
  return true;
}

bool OnPageCloseTimer(HWND hWnd, WPARAM timerId) {
  if (timerId != kLeaveTimer) return false;
  KillTimer(hWnd, kLeaveTimer);
  if (navigations.leaving) DestroyWindow(hWnd);
  return true;
}
