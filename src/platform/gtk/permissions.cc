// Permission prompts of the gtk backend: one dialog per site and kind of request, however
// many requests wait for it, and the answer kept in memory for the run.
#include "platform/gtk/permissions.h"

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/common/no_destructor.h"

namespace gtk_backend {
namespace {

// Requests waiting for one dialog's answer; owned by the dialog, ended with it.
struct Pending {
  std::string key;
  std::vector<WebKitPermissionRequest*> requests;  // a reference on each
};

// The run's answers and the dialogs still open, by site and kind of request; never
// destroyed, as the core's tables (docs/platform.md).
struct PermissionState {
  std::map<std::string, bool> answers;
  std::map<std::string, Pending*> openDialogs;
};

PermissionState& State() {
  static platform::NoDestructor<PermissionState> state;
  return *state.get();
}

std::map<std::string, bool>& Answers() { return State().answers; }
std::map<std::string, Pending*>& OpenDialogs() { return State().openDialogs; }

void Answer(WebKitPermissionRequest* request, bool allow) {
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

void AnswerAll(Pending* pending, bool allow) {
  for (WebKitPermissionRequest* request : pending->requests) {
    Answer(request, allow);
    g_object_unref(request);
  }
  pending->requests.clear();
}

// A dialog that goes without an answer (its window closed) blocks what still waits.
void EndPending(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  AnswerAll(pending, false);
  OpenDialogs().erase(pending->key);
  delete pending;
}

void OnDialogResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) {
    bool allow = response == GTK_RESPONSE_ACCEPT;
    Answers()[pending->key] = allow;
    AnswerAll(pending, allow);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The site as the player knows it: scheme, host and port of the page's address.
std::string SiteOf(WebKitWebView* view) {
  const gchar* address = webkit_web_view_get_uri(view);
  if (address == nullptr) return "This page";
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(address);
  std::unique_ptr<gchar, decltype(&g_free)> text(webkit_security_origin_to_string(origin), g_free);
  webkit_security_origin_unref(origin);
  return text != nullptr ? text.get() : address;
}

void AskPlayer(WebKitWebView* view, WebKitPermissionRequest* request, const std::string& site,
               const std::string& asks, const std::string& key) {
  auto open = OpenDialogs().find(key);
  if (open != OpenDialogs().end()) {
    open->second->requests.push_back(WEBKIT_PERMISSION_REQUEST(g_object_ref(request)));
    return;
  }
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s wants to %s.", site.c_str(), asks.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Permission request");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog), "Your answer is kept for this site until the client is closed.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Block", GTK_RESPONSE_REJECT, "_Allow",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  auto* pending = new Pending{key, {WEBKIT_PERMISSION_REQUEST(g_object_ref(request))}};
  OpenDialogs()[key] = pending;
  g_object_set_data_full(G_OBJECT(dialog), "quelvane-pending", pending, EndPending);
  g_signal_connect(dialog, "response", G_CALLBACK(OnDialogResponse), pending);
  gtk_widget_show(dialog);
}

gboolean OnPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  std::string asks;
  PermissionAnswer fixed = FixedAnswer(request, &asks);
  if (fixed != PermissionAnswer::Ask) {
    Answer(request, fixed == PermissionAnswer::Allow);
    return TRUE;
  }
  std::string site = SiteOf(view);
  std::string key = site + "\n" + asks;
  auto known = Answers().find(key);
  if (known != Answers().end()) {
    Answer(request, known->second);
  } else {
    AskPlayer(view, request, site, asks, key);
  }
  return TRUE;
}

std::string MediaAsks(WebKitUserMediaPermissionRequest* request) {
  if (webkit_user_media_permission_is_for_display_device(request)) return "share your screen";
  bool audio = webkit_user_media_permission_is_for_audio_device(request);
  bool video = webkit_user_media_permission_is_for_video_device(request);
  if (audio && video) return "use your camera and microphone";
  return video ? "use your camera" : "use your microphone";
}

}  // namespace

PermissionAnswer FixedAnswer(WebKitPermissionRequest* request, std::string* asks) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionAnswer::Block;
  // A game's mouse look; browsers grant it without asking and show how to leave it.
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return PermissionAnswer::Allow;
  // Device names, and installing media plug-ins through the system: not offered.
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request) ||
      WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)) {
    return PermissionAnswer::Block;
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    *asks = "know your location";
  } else if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    *asks = MediaAsks(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    *asks = "read your clipboard";
  } else if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
    *asks = "play protected content";
  } else if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
    *asks = "use its cookies and site data inside another site";
  } else {
    *asks = "use a feature that needs your permission";
  }
  return PermissionAnswer::Ask;
}

void AddPermissionPrompts(WebKitWebView* view) {
  g_signal_connect(view, "permission-request", G_CALLBACK(OnPermissionRequest), nullptr);
}

}  // namespace gtk_backend
