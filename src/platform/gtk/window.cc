// Top-level windows of the gtk backend: outer size as asked once the window manager
// reports its frame, size, position, activation and close requests passed on to the core,
// the icon.
#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>

#include "platform/backend.h"
#include "platform/common/no_destructor.h"
#include "platform/gtk/bounds_box.h"
#include "platform/gtk/top_levels.h"
#include "platform/gtk/utf8.h"

namespace gtk_backend {
namespace {

struct TopLevel {
  backend::WindowId id = 0;
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  int outerWidth = 0;  // as asked by the creator, frame included
  int outerHeight = 0;
  int clientWidth = 0;  // the content area as last allocated (or as first asked)
  int clientHeight = 0;
  bool frameApplied = false;  // the client size was corrected for the frame once
  bool minimised = false;
  backend::Rect lastReported = {-1, -1, -1, -1};
  int x = INT_MIN;  // the position last reported
  int y = INT_MIN;
  GtkCssProvider* background = nullptr;  // the program's colour, while it gave one
};

// Never destroyed: views may be released after main() returned, during static destruction.
std::map<backend::WindowId, TopLevel*>& TopLevels() {
  static platform::NoDestructor<std::map<backend::WindowId, TopLevel*>> topLevels;
  return *topLevels.get();
}

TopLevel* Find(backend::WindowId id) {
  auto found = TopLevels().find(id);
  return found == TopLevels().end() ? nullptr : found->second;
}

backend::Rect CurrentClientRect(const TopLevel& top) {
  if (top.minimised) return {0, 0, 0, 0};
  return {0, 0, top.clientWidth, top.clientHeight};
}

bool SameRect(const backend::Rect& a, const backend::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The core sends WM_SIZE for every change of the client rectangle, and only then.
void ReportIfResized(TopLevel* top) {
  backend::Rect now = CurrentClientRect(*top);
  if (SameRect(now, top->lastReported)) return;
  top->lastReported = now;
  core::OnWindowResized(top->id);
}

// Once the window manager has framed the window, shrink the content so that the outer
// size is the one asked for. Later size changes are the user's and are left alone.
// GTK 3.24.38 sizes only the content of a window (gtk_window_resize); stays while on GTK 3.
// The outer size less the frame, at least 1; wide enough that a size near INT_MIN can't wrap.
int ContentSize(int outer, int frame) {
  return static_cast<int>(std::max<long long>(1, static_cast<long long>(outer) - frame));
}

void ApplyFrameOnce(TopLevel* top) {
  if (top->frameApplied) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(top->window);
  if (gdkWindow == nullptr || !gtk_widget_get_mapped(top->window)) return;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdkWindow, &frame);
  int frameWidth = frame.width - gdk_window_get_width(gdkWindow);
  int frameHeight = frame.height - gdk_window_get_height(gdkWindow);
  if (frameWidth <= 0 && frameHeight <= 0) return;  // not framed (yet)
  top->frameApplied = true;
  gtk_window_resize(GTK_WINDOW(top->window), ContentSize(top->outerWidth, frameWidth),
                    ContentSize(top->outerHeight, frameHeight));
}

// The core sends WM_MOVE for every change of the position, and only then.
void ReportIfMoved(TopLevel* top, int x, int y) {
  if (x == top->x && y == top->y) return;
  top->x = x;
  top->y = y;
  core::OnWindowMoved(top->id, x, y);
}

gboolean OnConfigure(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* top = static_cast<TopLevel*>(data);
  ApplyFrameOnce(top);
  ReportIfMoved(top, event->configure.x, event->configure.y);
  return FALSE;
}

gboolean OnFocusChange(GtkWidget*, GdkEventFocus* event, gpointer data) {
  core::OnWindowActivated(static_cast<TopLevel*>(data)->id, event->in != 0);
  return FALSE;
}

gboolean OnPropertyNotify(GtkWidget*, GdkEventProperty* event, gpointer data) {
  if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) {
    ApplyFrameOnce(static_cast<TopLevel*>(data));
  }
  return FALSE;
}

void OnMap(GtkWidget*, gpointer data) { ApplyFrameOnce(static_cast<TopLevel*>(data)); }

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* top = static_cast<TopLevel*>(data);
  top->minimised = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  ReportIfResized(top);
  return FALSE;
}

void OnContentAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* top = static_cast<TopLevel*>(data);
  top->clientWidth = allocation->width;
  top->clientHeight = allocation->height;
  ReportIfResized(top);
}

// The close button: the core sends WM_CLOSE and decides; GTK must not destroy the window.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  core::OnWindowCloseRequested(static_cast<TopLevel*>(data)->id);
  return TRUE;
}

void SetIcon(GtkWindow* window, const unsigned char* png, std::size_t size) {
  if (png == nullptr || size == 0) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return;
  bool written = gdk_pixbuf_loader_write(loader, png, size, nullptr);
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* icon = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (icon != nullptr) gtk_window_set_icon(window, icon);
  g_object_unref(loader);
}

void ConnectSignals(TopLevel* top) {
  gtk_widget_add_events(top->window, GDK_STRUCTURE_MASK | GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(top->window, "configure-event", G_CALLBACK(OnConfigure), top);
  g_signal_connect(top->window, "property-notify-event", G_CALLBACK(OnPropertyNotify), top);
  g_signal_connect_after(top->window, "map", G_CALLBACK(OnMap), top);
  g_signal_connect(top->window, "window-state-event", G_CALLBACK(OnWindowState), top);
  g_signal_connect(top->window, "delete-event", G_CALLBACK(OnDelete), top);
  g_signal_connect(top->window, "focus-in-event", G_CALLBACK(OnFocusChange), top);
  g_signal_connect(top->window, "focus-out-event", G_CALLBACK(OnFocusChange), top);
  g_signal_connect_after(top->box, "size-allocate", G_CALLBACK(OnContentAllocated), top);
}

}  // namespace

QuelvaneBoundsBox* ContentBox(backend::WindowId window) {
  TopLevel* top = Find(window);
  return top == nullptr ? nullptr : QUELVANE_BOUNDS_BOX(top->box);
}

}  // namespace gtk_backend

namespace backend {

using gtk_backend::Find;
using gtk_backend::TopLevel;
using gtk_backend::TopLevels;

WindowId CreateTopLevel(const std::wstring& title, int width, int height,
                        const unsigned char* iconPng, std::size_t iconSize) {
  static WindowId nextId = 1;
  auto* top = new TopLevel();
  top->id = nextId++;
  top->outerWidth = width;
  top->outerHeight = height;
  // Until the frame is known the content gets the whole size; ApplyFrameOnce corrects it.
  top->clientWidth = std::max(1, width);
  top->clientHeight = std::max(1, height);
  top->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(top->window), gtk_backend::ToUtf8(title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(top->window), top->clientWidth, top->clientHeight);
  gtk_backend::SetIcon(GTK_WINDOW(top->window), iconPng, iconSize);
  top->box = quelvane_bounds_box_new();
  gtk_container_add(GTK_CONTAINER(top->window), top->box);
  gtk_widget_show(top->box);
  gtk_backend::ConnectSignals(top);
  TopLevels()[top->id] = top;
  return top->id;
}

// A style of the window's own, above the theme's; taken away for the theme's background.
void SetWindowBackground(WindowId window, Colour colour) {
  TopLevel* top = Find(window);
  if (top == nullptr) return;
  GtkStyleContext* style = gtk_widget_get_style_context(top->window);
  if (top->background != nullptr) {
    gtk_style_context_remove_provider(style, GTK_STYLE_PROVIDER(top->background));
    g_clear_object(&top->background);
  }
  if (colour.alpha == 0) return;
  top->background = gtk_css_provider_new();
  std::string css = "window { background: rgb(" + std::to_string(colour.red) + "," +
                    std::to_string(colour.green) + "," + std::to_string(colour.blue) + "); }";
  gtk_css_provider_load_from_data(top->background, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(top->background),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void ShowTopLevel(WindowId window, ShowState state) {
  TopLevel* top = Find(window);
  if (top == nullptr) return;
  GtkWindow* gtkWindow = GTK_WINDOW(top->window);
  switch (state) {
    case ShowState::Hidden:
      gtk_widget_hide(top->window);
      return;
    case ShowState::Normal:
      gtk_window_unmaximize(gtkWindow);
      gtk_window_deiconify(gtkWindow);
      break;
    case ShowState::Minimised:
      gtk_window_iconify(gtkWindow);
      break;
    case ShowState::Maximised:
      gtk_window_maximize(gtkWindow);
      break;
  }
  gtk_widget_show(top->window);
}

void DestroyTopLevel(WindowId window) {
  TopLevel* top = Find(window);
  if (top == nullptr) return;
  TopLevels().erase(window);
  // No reports about a window the core has already forgotten.
  g_signal_handlers_disconnect_by_data(top->window, top);
  g_signal_handlers_disconnect_by_data(top->box, top);
  gtk_widget_destroy(top->window);
  g_clear_object(&top->background);
  delete top;
}

Rect MonitorRect(WindowId window) {
  TopLevel* top = Find(window);
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* gdkWindow = top != nullptr ? gtk_widget_get_window(top->window) : nullptr;
  GdkMonitor* monitor = gdkWindow != nullptr ? gdk_display_get_monitor_at_window(display, gdkWindow)
                                             : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return Rect{};
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  return {area.x, area.y, area.x + area.width, area.y + area.height};
}

Rect VirtualScreenRect() {
  GdkDisplay* display = gdk_display_get_default();
  int count = display != nullptr ? gdk_display_get_n_monitors(display) : 0;
  GdkRectangle all = {0, 0, 0, 0};
  for (int index = 0; index < count; ++index) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, index), &area);
    if (index == 0) {
      all = area;
    } else {
      gdk_rectangle_union(&all, &area, &all);
    }
  }
  return {all.x, all.y, all.x + all.width, all.y + all.height};
}

// The window manager keeps the size, place and maximised state for the way back.
void SetFullScreen(WindowId window, bool fullScreen) {
  TopLevel* top = Find(window);
  if (top == nullptr) return;
  if (fullScreen) {
    gtk_window_fullscreen(GTK_WINDOW(top->window));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(top->window));
  }
}

Rect ClientRect(WindowId window) {
  TopLevel* top = Find(window);
  return top == nullptr ? Rect{} : gtk_backend::CurrentClientRect(*top);
}

}  // namespace backend
