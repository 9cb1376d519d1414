// The browser engine of the gtk backend, started before the program makes its window so that
// the network process and a web view are ready when the shell asks; nothing of it is visible.
#include "platform/gtk/engine.h"

#include <glib/gstdio.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/common/no_destructor.h"

namespace gtk_backend {
namespace {

// What the early start leaves for the first requests. Never destroyed: the context, a
// view still unclaimed and the views let go go with the process.
struct Engine {
  WebKitWebContext* context = nullptr;
  WebKitWebView* spareView = nullptr;  // made ahead, ours until NewWebView hands it out
  WebKitUserContentManager* spareContent = nullptr;
  std::vector<WebKitWebView*> letGo;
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

void KeepUntilExit(WebKitWebView* view) { TheEngine().letGo.push_back(view); }

}  // namespace gtk_backend

namespace backend {

void StartEarly() {
  if (!Init() || gtk_backend::StartEngine() == nullptr) return;
  gtk_backend::Engine& engine = gtk_backend::TheEngine();
  engine.spareView = gtk_backend::MakeWebView(&engine.spareContent);
}

// A page's last storage writes (in pagehide or unload) go from its web process to the
// network process, which writes them out when this process goes, but only those it has
// received by then. A request of ours to the same storage, answered after them, makes sure
// they arrived. Bounded: a network process that does not answer does not hold the exit.
// Seen with WebKitGTK 2.50.6 (about 1 close in 8 under load lost its pagehide writes); can
// go once WebKit flushes the network process's storage when the last view goes.
void FinishBeforeExit() {
  WebKitWebContext* context = gtk_backend::TheEngine().context;
  if (context == nullptr) return;
  constexpr guint kBoundMs = 2000;
  bool over = false;  // answered, or the bound passed
  webkit_website_data_manager_fetch(
      webkit_web_context_get_website_data_manager(context),
      static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_LOCAL_STORAGE |
                                          WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES),
      nullptr,
      [](GObject* manager, GAsyncResult* result, gpointer done) {
        GList* data = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager),
                                                               result, nullptr);
        g_list_free_full(data, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
        *static_cast<bool*>(done) = true;
      },
      &over);
  guint bound = g_timeout_add(
      kBoundMs,
      [](gpointer done) {
        *static_cast<bool*>(done) = true;
        return G_SOURCE_REMOVE;
      },
      &over);
  while (!over) g_main_context_iteration(nullptr, TRUE);
  // Gone already when the bound ended the wait; nothing of ours runs after this.
  GSource* left = g_main_context_find_source_by_id(nullptr, bound);
  if (left != nullptr) g_source_destroy(left);
}

}  // namespace backend
