// The inspector's window: WebKit would dock the inspector inside the page, so its view is
// put into a window of ours instead, closed with the inspector or the client window.
#include "platform/gtk/inspector.h"

#include <gtk/gtk.h>

#include <string>

namespace gtk_backend {
namespace {

constexpr char kWindowKey[] = "quelvane-inspector-window";

GtkWidget* WindowOf(WebKitWebInspector* inspector) {
  return GTK_WIDGET(g_object_get_data(G_OBJECT(inspector), kWindowKey));
}

void OnClosed(WebKitWebInspector* inspector, gpointer) {
  GtkWidget* window = WindowOf(inspector);
  g_object_set_data(G_OBJECT(inspector), kWindowKey, nullptr);
  if (window != nullptr) gtk_widget_destroy(window);
}

gboolean OnWindowDelete(GtkWidget*, GdkEvent*, gpointer inspector) {
  webkit_web_inspector_close(WEBKIT_WEB_INSPECTOR(inspector));
  return TRUE;
}

GtkWidget* MakeWindow(WebKitWebInspector* inspector, WebKitWebView* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const char* inspected = webkit_web_view_get_uri(view);
  std::string title = std::string("Web Inspector - ") + (inspected != nullptr ? inspected : "");
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 600);
  gtk_container_add(GTK_CONTAINER(window),
                    GTK_WIDGET(webkit_web_inspector_get_web_view(inspector)));
  g_signal_connect_object(window, "delete-event", G_CALLBACK(OnWindowDelete), inspector,
                          static_cast<GConnectFlags>(0));
  g_object_set_data(G_OBJECT(inspector), kWindowKey, window);
  GtkWidget* client = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(client)) {
    g_signal_connect_object(client, "destroy", G_CALLBACK(gtk_widget_destroy), window,
                            G_CONNECT_SWAPPED);
  }
  return window;
}

// Both the first opening and the inspector's own dock button end here: it stays in a window.
gboolean OnAttach(WebKitWebInspector* inspector, gpointer view) {
  GtkWidget* window = WindowOf(inspector);
  if (window == nullptr) window = MakeWindow(inspector, WEBKIT_WEB_VIEW(view));
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  return TRUE;
}

// Already in a window of ours: nothing to take it out of.
gboolean OnDetach(WebKitWebInspector* inspector, gpointer) {
  return WindowOf(inspector) != nullptr ? TRUE : FALSE;
}

}  // namespace

void EnableInspector(WebKitWebView* view) {
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  g_signal_connect(inspector, "attach", G_CALLBACK(OnAttach), view);  // the view owns it
  g_signal_connect(inspector, "detach", G_CALLBACK(OnDetach), nullptr);
  g_signal_connect(inspector, "closed", G_CALLBACK(OnClosed), nullptr);
}

void ShowInspector(WebKitWebView* view) {
  webkit_web_inspector_show(webkit_web_view_get_inspector(view));
}

}  // namespace gtk_backend
