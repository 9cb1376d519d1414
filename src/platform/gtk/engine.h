// The browser engine of the gtk backend, started as early as the layer can: the one web
// context with the user's profile (and with it the network process) and a first web view.
#ifndef QUELVANE_PLATFORM_GTK_ENGINE_H_
#define QUELVANE_PLATFORM_GTK_ENGINE_H_

#include <webkit2/webkit2.h>

namespace gtk_backend {

// The process's one web context, made on the first call: profile folders under the user's
// XDG data and cache folders, cookies kept in them. Returns null when the folders cannot
// be made; a later call tries again. Never destroyed.
WebKitWebContext* StartEngine();

// A new web view of the engine's context with a user content manager of its own, both
// references the caller's; the view made ahead of time is handed out first. Requires
// StartEngine() to have returned a context and the display to be open.
WebKitWebView* NewWebView(WebKitUserContentManager** content);

// Takes over the caller's reference to a view the program let go (its widget destroyed
// already) and keeps it until the process ends: WebKit 2.50 runs a task of its own for a
// view that was full screen once, and crashes when the view was finalized before the loop
// runs that task (as FinishBeforeExit's loop does). Can go once a WebKitGTK past 2.50.6
// passes the full-screen e2e tests with views finalized at once.
void KeepUntilExit(WebKitWebView* view);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_ENGINE_H_
