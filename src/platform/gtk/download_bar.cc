// The download bar: one popover per web view, made with its first download and destroyed
// with the view; each row holds its download and lets go of it when the row goes. It never
// stands in the game's way: it takes input only where it draws, goes on a click into the
// page, on Escape, in full screen and a few seconds after the last download ended (a
// failure stays until the player dismisses it), and Ctrl+J shows it again.
#include "platform/gtk/download_bar.h"

#include <gtk/gtk.h>

#include <memory>

namespace gtk_backend {
namespace {

constexpr char kBarKey[] = "quelvane-download-bar";
constexpr char kRowKey[] = "quelvane-download-row";
constexpr char kStateKey[] = "quelvane-download-bar-state";
constexpr guint kHideAfterMs = 4000;

// What the popover knows of its rows, kept on the popover.
struct Bar {
  GtkWidget* popover = nullptr;
  GtkWidget* rows = nullptr;
  int running = 0;            // rows whose download has not ended
  bool failureShown = false;  // a failed row the player has not dismissed
  guint hideSource = 0;       // the timer that hides the bar, 0 for none
  bool shown = false;         // popped up and not closed since (GTK may still fade it out)
  guint32 shownByKeyAt = 0;   // the X time of the Ctrl+J that showed it, 0 for none
};

struct Row {
  Bar* bar = nullptr;
  WebKitDownload* download = nullptr;  // one reference, until the row goes
  GtkWidget* progress = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* open = nullptr;
  GtkWidget* folder = nullptr;
  GtkWidget* cancel = nullptr;
  bool ended = false;  // failed or finished: later reports change nothing
};

std::string SizeText(guint64 bytes) {
  std::unique_ptr<gchar, decltype(&g_free)> text(g_format_size(bytes), g_free);
  return text.get();
}

void SetStatus(Row* row, const std::string& text) {
  gtk_label_set_text(GTK_LABEL(row->status), text.c_str());
}

void StopHideTimer(Bar* bar) {
  if (bar->hideSource != 0) g_source_remove(bar->hideSource);
  bar->hideSource = 0;
}

gboolean HideLater(gpointer data) {
  auto* bar = static_cast<Bar*>(data);
  bar->hideSource = 0;
  gtk_popover_popdown(GTK_POPOVER(bar->popover));
  return G_SOURCE_REMOVE;
}

// Once nothing runs and nothing failed, the bar goes by itself.
void HideWhenDone(Bar* bar) {
  StopHideTimer(bar);
  if (bar->running == 0 && !bar->failureShown) {
    bar->hideSource = g_timeout_add(kHideAfterMs, HideLater, bar);
  }
}

void EndRow(Row* row, bool finished, bool failed) {
  row->ended = true;
  row->bar->running--;
  if (failed) row->bar->failureShown = true;
  HideWhenDone(row->bar);
  gtk_widget_set_sensitive(row->cancel, FALSE);
  gtk_widget_set_sensitive(row->open, finished);
  gtk_widget_set_sensitive(row->folder, finished);
}

void OnProgress(WebKitDownload* download, GParamSpec*, gpointer data) {
  auto* row = static_cast<Row*>(data);
  if (row->ended) return;
  double fraction = webkit_download_get_estimated_progress(download);
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row->progress), fraction);
  guint64 received = webkit_download_get_received_data_length(download);
  WebKitURIResponse* response = webkit_download_get_response(download);
  guint64 total = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
  SetStatus(row, total > 0 ? SizeText(received) + " of " + SizeText(total) : SizeText(received));
}

void OnFinished(WebKitDownload* download, gpointer data) {
  auto* row = static_cast<Row*>(data);
  if (row->ended) return;
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row->progress), 1.0);
  SetStatus(row, "Done, " + SizeText(webkit_download_get_received_data_length(download)));
  EndRow(row, true, false);
}

void OnFailed(WebKitDownload*, GError* error, gpointer data) {
  auto* row = static_cast<Row*>(data);
  if (row->ended) return;
  bool cancelled =
      g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  SetStatus(row, cancelled ? std::string("Cancelled") : std::string("Failed: ") + error->message);
  EndRow(row, false, !cancelled);
}

// Opens a file or folder with the user's default application for it.
void OpenWithDefaultApp(Row* row, const std::string& path) {
  GtkWidget* top = gtk_widget_get_toplevel(row->status);
  std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr),
                                                g_free);
  GError* error = nullptr;
  if (uri == nullptr || !gtk_show_uri_on_window(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                                                uri.get(), GDK_CURRENT_TIME, &error)) {
    SetStatus(row, std::string("Could not open it: ") +
                       (error != nullptr ? error->message : "no such file"));
  }
  if (error != nullptr) g_error_free(error);
}

void OnOpen(GtkButton*, gpointer data) {
  auto* row = static_cast<Row*>(data);
  const gchar* path = webkit_download_get_destination(row->download);
  if (path != nullptr) OpenWithDefaultApp(row, path);
}

void OnShowFolder(GtkButton*, gpointer data) {
  auto* row = static_cast<Row*>(data);
  const gchar* path = webkit_download_get_destination(row->download);
  if (path == nullptr) return;
  std::unique_ptr<gchar, decltype(&g_free)> folder(g_path_get_dirname(path), g_free);
  OpenWithDefaultApp(row, folder.get());
}

void OnCancel(GtkButton*, gpointer data) {
  webkit_download_cancel(static_cast<Row*>(data)->download);
}

void FreeRow(gpointer data) {
  auto* row = static_cast<Row*>(data);
  g_signal_handlers_disconnect_by_data(row->download, row);
  g_object_set_data(G_OBJECT(row->download), kRowKey, nullptr);
  g_object_unref(row->download);
  delete row;
}

GtkWidget* Button(const char* label, GCallback callback, Row* row) {
  GtkWidget* button = gtk_button_new_with_label(label);
  g_signal_connect(button, "clicked", callback, row);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  return button;
}

GtkWidget* MakeRow(Bar* bar, WebKitDownload* download, const std::string& name) {
  auto* row = new Row();
  row->bar = bar;
  bar->running++;
  row->download = WEBKIT_DOWNLOAD(g_object_ref(download));
  GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  g_object_set_data_full(G_OBJECT(line), kRowKey, row, FreeRow);
  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  GtkWidget* title = gtk_label_new(name.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(title), 32);
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  row->progress = gtk_progress_bar_new();
  row->status = gtk_label_new("Starting");
  gtk_label_set_xalign(GTK_LABEL(row->status), 0);
  gtk_box_pack_start(GTK_BOX(texts), title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(texts), row->progress, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(texts), row->status, FALSE, FALSE, 0);
  gtk_widget_set_size_request(texts, 220, -1);
  row->open = Button("Open", G_CALLBACK(OnOpen), row);
  row->folder = Button("Show in folder", G_CALLBACK(OnShowFolder), row);
  row->cancel = Button("Cancel", G_CALLBACK(OnCancel), row);
  gtk_widget_set_sensitive(row->open, FALSE);
  gtk_widget_set_sensitive(row->folder, FALSE);
  gtk_box_pack_start(GTK_BOX(line), texts, TRUE, TRUE, 0);
  for (GtkWidget* button : {row->open, row->folder, row->cancel}) {
    gtk_box_pack_start(GTK_BOX(line), button, FALSE, FALSE, 0);
  }
  g_signal_connect(download, "notify::estimated-progress", G_CALLBACK(OnProgress), row);
  g_signal_connect(download, "finished", G_CALLBACK(OnFinished), row);
  g_signal_connect(download, "failed", G_CALLBACK(OnFailed), row);
  return line;
}

Bar* BarOf(GtkWidget* popover) {
  return static_cast<Bar*>(g_object_get_data(G_OBJECT(popover), kStateKey));
}

// Input only where the bar draws: the margins around its content (shadow, arrow) let
// clicks through to the page.
void OnBarAllocated(GtkWidget* popover, GdkRectangle*, gpointer) {
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(popover));
  if (content == nullptr) return;
  GtkAllocation drawn;
  gtk_widget_get_allocation(content, &drawn);
  cairo_rectangle_int_t area = {drawn.x, drawn.y, drawn.width, drawn.height};
  cairo_region_t* region = cairo_region_create_rectangle(&area);
  gtk_widget_input_shape_combine_region(popover, region);
  cairo_region_destroy(region);
}

// GTK 3 lets a popover that fades out after popdown finish on its way out even when it is
// popped up again meanwhile (it ends hidden), so such a fade is cut short first. `keyTime` is
// the X time of the key that asks for the bar, 0 for none.
void ShowBar(Bar* bar, guint32 keyTime) {
  if (!bar->shown && gtk_widget_get_visible(bar->popover)) gtk_widget_hide(bar->popover);
  bar->shown = true;
  bar->shownByKeyAt = keyTime;
  gtk_popover_popup(GTK_POPOVER(bar->popover));
}

// Dismissed by the player: a failure shown is seen, no timer is left.
void OnBarClosed(GtkPopover* popover, gpointer) {
  Bar* bar = BarOf(GTK_WIDGET(popover));
  bar->shown = false;
  StopHideTimer(bar);
  bar->failureShown = false;
}

// A click into the page puts the bar away; the click still reaches the page.
gboolean OnPagePressed(GtkWidget*, GdkEvent*, gpointer popover) {
  gtk_popover_popdown(GTK_POPOVER(popover));
  return FALSE;
}

// Escape puts the bar away and still reaches the page; Ctrl+J, as in browsers, shows it.
// WebKit hands a key the page left alone back to the view (this handler sees it twice), and
// that can be after a Ctrl+J pressed later: an Escape older than that Ctrl+J is let be.
gboolean OnPageKey(GtkWidget*, GdkEventKey* event, gpointer popover) {
  Bar* bar = BarOf(GTK_WIDGET(popover));
  guint mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  if (event->keyval == GDK_KEY_Escape && mods == 0) {
    bool olderThanCtrlJ = bar->shown && bar->shownByKeyAt != 0 &&
                          static_cast<gint32>(event->time - bar->shownByKeyAt) < 0;
    if (!olderThanCtrlJ) gtk_popover_popdown(GTK_POPOVER(popover));
  } else if (gdk_keyval_to_lower(event->keyval) == GDK_KEY_j && mods == GDK_CONTROL_MASK) {
    ShowBar(bar, event->time);
    return TRUE;
  }
  return FALSE;
}

// A full-screen page has nothing over it.
gboolean OnPageFullScreen(WebKitWebView*, gpointer popover) {
  gtk_popover_popdown(GTK_POPOVER(popover));
  return FALSE;
}

void WatchPage(WebKitWebView* view, GtkWidget* popover) {
  auto flags = static_cast<GConnectFlags>(0);
  g_signal_connect_object(view, "button-press-event", G_CALLBACK(OnPagePressed), popover, flags);
  g_signal_connect_object(view, "key-press-event", G_CALLBACK(OnPageKey), popover, flags);
  g_signal_connect_object(view, "enter-fullscreen", G_CALLBACK(OnPageFullScreen), popover, flags);
}

bool InFullScreen(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GdkWindow* window = GTK_IS_WINDOW(top) ? gtk_widget_get_window(top) : nullptr;
  return window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

// The popover of the view, made on first use: a title with a close button over the rows.
Bar* BarFor(WebKitWebView* view) {
  GtkWidget* popover = GTK_WIDGET(g_object_get_data(G_OBJECT(view), kBarKey));
  if (popover != nullptr) return BarOf(popover);
  popover = gtk_popover_new(GTK_WIDGET(view));
  auto* bar = new Bar();
  bar->popover = popover;
  g_object_set_data_full(G_OBJECT(popover), kStateKey, bar, [](gpointer data) {
    auto* state = static_cast<Bar*>(data);
    StopHideTimer(state);
    delete state;
  });
  gtk_popover_set_modal(GTK_POPOVER(popover), FALSE);
  gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(content), 8);
  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* title = gtk_label_new("Downloads");
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_MENU);
  gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_popover_popdown), popover);
  gtk_box_pack_start(GTK_BOX(header), title, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(header), close, FALSE, FALSE, 0);
  bar->rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_box_pack_start(GTK_BOX(content), header, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), bar->rows, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(popover), content);
  gtk_widget_show_all(content);
  g_signal_connect_after(popover, "size-allocate", G_CALLBACK(OnBarAllocated), nullptr);
  g_signal_connect(popover, "closed", G_CALLBACK(OnBarClosed), nullptr);
  WatchPage(view, popover);
  // The view holds the popover from here on; the popover goes with the view.
  g_object_set_data(G_OBJECT(view), kBarKey, popover);
  g_signal_connect_object(popover, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer view) {
                            g_object_set_data(G_OBJECT(view), kBarKey, nullptr);
                          }),
                          view, static_cast<GConnectFlags>(0));
  return bar;
}

Row* RowOf(WebKitDownload* download) {
  return static_cast<Row*>(g_object_get_data(G_OBJECT(download), kRowKey));
}

}  // namespace

void AddToDownloadBar(WebKitDownload* download, const std::string& name) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (view == nullptr || !gtk_widget_get_realized(GTK_WIDGET(view))) return;
  Bar* bar = BarFor(view);
  GtkWidget* line = MakeRow(bar, download, name);
  g_object_set_data(G_OBJECT(download), kRowKey, g_object_get_data(G_OBJECT(line), kRowKey));
  gtk_box_pack_start(GTK_BOX(bar->rows), line, FALSE, FALSE, 0);
  gtk_widget_show_all(line);
  GdkRectangle corner = {gtk_widget_get_allocated_width(GTK_WIDGET(view)) - 24, 0, 1, 1};
  gtk_popover_set_pointing_to(GTK_POPOVER(bar->popover), &corner);
  StopHideTimer(bar);
  if (!InFullScreen(view)) ShowBar(bar, 0);
}

void ShowDownloadFailure(WebKitDownload* download, const std::string& reason) {
  Row* row = RowOf(download);
  if (row == nullptr || row->ended) return;
  SetStatus(row, reason);
  EndRow(row, false, true);
}

}  // namespace gtk_backend
