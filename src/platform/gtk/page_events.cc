// A page's events for the core: load-changed and load-failed as NavigationStarting and
// NavigationCompleted (WebKit starts a load only once the page's beforeunload let it go, as
// WebView2 raises NavigationStarting), the view's close signal for window.close(), and
// WebKit's full screen of the window, which it makes itself, as the page's full screen.
#include "platform/gtk/page_events.h"

#include <gtk/gtk.h>

#include <cstdint>

namespace gtk_backend {
namespace {

constexpr char kPageKey[] = "quelvane-page-events";

struct Page {
  backend::ViewId id = 0;
  std::uint64_t nextNavigation = 1;
  std::uint64_t current = 0;  // the navigation under way, 0 for none
  core::NavigationEnd end = core::NavigationEnd::Succeeded;
  bool hostNavigationPending = false;  // asked for, not started yet
};

Page* PageOf(WebKitWebView* view) {
  return static_cast<Page*>(g_object_get_data(G_OBJECT(view), kPageKey));
}

core::NavigationEnd EndOf(GError* error) {
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return core::NavigationEnd::Cancelled;
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
        return core::NavigationEnd::CannotConnect;
      case G_IO_ERROR_HOST_NOT_FOUND:
        return core::NavigationEnd::HostNotFound;
      case G_IO_ERROR_TIMED_OUT:
        return core::NavigationEnd::TimedOut;
      default:
        break;
    }
  }
  return core::NavigationEnd::Failed;
}

void Complete(Page* page) {
  if (page->current == 0) return;
  core::OnNavigationCompleted(page->id, page->current, page->end);
  page->current = 0;
  page->end = core::NavigationEnd::Succeeded;
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* page = static_cast<Page*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    Complete(page);  // a load that another replaced
    page->hostNavigationPending = false;
    page->current = page->nextNavigation++;
    core::OnNavigationStarting(page->id, page->current);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    Complete(page);
  }
}

// WebKit ends every failed load with load-changed FINISHED, which completes it.
gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  auto* page = static_cast<Page*>(data);
  if (page->current != 0) page->end = EndOf(error);
  return FALSE;
}

void OnClose(WebKitWebView*, gpointer data) {
  core::OnViewCloseRequested(static_cast<Page*>(data)->id);
}

// WebKit makes the window full screen itself, which it needs to finish the element's full
// screen; the program's own request for the same state changes nothing more.
gboolean OnEnterFullScreen(WebKitWebView*, gpointer data) {
  core::OnFullScreenElementChanged(static_cast<Page*>(data)->id, true);
  return FALSE;
}

gboolean OnLeaveFullScreen(WebKitWebView*, gpointer data) {
  core::OnFullScreenElementChanged(static_cast<Page*>(data)->id, false);
  return FALSE;
}

struct Question {
  WebKitWebView* view;  // a reference of ours while the dialog is up
  WebKitScriptDialog* dialog;
};

void OnAnswer(GtkDialog* window, int response, gpointer data) {
  auto* question = static_cast<Question*>(data);
  bool leave = response == GTK_RESPONSE_ACCEPT;
  webkit_script_dialog_confirm_set_confirmed(question->dialog, leave);
  webkit_script_dialog_close(question->dialog);
  webkit_script_dialog_unref(question->dialog);
  Page* page = PageOf(question->view);
  if (!leave && page != nullptr && page->hostNavigationPending) {
    page->hostNavigationPending = false;
    core::OnNavigationCompleted(page->id, page->nextNavigation++, core::NavigationEnd::Cancelled);
  }
  g_object_unref(question->view);
  delete question;
  gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace

void WatchPageEvents(WebKitWebView* view, backend::ViewId id) {
  auto* page = new Page();
  page->id = id;
  g_object_set_data_full(G_OBJECT(view), kPageKey, page,
                         [](gpointer data) { delete static_cast<Page*>(data); });
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), page);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), page);
  g_signal_connect(view, "close", G_CALLBACK(OnClose), page);
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(OnEnterFullScreen), page);
  g_signal_connect(view, "leave-fullscreen", G_CALLBACK(OnLeaveFullScreen), page);
}

void StopPageEvents(WebKitWebView* view) {
  Page* page = PageOf(view);
  if (page == nullptr) return;
  g_signal_handlers_disconnect_by_data(view, page);
  g_object_set_data(G_OBJECT(view), kPageKey, nullptr);
}

void NoteHostNavigation(WebKitWebView* view) {
  Page* page = PageOf(view);
  if (page != nullptr) page->hostNavigationPending = true;
}

gboolean AskBeforeUnload(WebKitWebView* view, WebKitScriptDialog* dialog) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* window = gtk_message_dialog_new(
      GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Leave site?");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(window),
                                           "Changes that you made may not be saved.");
  gtk_window_set_title(GTK_WINDOW(window), "Leave site?");
  gtk_dialog_add_buttons(GTK_DIALOG(window), "_Stay", GTK_RESPONSE_CANCEL, "_Leave",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_ACCEPT);
  auto* question =
      new Question{WEBKIT_WEB_VIEW(g_object_ref(view)), webkit_script_dialog_ref(dialog)};
  g_signal_connect(window, "response", G_CALLBACK(OnAnswer), question);
  gtk_widget_show(window);
  return TRUE;
}

}  // namespace gtk_backend
