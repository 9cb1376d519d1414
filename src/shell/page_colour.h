// The page's own background colour shown as soon as the page's style gives one, before the
// page paints: as the view's default background colour and as the window's background.
#ifndef QUELVANE_SHELL_PAGE_COLOUR_H_
#define QUELVANE_SHELL_PAGE_COLOUR_H_

#include "platform/webview2.h"
#include "platform/win32.h"

// From the view's next navigation on, each new document of its top frame first reports that
// it has no colour yet, which puts the view's default background colour and hWnd's class
// background back to what they were before any page's colour (only if a page's colour is in
// force); then, once its style gives its canvas (the root's background, else the body's) an
// opaque colour, at the latest when it is parsed, and unless it painted before, it reports
// that colour, which becomes the controller's default background colour and hWnd's
// background. A page restored from the back-forward cache reports again what it has. Call
// for each view made, before its first navigation; the new view starts at the default.
void WatchPageColour(HWND hWnd, ICoreWebView2* view);

// What a text the page posts asks of the host.
enum class PageColourReport {
  kNotAReport,  // any other text
  kColour,      // "quelvane-page-colour rgb(R, G, B)", each part 0 to 255: that colour
  kNoColour,    // "quelvane-page-colour none": a new page, no colour known yet
};

// What `text` asks, as the page's script sends it; for kColour the colour, opaque, in
// *colour, which is left alone otherwise.
PageColourReport ParsePageColourReport(LPCWSTR text, COREWEBVIEW2_COLOR* colour);

#endif  // QUELVANE_SHELL_PAGE_COLOUR_H_
