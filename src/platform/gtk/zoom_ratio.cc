// devicePixelRatio under the view's zoom: a document-start script in every frame holds the
// zoom; a change reaches the frames already loaded by a message handed down frame by frame.
#include "platform/gtk/zoom_ratio.h"

#include <string>

namespace gtk_backend {
namespace {

constexpr char kScriptKey[] = "quelvane-zoom-ratio-script";  // on the view: its current script
constexpr char kToldKey[] = "quelvane-zoom-told";  // on the view: the zoom its frames have
constexpr char kWorld[] = "quelvane-zoom";         // the update runs apart from the page's globals

// The screen's ratio stays WebKit's own getter; the zoom is the argument appended below. A
// page may still assign devicePixelRatio, as the attribute allows. The message comes from
// the host (through this window) or from the parent frame's copy of this script; the page
// never sees it.
constexpr char kRatioScript[] = R"JS((function (zoom) {
  var key = 'quelvaneZoom';
  var own = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio') ||
            Object.getOwnPropertyDescriptor(Window.prototype, 'devicePixelRatio');
  if (!own || !own.get) return;
  var screenRatio = own.get;
  Object.defineProperty(window, 'devicePixelRatio', {
    configurable: true,
    enumerable: true,
    get: function () { return screenRatio.call(window) * zoom; },
    set: function (value) {
      Object.defineProperty(window, 'devicePixelRatio',
                            {value: value, writable: true, configurable: true, enumerable: true});
    }
  });
  window.addEventListener('message', function (event) {
    var data = event.data;
    if (event.source !== window && event.source !== window.parent) return;
    if (!data || typeof data[key] !== 'number') return;
    event.stopImmediatePropagation();
    zoom = data[key];
    for (var i = 0; i < window.frames.length; i++) window.frames[i].postMessage(data, '*');
  }, true);
}))JS";

// A number as JavaScript reads it, whatever the locale.
std::string JsNumber(double value) {
  char text[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_dtostr(text, sizeof(text), value);
}

// Frames made from now on start with `zoom`.
void InjectForLaterFrames(WebKitWebView* view, double zoom) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  auto* old = static_cast<WebKitUserScript*>(g_object_get_data(G_OBJECT(view), kScriptKey));
  if (old != nullptr) webkit_user_content_manager_remove_script(content, old);
  std::string source = std::string(kRatioScript) + "(" + JsNumber(zoom) + ");";
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  g_object_set_data_full(G_OBJECT(view), kScriptKey, script,
                         reinterpret_cast<GDestroyNotify>(webkit_user_script_unref));
}

// The script that hands `zoom` to the frames of the page on show.
std::string UpdateScript(double zoom) {
  return "postMessage({quelvaneZoom: " + JsNumber(zoom) + "}, '*');";
}

bool AlreadyTold(WebKitWebView* view, double zoom) {
  auto* told = static_cast<double*>(g_object_get_data(G_OBJECT(view), kToldKey));
  return told != nullptr && *told == zoom;
}

void RememberTold(WebKitWebView* view, double zoom) {
  g_object_set_data_full(G_OBJECT(view), kToldKey, g_memdup2(&zoom, sizeof zoom), g_free);
}

struct PendingZoom {
  WebKitWebView* view;  // a reference of its own until the zoom is set
  double level;
};

void ZoomOnceTold(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingZoom*>(data);
  GError* error = nullptr;  // no page to tell: the zoom is set all the same
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(pending->view, result, &error);
  if (value != nullptr) g_object_unref(value);
  g_clear_error(&error);
  webkit_web_view_set_zoom_level(pending->view, pending->level);
  g_object_unref(pending->view);
  delete pending;
}

// A zoom set some other way: the frames learn of it after the fact.
void OnZoomChanged(WebKitWebView* view, GParamSpec*, gpointer) {
  double zoom = webkit_web_view_get_zoom_level(view);
  if (AlreadyTold(view, zoom)) return;
  InjectForLaterFrames(view, zoom);
  RememberTold(view, zoom);
  webkit_web_view_evaluate_javascript(view, UpdateScript(zoom).c_str(), -1, kWorld, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace

void AddZoomRatio(WebKitWebView* view) {
  InjectForLaterFrames(view, webkit_web_view_get_zoom_level(view));
  RememberTold(view, webkit_web_view_get_zoom_level(view));
  g_signal_connect(view, "notify::zoom-level", G_CALLBACK(OnZoomChanged), nullptr);
}

// The update is queued in the page before the zoom's own resize: a page that reads the ratio
// in its resize handler reads the new one, as in a browser.
void SetZoomLevel(WebKitWebView* view, double level) {
  InjectForLaterFrames(view, level);
  RememberTold(view, level);
  auto* pending = new PendingZoom{WEBKIT_WEB_VIEW(g_object_ref(view)), level};
  webkit_web_view_evaluate_javascript(view, UpdateScript(level).c_str(), -1, kWorld, nullptr,
                                      nullptr, ZoomOnceTold, pending);
}

}  // namespace gtk_backend
