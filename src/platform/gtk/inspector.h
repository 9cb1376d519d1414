// The web inspector of the gtk backend's views, opened by F12 or Ctrl+Shift+I and from the
// context menu, in a window of its own as WebView2 opens its DevTools.
#ifndef QUELVANE_PLATFORM_GTK_INSPECTOR_H_
#define QUELVANE_PLATFORM_GTK_INSPECTOR_H_

#include <webkit2/webkit2.h>

namespace gtk_backend {

// Lets the view be inspected (also "Inspect Element" in its context menu).
void EnableInspector(WebKitWebView* view);

// Opens the view's inspector in its window, or brings that window to the front.
void ShowInspector(WebKitWebView* view);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_INSPECTOR_H_
