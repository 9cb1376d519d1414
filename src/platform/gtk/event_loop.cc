// The gtk backend's link to the display: connecting, running GTK's main context while
// the core's queue is empty, and message boxes (on standard error without a display).
#include <gtk/gtk.h>

#include <cstdio>
#include <map>

#include "platform/backend.h"
#include "platform/common/no_destructor.h"
#include "platform/gtk/top_levels.h"
#include "platform/gtk/utf8.h"

namespace gtk_backend {
namespace {

enum class Display { Unknown, Open, Missing };

// The display's state and the GLib sources of the core's timers by key; never destroyed,
// as the core's tables (docs/platform.md).
struct LoopState {
  Display display = Display::Unknown;
  std::map<int, guint> timers;
};

LoopState& State() {
  static platform::NoDestructor<LoopState> state;
  return *state.get();
}

gboolean OnTimer(gpointer key) {
  core::OnTimerElapsed(GPOINTER_TO_INT(key));
  return G_SOURCE_CONTINUE;
}

}  // namespace
}  // namespace gtk_backend

namespace backend {

bool Init() {
  using gtk_backend::Display;
  if (gtk_backend::State().display == Display::Unknown) {
    g_set_prgname("quelvane");
    // X11 first (XWayland on a Wayland desktop): the outer size rests on the window
    // manager's frame extents, which only X11 reports. Wayland alone still works.
    // GTK 3.24.38 has no frame extents on Wayland; stays while the backend is GTK 3.
    gdk_set_allowed_backends("x11,*");
    gtk_backend::State().display =
        gtk_init_check(nullptr, nullptr) ? Display::Open : Display::Missing;
  }
  return gtk_backend::State().display == Display::Open;
}

void WaitForEvents() {
  while (!core::HasQueuedMessage()) g_main_context_iteration(nullptr, TRUE);
}

void StartTimer(int key, unsigned milliseconds) {
  StopTimer(key);
  gtk_backend::State().timers[key] =
      g_timeout_add(milliseconds, gtk_backend::OnTimer, GINT_TO_POINTER(key));
}

void StopTimer(int key) {
  auto found = gtk_backend::State().timers.find(key);
  if (found == gtk_backend::State().timers.end()) return;
  g_source_remove(found->second);
  gtk_backend::State().timers.erase(found);
}

void ShowMessageBox(WindowId owner, const std::wstring& text, const std::wstring& caption) {
  std::string text8 = gtk_backend::ToUtf8(text);
  std::string caption8 = gtk_backend::ToUtf8(caption);
  if (gtk_backend::State().display != gtk_backend::Display::Open) {
    std::fprintf(stderr, "%s: %s\n", caption8.c_str(), text8.c_str());
    std::fflush(stderr);
    return;
  }
  QuelvaneBoundsBox* ownerBox = gtk_backend::ContentBox(owner);
  GtkWindow* parent =
      ownerBox != nullptr ? GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(ownerBox))) : nullptr;
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text8.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption8.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace backend
