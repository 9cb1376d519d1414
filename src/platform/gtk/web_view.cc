// Web views of the gtk backend: views of the engine's one context (see engine.h) placed
// in a window's content box, the three settings, focus, visibility, reload, and the end
// of a page's process reported to the core.
#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include "platform/backend.h"
#include "platform/common/no_destructor.h"
#include "platform/gtk/bounds_box.h"
#include "platform/gtk/browser_defaults.h"
#include "platform/gtk/engine.h"
#include "platform/gtk/first_paint.h"
#include "platform/gtk/page_events.h"
#include "platform/gtk/top_levels.h"
#include "platform/gtk/utf8.h"

namespace gtk_backend {
namespace {

constexpr long kFail = static_cast<long>(0x80004005L);  // E_FAIL
constexpr char kMessageHandler[] = "quelvaneWebMessage";

// window.chrome.webview as WebView2 offers it to a page: postMessage sends the message
// (as JSON) to the host, which raises WebMessageReceived; the host posts nothing back, so
// listeners are kept but never called.
constexpr char kWebViewScript[] = R"JS((function () {
  if (window.chrome && window.chrome.webview) return;
  var handler = window.webkit.messageHandlers.quelvaneWebMessage;
  var webview = {
    postMessage: function (message) { handler.postMessage(JSON.stringify(message)); },
    addEventListener: function () {},
    removeEventListener: function () {}
  };
  window.chrome = window.chrome || {};
  Object.defineProperty(window.chrome, 'webview', {value: webview, enumerable: true});
})();)JS";

struct View {
  backend::ViewId id = 0;
  WebKitWebView* webView = nullptr;  // one reference of ours, until DestroyWebView
  WebKitUserContentManager* content = nullptr;
  backend::WindowId parent = 0;
  // Both set from backend::kNewViewSettings as the view is made.
  bool defaultScriptDialogs = false;
  bool webMessages = false;                   // true: the page's handler and script are in place
  WebKitUserScript* webViewScript = nullptr;  // ours while webMessages is true
};

// The live views, and whether the engine's context holds the view defaults (views may be
// made); never destroyed, as the core's tables (docs/platform.md).
struct ViewState {
  std::map<backend::ViewId, View*> views;
  bool environmentReady = false;
};

ViewState& State() {
  static platform::NoDestructor<ViewState> state;
  return *state.get();
}

std::map<backend::ViewId, View*>& Views() { return State().views; }

View* Find(backend::ViewId id) {
  auto found = Views().find(id);
  return found == Views().end() ? nullptr : found->second;
}

// Returning FALSE lets WebKit show its own dialog; TRUE swallows the dialog. beforeunload
// asks through our own dialog, whose answer the layer must know.
gboolean OnScriptDialog(WebKitWebView* webView, WebKitScriptDialog* dialog, gpointer data) {
  if (!static_cast<View*>(data)->defaultScriptDialogs) return TRUE;
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return gtk_backend::AskBeforeUnload(webView, dialog);
  }
  return FALSE;
}

// The page's process ended: WebView2 hosts hear of it as ProcessFailed.
void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  core::OnRenderProcessExited(static_cast<View*>(data)->id);
}

// The page's script already made the message JSON; the core raises it to the program.
void OnWebMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* view = static_cast<View*>(data);
  gchar* json = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  const gchar* uri = webkit_web_view_get_uri(view->webView);
  core::OnWebMessage(view->id, ToUtf16(uri != nullptr ? uri : ""), ToUtf16(json));
  g_free(json);
}

void EnableWebMessages(View* view) {
  g_signal_connect(view->content, "script-message-received::quelvaneWebMessage",
                   G_CALLBACK(OnWebMessage), view);
  webkit_user_content_manager_register_script_message_handler(view->content, kMessageHandler);
  view->webViewScript =
      webkit_user_script_new(kWebViewScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(view->content, view->webViewScript);
}

// Removes only this script: the view's defaults have scripts of their own.
void DisableWebMessages(View* view) {
  webkit_user_content_manager_remove_script(view->content, view->webViewScript);
  webkit_user_script_unref(view->webViewScript);
  view->webViewScript = nullptr;
  webkit_user_content_manager_unregister_script_message_handler(view->content, kMessageHandler);
  g_signal_handlers_disconnect_by_func(view->content, reinterpret_cast<gpointer>(OnWebMessage),
                                       view);
}

}  // namespace
}  // namespace gtk_backend

namespace backend {

using gtk_backend::View;

long CreateBrowserEnvironment() {
  if (gtk_backend::State().environmentReady) return 0;
  WebKitWebContext* context = gtk_backend::StartEngine();
  if (context == nullptr) return gtk_backend::kFail;
  gtk_backend::AddContextDefaults(context);
  gtk_backend::State().environmentReady = true;
  return 0;
}

ViewId CreateWebView(WindowId parent) {
  QuelvaneBoundsBox* box = gtk_backend::ContentBox(parent);
  if (box == nullptr || !gtk_backend::State().environmentReady) return 0;
  static ViewId nextId = 1;
  auto* view = new View();
  view->parent = parent;
  view->webView = gtk_backend::NewWebView(&view->content);
  g_signal_connect(view->webView, "script-dialog", G_CALLBACK(gtk_backend::OnScriptDialog), view);
  g_signal_connect(view->webView, "web-process-terminated",
                   G_CALLBACK(gtk_backend::OnWebProcessTerminated), view);
  gtk_backend::AddViewDefaults(view->webView);
  gtk_backend::WatchFirstPaint(view->webView);
  ViewId id = nextId++;
  view->id = id;
  gtk_backend::WatchPageEvents(view->webView, id);
  gtk_container_add(GTK_CONTAINER(box), GTK_WIDGET(view->webView));
  // As in WebView2, the view does not take the focus by itself: the program moves it there.
  gtk_widget_show(GTK_WIDGET(view->webView));
  gtk_backend::Views()[id] = view;
  SetScriptEnabled(id, kNewViewSettings.script);
  SetDefaultScriptDialogsEnabled(id, kNewViewSettings.defaultScriptDialogs);
  SetWebMessageEnabled(id, kNewViewSettings.webMessages);
  return id;
}

void SetViewBounds(ViewId id, Rect bounds) {
  View* view = gtk_backend::Find(id);
  if (view == nullptr) return;
  QuelvaneBoundsBox* box = gtk_backend::ContentBox(view->parent);
  if (box == nullptr) return;
  quelvane_bounds_box_set_child_bounds(box, bounds.left, bounds.top, bounds.right - bounds.left,
                                       bounds.bottom - bounds.top);
}

void SetScriptEnabled(ViewId id, bool enabled) {
  View* view = gtk_backend::Find(id);
  if (view == nullptr) return;
  webkit_settings_set_enable_javascript(webkit_web_view_get_settings(view->webView), enabled);
}

void SetDefaultScriptDialogsEnabled(ViewId id, bool enabled) {
  View* view = gtk_backend::Find(id);
  if (view != nullptr) view->defaultScriptDialogs = enabled;
}

void SetWebMessageEnabled(ViewId id, bool enabled) {
  View* view = gtk_backend::Find(id);
  if (view == nullptr || view->webMessages == enabled) return;
  view->webMessages = enabled;
  if (enabled) {
    gtk_backend::EnableWebMessages(view);
  } else {
    gtk_backend::DisableWebMessages(view);
  }
}

void Navigate(ViewId id, const std::wstring& url) {
  View* view = gtk_backend::Find(id);
  if (view == nullptr) return;
  gtk_backend::NoteHostNavigation(view->webView);
  webkit_web_view_load_uri(view->webView, gtk_backend::ToUtf8(url).c_str());
}

void AddDocumentScript(ViewId id, const std::wstring& script) {
  View* view = gtk_backend::Find(id);
  if (view == nullptr) return;
  WebKitUserScript* added = webkit_user_script_new(
      gtk_backend::ToUtf8(script).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(view->content, added);
  webkit_user_script_unref(added);
}

// The box draws the colour under the view; WebKit draws it under the page's own content,
// but shows what it was made with until the page paints, so until then the box shows.
void SetViewBackground(ViewId id, Colour colour) {
  View* view = gtk_backend::Find(id);
  if (view == nullptr) return;
  gtk_backend::SeeThroughUntilFirstPaint(view->webView);
  GdkRGBA rgba = {colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                  colour.alpha / 255.0};
  webkit_web_view_set_background_color(view->webView, &rgba);
  QuelvaneBoundsBox* box = gtk_backend::ContentBox(view->parent);
  if (box != nullptr) quelvane_bounds_box_set_child_background(box, &rgba);
}

void SetWebViewVisible(ViewId id, bool visible) {
  View* view = gtk_backend::Find(id);
  if (view != nullptr) gtk_widget_set_visible(GTK_WIDGET(view->webView), visible);
}

// Moves the focus inside our window only; the window's activation stays the user's.
void FocusWebView(ViewId id) {
  View* view = gtk_backend::Find(id);
  if (view != nullptr) gtk_widget_grab_focus(GTK_WIDGET(view->webView));
}

void Reload(ViewId id) {
  View* view = gtk_backend::Find(id);
  if (view != nullptr) webkit_web_view_reload(view->webView);
}

std::wstring EngineVersion() {
  std::string version = std::to_string(webkit_get_major_version()) + "." +
                        std::to_string(webkit_get_minor_version()) + "." +
                        std::to_string(webkit_get_micro_version());
  return std::wstring(version.begin(), version.end());
}

void DestroyWebView(ViewId id) {
  View* view = gtk_backend::Find(id);
  if (view == nullptr) return;
  gtk_backend::Views().erase(id);
  g_signal_handlers_disconnect_by_data(view->webView, view);
  gtk_backend::StopPageEvents(view->webView);
  g_signal_handlers_disconnect_by_data(view->content, view);
  // Still in its window unless the window went first, which already destroyed the widget.
  if (gtk_widget_get_parent(GTK_WIDGET(view->webView)) != nullptr) {
    gtk_widget_destroy(GTK_WIDGET(view->webView));
  }
  gtk_backend::KeepUntilExit(view->webView);
  g_object_unref(view->content);
  if (view->webViewScript != nullptr) webkit_user_script_unref(view->webViewScript);
  delete view;
}

}  // namespace backend
