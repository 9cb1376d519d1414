// Browser keys of a web view as WebView2 has them by default: reload, zoom, history, the
// inspector and printing, each acted on only when the page did not take the key itself.
#ifndef QUELVANE_PLATFORM_GTK_BROWSER_KEYS_H_
#define QUELVANE_PLATFORM_GTK_BROWSER_KEYS_H_

#include <gdk/gdk.h>
#include <webkit2/webkit2.h>

namespace gtk_backend {

enum class BrowserKey {
  None,
  Reload,
  ReloadBypassingCache,
  ZoomIn,
  ZoomOut,
  ZoomReset,
  Inspector,
  Print
};

// What the key with these modifiers does in a browser; None for a key of the page's own.
BrowserKey BrowserKeyFor(guint keyval, GdkModifierType state);

// The zoom level one step up (direction > 0) or down (direction < 0) from `zoom`, on the
// steps browsers offer (25% to 500%); at either end the end itself.
double NextZoomStep(double zoom, int direction);

// Gives the view the keys above, Ctrl+wheel zoom, the inspector, and Alt+Left and
// Alt+Right through the page's history (a script in the page: WebKit keeps those keys). The zoom
// stays with the view (so with its window) for the view's life.
void AddBrowserKeys(WebKitWebView* view);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_BROWSER_KEYS_H_
