// Browser keys of the gtk backend's web views. WebKit first hands every key to the page and
// gives back the ones the page left alone; only those reach the handler here, connected
// after WebKit's own, so a page that prevents a key's default keeps the key. Alt+Left and
// Alt+Right never come back from WebKit, so a script in the page goes through its history
// when nothing prevented them. Seen with WebKitGTK 2.50.6; the script can go once the e2e
// test of Alt+Left/Right passes without it.
#include "platform/gtk/browser_keys.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <iterator>

#include "platform/gtk/error_pages.h"
#include "platform/gtk/inspector.h"
#include "platform/gtk/zoom_ratio.h"

namespace gtk_backend {
namespace {

// Listens first (capture, on the window) and acts once the dispatch is over, when every
// listener of the page has had the key.
constexpr char kHistoryKeysScript[] = R"JS(addEventListener('keydown', function (event) {
  if (!event.isTrusted || !event.altKey || event.ctrlKey || event.shiftKey || event.metaKey) return;
  var step = event.key === 'ArrowLeft' ? -1 : event.key === 'ArrowRight' ? 1 : 0;
  if (step === 0) return;
  setTimeout(function () { if (!event.defaultPrevented) history.go(step); }, 0);
}, true);)JS";

void AddHistoryKeys(WebKitWebView* view) {
  WebKitUserScript* script =
      webkit_user_script_new(kHistoryKeysScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  webkit_user_script_unref(script);
}

constexpr double kZoomSteps[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                 1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

void Zoom(WebKitWebView* view, int direction) {
  double zoom = webkit_web_view_get_zoom_level(view);
  SetZoomLevel(view, direction == 0 ? 1.0 : NextZoomStep(zoom, direction));
}

void Print(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
  g_object_unref(operation);
}

void Perform(WebKitWebView* view, BrowserKey key) {
  switch (key) {
    case BrowserKey::None:
      return;
    case BrowserKey::Reload:
      if (!RetryFailedLoad(view)) webkit_web_view_reload(view);
      return;
    case BrowserKey::ReloadBypassingCache:
      if (!RetryFailedLoad(view)) webkit_web_view_reload_bypass_cache(view);
      return;
    case BrowserKey::ZoomIn:
      return Zoom(view, 1);
    case BrowserKey::ZoomOut:
      return Zoom(view, -1);
    case BrowserKey::ZoomReset:
      return Zoom(view, 0);
    case BrowserKey::Inspector:
      return ShowInspector(view);
    case BrowserKey::Print:
      return Print(view);
  }
}

gboolean OnKeyLeftByPage(GtkWidget* widget, GdkEventKey* event, gpointer) {
  BrowserKey key = BrowserKeyFor(event->keyval, static_cast<GdkModifierType>(event->state));
  if (key == BrowserKey::None) return FALSE;
  Perform(WEBKIT_WEB_VIEW(widget), key);
  return TRUE;
}

// Ctrl+wheel zooms before the page scrolls, as in a browser.
gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, gpointer) {
  guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  if (mods != GDK_CONTROL_MASK) return FALSE;
  int direction = 0;
  if (event->direction == GDK_SCROLL_UP) direction = 1;
  if (event->direction == GDK_SCROLL_DOWN) direction = -1;
  if (event->direction == GDK_SCROLL_SMOOTH && event->delta_y != 0) {
    direction = event->delta_y < 0 ? 1 : -1;
  }
  if (direction != 0) Zoom(WEBKIT_WEB_VIEW(widget), direction);
  return TRUE;
}

}  // namespace

BrowserKey BrowserKeyFor(guint keyval, GdkModifierType state) {
  guint mods = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  bool ctrl = mods == GDK_CONTROL_MASK;
  bool ctrlShift = mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  guint key = gdk_keyval_to_lower(keyval);
  switch (key) {
    case GDK_KEY_F5:
      if (mods == 0) return BrowserKey::Reload;
      return ctrl ? BrowserKey::ReloadBypassingCache : BrowserKey::None;
    case GDK_KEY_r:
      if (ctrl) return BrowserKey::Reload;
      return ctrlShift ? BrowserKey::ReloadBypassingCache : BrowserKey::None;
    // Plus sits on a shifted key on many layouts, so Shift may come with it.
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return ctrl || ctrlShift ? BrowserKey::ZoomIn : BrowserKey::None;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      return ctrl ? BrowserKey::ZoomOut : BrowserKey::None;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      return ctrl ? BrowserKey::ZoomReset : BrowserKey::None;
    case GDK_KEY_F12:
      return mods == 0 ? BrowserKey::Inspector : BrowserKey::None;
    case GDK_KEY_i:
      return ctrlShift ? BrowserKey::Inspector : BrowserKey::None;
    case GDK_KEY_p:
      return ctrl ? BrowserKey::Print : BrowserKey::None;
    default:
      return BrowserKey::None;
  }
}

double NextZoomStep(double zoom, int direction) {
  constexpr double kSame = 0.001;  // levels set by the steps themselves, up to rounding
  if (direction > 0) {
    const double* next = std::find_if(std::begin(kZoomSteps), std::end(kZoomSteps),
                                      [zoom](double step) { return step > zoom + kSame; });
    return next == std::end(kZoomSteps) ? kZoomSteps[std::size(kZoomSteps) - 1] : *next;
  }
  auto below = std::find_if(std::rbegin(kZoomSteps), std::rend(kZoomSteps),
                            [zoom](double step) { return step < zoom - kSame; });
  return below == std::rend(kZoomSteps) ? kZoomSteps[0] : *below;
}

void AddBrowserKeys(WebKitWebView* view) {
  EnableInspector(view);
  AddHistoryKeys(view);
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(OnKeyLeftByPage), nullptr);
  g_signal_connect(view, "scroll-event", G_CALLBACK(OnScroll), nullptr);
}

}  // namespace gtk_backend
