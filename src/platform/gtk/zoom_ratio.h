// devicePixelRatio under the view's zoom, as in WebView2: Chromium's zoom scales the ratio,
// WebKit's page zoom leaves it at the screen's scale, so every frame gets it from a script.
// Seen with WebKitGTK 2.50.6; can go once WebKit's zoom scales devicePixelRatio itself.
#ifndef QUELVANE_PLATFORM_GTK_ZOOM_RATIO_H_
#define QUELVANE_PLATFORM_GTK_ZOOM_RATIO_H_

#include <webkit2/webkit2.h>

namespace gtk_backend {

// From now on every frame of the view's pages reads window.devicePixelRatio as the screen's
// scale times the view's zoom level, from its first script on, and again after each zoom
// change. The view must have a user content manager of its own: the ratio is per view.
void AddZoomRatio(WebKitWebView* view);

// Zooms the view to `level` once its frames have been handed the new ratio, so that the
// resize the zoom brings already reads it. Returns at once; the zoom follows shortly.
void SetZoomLevel(WebKitWebView* view, double level);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_ZOOM_RATIO_H_
