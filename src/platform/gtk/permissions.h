// Permission requests of pages in the gtk backend, as WebView2 answers them by default:
// the player is asked (site and request named, Allow or Block), notifications are refused.
#ifndef QUELVANE_PLATFORM_GTK_PERMISSIONS_H_
#define QUELVANE_PLATFORM_GTK_PERMISSIONS_H_

#include <webkit2/webkit2.h>

#include <string>

namespace gtk_backend {

enum class PermissionAnswer { Ask, Allow, Block };

// How a request is answered without asking (Allow, Block), or Ask; `asks` gets what the
// site asks for, as the words after "wants to" (e.g. "know your location").
PermissionAnswer FixedAnswer(WebKitPermissionRequest* request, std::string* asks);

// Answers the view's permission requests: fixed ones at once, others by a dialog over the
// view's window. The player's answer is kept for that site and request until the client ends.
void AddPermissionPrompts(WebKitWebView* view);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_PERMISSIONS_H_
