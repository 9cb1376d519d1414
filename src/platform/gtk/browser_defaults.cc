// The default behaviours of the gtk backend's views, each from its own file.
#include "platform/gtk/browser_defaults.h"

#include "platform/gtk/browser_keys.h"
#include "platform/gtk/downloads.h"
#include "platform/gtk/error_pages.h"
#include "platform/gtk/permissions.h"
#include "platform/gtk/popups.h"
#include "platform/gtk/zoom_ratio.h"

namespace gtk_backend {

void AddContextDefaults(WebKitWebContext* context) { AddDownloads(context); }

void AddViewDefaults(WebKitWebView* view) {
  // A page left runs its unload handlers, as in WebView2, where a page that has one is
  // never kept in the back/forward cache; WebKit's cache would keep it and skip them.
  // WebKit's cache by design (WebKitGTK 2.50.6): stays while the client closes through
  // about:blank.
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // Drawn without compositing: WebKit's compositor held the first paint some 400 ms past
  // the load event (its GL start-up) and took 75 MB more. WebGL still works, drawn without it.
  // Seen with WebKitGTK 2.50.6; can go once the first-paint benchmark (docs/benchmarks.md)
  // shows no gap with compositing on.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  AddPopups(view);
  AddBrowserKeys(view);
  AddZoomRatio(view);
  AddPermissionPrompts(view);
  AddErrorPages(view);
}

}  // namespace gtk_backend
