// Closing the window as a browser closes a tab: the page leaves first (its beforeunload may
// keep the player, its pagehide and unload handlers run), and then the window goes.
#ifndef QUELVANE_SHELL_PAGE_CLOSE_H_
#define QUELVANE_SHELL_PAGE_CLOSE_H_

#include "platform/webview2.h"
#include "platform/win32.h"

// Watches the view's navigations and its page's window.close(), which closes hWnd as the
// close button does. Call for each view made (a view made anew starts with no navigation).
void WatchPageClose(HWND hWnd, ICoreWebView2* view);

// On WM_CLOSE: starts the page's leaving and returns true (the window stays until the page
// has left, the player chose to stay, or the page did not answer in time); false when there
// is no page to leave, and the window is to be destroyed at once.
bool LeavePageBeforeClose(HWND hWnd);

// True while a close waits for the page to leave.
bool IsLeavingPage();

// When the page's process is gone: if a close was waiting for the page, destroys hWnd and
// returns true; otherwise false.
bool CloseWithoutPage(HWND hWnd);

// On WM_TIMER: true when the timer was the close's own bound (the window is then
// destroyed), false for any other timer.
bool OnPageCloseTimer(HWND hWnd, WPARAM timerId);

#endif  // QUELVANE_SHELL_PAGE_CLOSE_H_
