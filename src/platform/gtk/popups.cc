// Popups of the gtk backend: a window of GTK's own for each new-window request, made with
// the request and shown once WebKit knows its features. The core never sees these windows.
#include "platform/gtk/popups.h"

#include <gtk/gtk.h>

#include "platform/gtk/browser_defaults.h"

namespace gtk_backend {
namespace {

// On each popup window: the client window it belongs to, which closes it.
constexpr char kClientWindowKey[] = "quelvane-client-window";

GtkWindow* ClientWindowOf(GtkWindow* top) {
  gpointer client = g_object_get_data(G_OBJECT(top), kClientWindowKey);
  return client != nullptr ? GTK_WINDOW(client) : top;
}

void OnReadyToShow(WebKitWebView* view, gpointer data) {
  GtkWindow* window = GTK_WINDOW(data);
  GdkRectangle features = {0, 0, 0, 0};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &features);
  int width = 0, height = 0;
  gtk_window_get_default_size(window, &width, &height);
  // window.open's width and height are the page's size, which is the window's content here.
  gtk_window_set_default_size(window, features.width > 0 ? features.width : width,
                              features.height > 0 ? features.height : height);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

void OnTitleChanged(WebKitWebView* view, GParamSpec*, gpointer window) {
  const gchar* title = webkit_web_view_get_title(view);
  if (title != nullptr && title[0] != '\0') gtk_window_set_title(GTK_WINDOW(window), title);
}

// A window for the popup, hidden until ready-to-show, the size of its opener's to start.
GtkWidget* MakePopupWindow(GtkWindow* opener, const char* address) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* client = ClientWindowOf(opener);
  g_object_set_data(G_OBJECT(window), kClientWindowKey, client);
  g_signal_connect_object(client, "destroy", G_CALLBACK(gtk_widget_destroy), window,
                          G_CONNECT_SWAPPED);
  gtk_window_set_title(GTK_WINDOW(window), address != nullptr ? address : "");
  GdkPixbuf* icon = gtk_window_get_icon(opener);
  if (icon != nullptr) gtk_window_set_icon(GTK_WINDOW(window), icon);
  int width = 0, height = 0;
  gtk_window_get_size(opener, &width, &height);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  return window;
}

// Related to the opener as webkit_web_view_new_with_related_view makes it, but with a user
// content manager of its own, as the zoom's script is per view. So none of the main view's
// scripts reach it: a popup has no window.chrome.webview.
GtkWidget* MakeRelatedView(WebKitWebView* opener) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* view = GTK_WIDGET(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
      webkit_web_view_get_settings(opener), "website-policies",
      webkit_web_view_get_website_policies(opener), "user-content-manager", content, nullptr));
  g_object_unref(content);
  return view;
}

GtkWidget* OnCreate(WebKitWebView* opener, WebKitNavigationAction* action, gpointer) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(opener));
  if (!GTK_IS_WINDOW(top)) return nullptr;
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  GtkWidget* window = MakePopupWindow(GTK_WINDOW(top), address);
  GtkWidget* view = MakeRelatedView(opener);
  gtk_container_add(GTK_CONTAINER(window), view);
  AddViewDefaults(WEBKIT_WEB_VIEW(view));
  g_signal_connect_object(view, "ready-to-show", G_CALLBACK(OnReadyToShow), window,
                          static_cast<GConnectFlags>(0));
  g_signal_connect_object(view, "notify::title", G_CALLBACK(OnTitleChanged), window,
                          static_cast<GConnectFlags>(0));
  g_signal_connect_object(view, "close", G_CALLBACK(gtk_widget_destroy), window, G_CONNECT_SWAPPED);
  return view;
}

}  // namespace

void AddPopups(WebKitWebView* view) {
  g_signal_connect(view, "create", G_CALLBACK(OnCreate), nullptr);
}

}  // namespace gtk_backend
