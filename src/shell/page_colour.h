// The page's own background colour shown as soon as the page's style gives one, before the
// page paints: as the view's default background colour and as the window's background.
#ifndef QUELVANE_SHELL_PAGE_COLOUR_H_
#define QUELVANE_SHELL_PAGE_COLOUR_H_

#include "platform/webview2.h"
#include "platform/win32.h"

// From the view's next navigation on, each page of its top frame reports the colour its
// canvas takes (the root's background, else the body's) once its style has an opaque one,
// at the latest when its document is parsed, unless it painted before; that colour becomes the controller's default
// background colour and hWnd's background. Call for each view made, before its first
// navigation.
void WatchPageColour(HWND hWnd, ICoreWebView2* view);

// The colour of a report ("quelvane-page-colour rgb(R, G, B)", as the page's script sends
// it, each part 0 to 255), opaque, in *colour; false for any other text.
bool ParsePageColourReport(LPCWSTR text, COREWEBVIEW2_COLOR* colour);

#endif  // QUELVANE_SHELL_PAGE_COLOUR_H_
