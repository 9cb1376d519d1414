// A view's first page held behind its default background colour: WebKit's view shows only
// the colour it was made with until the page paints, so it is drawn see-through until then.
#ifndef QUELVANE_PLATFORM_GTK_FIRST_PAINT_H_
#define QUELVANE_PLATFORM_GTK_FIRST_PAINT_H_

#include <webkit2/webkit2.h>

namespace gtk_backend {

// Draws the view fully see-through (it still lays out, paints and takes input), so that
// what lies under it shows, until the first page of its top frame reports its first
// contentful paint or its first frame after the load event. Bounds after the load ended
// (1 s) and after the first page was committed (10 s), or the page's process ending, show
// the view in any case. Once shown, it stays shown.
void HideUntilFirstPaint(WebKitWebView* view);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_FIRST_PAINT_H_
