// Full screen as the page asks for it: the main window covers its monitor without frame
// while an element of the page is full screen, and comes back as it was when none is.
#ifndef QUELVANE_SHELL_FULL_SCREEN_H_
#define QUELVANE_SHELL_FULL_SCREEN_H_

#include "platform/webview2.h"
#include "platform/win32.h"

// Makes hWnd follow the view's ContainsFullScreenElement, and gives its pages F11. Call for
// each view made, before its first navigation; a window left full screen by a view gone
// comes back, as the new view's page is not.
void WatchFullScreen(HWND hWnd, ICoreWebView2* view);

#endif  // QUELVANE_SHELL_FULL_SCREEN_H_
