// A view's first page held behind its default background colour: once asked, the view is
// drawn see-through until a script in a world of its own says the page painted, or a
// bound ends.
#include "platform/gtk/first_paint.h"

#include <gtk/gtk.h>

namespace gtk_backend {
namespace {

constexpr char kHandler[] = "quelvaneFirstPaint";
constexpr char kWorld[] = "quelvane-first-paint";  // the page can neither see nor fake it
constexpr char kScriptKey[] = "quelvane-first-paint-script";  // set while the view is held
// After the load ended, a page that reported nothing (no script, lost message) is shown;
// so is one that paints only what is not content while its load never ends.
constexpr guint kBoundAfterLoadMs = 1000;
constexpr guint kBoundAfterCommitMs = 10000;

// The paint entry comes after the frame that put the content on screen has gone to the
// host. A page that never paints content (only a colour) has painted once a frame passed
// after its load event: two animation frames.
constexpr char kPaintScript[] = R"JS((function () {
  var handler = window.webkit.messageHandlers.quelvaneFirstPaint;
  var told = false;
  function tell() {
    if (told) return;
    told = true;
    handler.postMessage('');
  }
  try {
    new PerformanceObserver(tell).observe({type: 'paint', buffered: true});
  } catch (e) {}
  addEventListener('load', function () {
    requestAnimationFrame(function () { requestAnimationFrame(tell); });
  });
})();)JS";

bool Painted(WebKitWebView* view) {
  return g_object_get_data(G_OBJECT(view), kScriptKey) == nullptr;
}

void OnPainted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data);
void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer);
void OnProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer);

// Shows the view and takes the script and the handlers away: later pages are not held.
void Show(WebKitWebView* view) {
  if (Painted(view)) return;
  gtk_widget_set_opacity(GTK_WIDGET(view), 1.0);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  auto* script = static_cast<WebKitUserScript*>(g_object_get_data(G_OBJECT(view), kScriptKey));
  webkit_user_content_manager_remove_script(content, script);
  g_object_set_data(G_OBJECT(view), kScriptKey, nullptr);
  webkit_user_content_manager_unregister_script_message_handler_in_world(content, kHandler, kWorld);
  g_signal_handlers_disconnect_by_func(content, reinterpret_cast<gpointer>(OnPainted), view);
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(OnLoadChanged), nullptr);
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(OnProcessEnded), nullptr);
}

void OnPainted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  Show(static_cast<WebKitWebView*>(data));
}

gboolean OnBound(gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  Show(view);
  g_object_unref(view);
  return G_SOURCE_REMOVE;
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (Painted(view)) return;
  guint bound = event == WEBKIT_LOAD_COMMITTED  ? kBoundAfterCommitMs
                : event == WEBKIT_LOAD_FINISHED ? kBoundAfterLoadMs
                                                : 0;
  if (bound != 0) g_timeout_add(bound, OnBound, g_object_ref(view));
}

void OnProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
  Show(view);
}

}  // namespace

void WatchFirstPaint(WebKitWebView* view) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect_object(content, "script-message-received::quelvaneFirstPaint",
                          G_CALLBACK(OnPainted), view, G_CONNECT_DEFAULT);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kHandler, kWorld);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kPaintScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  g_object_set_data_full(G_OBJECT(view), kScriptKey, script,
                         reinterpret_cast<GDestroyNotify>(webkit_user_script_unref));
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnProcessEnded), nullptr);
}

void SeeThroughUntilFirstPaint(WebKitWebView* view) {
  if (!Painted(view)) gtk_widget_set_opacity(GTK_WIDGET(view), 0.0);
}

}  // namespace gtk_backend
