// Popup windows of the gtk backend: a new-window request of a page (window.open, a
// target=_blank link, a form with a target) opens a window of its own, as in WebView2.
#ifndef QUELVANE_PLATFORM_GTK_POPUPS_H_
#define QUELVANE_PLATFORM_GTK_POPUPS_H_

#include <webkit2/webkit2.h>

namespace gtk_backend {

// Lets the view's pages open popups. A popup's view is related to its opener's (one
// session, window.opener, postMessage both ways), has the same defaults, is sized from the
// request's features, titled with its page's title and closed by window.close(). Popups
// close with the client window they came from, however deep they were opened.
void AddPopups(WebKitWebView* view);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_POPUPS_H_
