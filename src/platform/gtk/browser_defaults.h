// What every web view of the gtk backend does that the shell does not set, as WebView2 does
// by default: popups, downloads, browser keys, permission prompts and error pages.
#ifndef QUELVANE_PLATFORM_GTK_BROWSER_DEFAULTS_H_
#define QUELVANE_PLATFORM_GTK_BROWSER_DEFAULTS_H_

#include <webkit2/webkit2.h>

namespace gtk_backend {

// Once per context: downloads go to the user's download folder and show in a list.
void AddContextDefaults(WebKitWebContext* context);

// Once per view, the main view and every popup alike; each view has a user content manager
// of its own.
void AddViewDefaults(WebKitWebView* view);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_BROWSER_DEFAULTS_H_
