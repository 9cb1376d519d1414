// What a page of the client's view tells the program, in WebView2's terms: its navigations
// starting and ending, window.close(), full screen, and the player's answer to beforeunload.
#ifndef QUELVANE_PLATFORM_GTK_PAGE_EVENTS_H_
#define QUELVANE_PLATFORM_GTK_PAGE_EVENTS_H_

#include <webkit2/webkit2.h>

#include "platform/backend.h"

namespace gtk_backend {

// Reports the view's events to the core as those of `id`, for the view's life.
void WatchPageEvents(WebKitWebView* view, backend::ViewId id);

// No more reports of the view (it is being destroyed).
void StopPageEvents(WebKitWebView* view);

// The program asked the view to navigate: if the page's beforeunload keeps the player,
// that navigation is reported as cancelled.
void NoteHostNavigation(WebKitWebView* view);

// Asks the player whether to leave the page, as browsers do, without holding the loop;
// the answer goes back to WebKit. Returns TRUE: the dialog is handled here.
gboolean AskBeforeUnload(WebKitWebView* view, WebKitScriptDialog* dialog);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_PAGE_EVENTS_H_
