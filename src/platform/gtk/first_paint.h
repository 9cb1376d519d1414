// A view's first page held behind its default background colour: WebKit's view shows only
// the colour it was made with until the page paints, so it is drawn see-through until then
// once the colour changed.
#ifndef QUELVANE_PLATFORM_GTK_FIRST_PAINT_H_
#define QUELVANE_PLATFORM_GTK_FIRST_PAINT_H_

#include <webkit2/webkit2.h>

namespace gtk_backend {

// Follows the view's first page until it paints: the first page of its top frame reports
// its first contentful paint or its first frame after the load event; bounds after the
// load ended (1 s) and after the first page was committed (10 s), or the page's process
// ending, count as painted too. Call once, as the view is made.
void WatchFirstPaint(WebKitWebView* view);

// Until the first page painted (see WatchFirstPaint), draws the view fully see-through: it
// still lays out, paints and takes input, and what lies under it shows. Does nothing once
// the page painted; later pages are never held.
void SeeThroughUntilFirstPaint(WebKitWebView* view);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_FIRST_PAINT_H_
