// The browser engine of the gtk backend, started before the program makes its window so that
// the network process and a web view are ready when the shell asks; nothing of it is visible.
#include "platform/gtk/engine.h"

#include <glib/gstdio.h>

#include <string>

#include "platform/backend.h"
#include "platform/common/no_destructor.h"

namespace gtk_backend {
namespace {

// What the early start leaves for the first requests. Never destroyed: the context and a
// view still unclaimed go with the process.
struct Engine {
  WebKitWebContext* context = nullptr;
  WebKitWebView* spareView = nullptr;  // made ahead, ours until NewWebView hands it out
  WebKitUserContentManager* spareContent = nullptr;
};

Engine& TheEngine() {
  static platform::NoDestructor<Engine> engine;
  return *engine.get();
}

// The profile, as WebView2 keeps it for the user: data and cookies under the XDG data
// folder, caches under the XDG cache folder.
std::string DataFolder() {
  return std::string(g_get_user_data_dir()) + G_DIR_SEPARATOR_S "quelvane";
}
std::string CacheFolder() {
  return std::string(g_get_user_cache_dir()) + G_DIR_SEPARATOR_S "quelvane";
}

// WebKit would make the folders itself, but would not say when it cannot.
bool MakeProfileFolders() {
  return g_mkdir_with_parents(DataFolder().c_str(), 0700) == 0 &&
         g_mkdir_with_parents(CacheFolder().c_str(), 0700) == 0;
}

WebKitWebContext* MakeContext() {
  std::string data = DataFolder();
  std::string cache = CacheFolder();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  std::string cookies = data + G_DIR_SEPARATOR_S "cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return made;
}

WebKitWebView* MakeWebView(WebKitUserContentManager** content) {
  *content = webkit_user_content_manager_new();
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", TheEngine().context,
                                   "user-content-manager", *content, nullptr));
  g_object_ref_sink(view);
  return view;
}

}  // namespace

WebKitWebContext* StartEngine() {
  Engine& engine = TheEngine();
  if (engine.context != nullptr || !MakeProfileFolders()) return engine.context;
  engine.context = MakeContext();
  return engine.context;
}

WebKitWebView* NewWebView(WebKitUserContentManager** content) {
  Engine& engine = TheEngine();
  if (engine.spareView == nullptr) return MakeWebView(content);
  WebKitWebView* view = engine.spareView;
  *content = engine.spareContent;
  engine.spareView = nullptr;
  engine.spareContent = nullptr;
  return view;
}

}  // namespace gtk_backend

namespace backend {

void StartEarly() {
  if (!Init() || gtk_backend::StartEngine() == nullptr) return;
  gtk_backend::Engine& engine = gtk_backend::TheEngine();
  engine.spareView = gtk_backend::MakeWebView(&engine.spareContent);
}

}  // namespace backend
