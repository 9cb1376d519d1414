// Download destinations of the gtk backend. The name is taken by creating the file (never
// by looking first), and only then handed to WebKit, which may write over that empty file.
#include "platform/gtk/downloads.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/gtk/download_bar.h"

namespace gtk_backend {
namespace {

constexpr int kMaxNumbered = 9999;

// "name.ext" -> "name", ".ext"; a name starting with its only dot has no extension.
void SplitExtension(const std::string& name, std::string* stem, std::string* extension) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    *stem = name;
    extension->clear();
    return;
  }
  *stem = name.substr(0, dot);
  *extension = name.substr(dot);
}

// Takes path if no file has it; true when this call made the file.
bool CreateNew(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A download that did not complete leaves no empty file of ours behind.
void OnFailed(WebKitDownload* download, GError*, gpointer) {
  const gchar* destination = webkit_download_get_destination(download);
  GStatBuf info;
  if (destination != nullptr && g_stat(destination, &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size == 0) {
    g_remove(destination);
  }
}

gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer) {
  std::string folder = DownloadFolder();
  std::string path;
  if (g_mkdir_with_parents(folder.c_str(), 0755) == 0) {
    path = ReserveFreeName(folder, SafeFileName(suggested != nullptr ? suggested : ""));
  }
  if (path.empty()) {
    std::string why = std::strerror(errno);
    AddToDownloadBar(download, SafeFileName(suggested != nullptr ? suggested : ""));
    ShowDownloadFailure(download, "Could not save in " + folder + ": " + why);
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_allow_overwrite(download, TRUE);  // over the empty file made above
  webkit_download_set_destination(download, path.c_str());
  g_signal_connect(download, "failed", G_CALLBACK(OnFailed), nullptr);
  AddToDownloadBar(download, path.substr(path.rfind(G_DIR_SEPARATOR) + 1));
  return TRUE;
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), nullptr);
}

}  // namespace

std::string DownloadFolder() {
  const gchar* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string home = g_get_home_dir();
  if (xdg != nullptr && xdg[0] != '\0' && home != xdg) return xdg;
  return home + G_DIR_SEPARATOR_S "Downloads";
}

std::string SafeFileName(const std::string& suggested) {
  std::string name = suggested;
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::string ReserveFreeName(const std::string& folder, const std::string& name) {
  std::string stem, extension;
  SplitExtension(name, &stem, &extension);
  for (int number = 0; number <= kMaxNumbered; ++number) {
    std::string candidate =
        number == 0 ? name : stem + " (" + std::to_string(number) + ")" + extension;
    std::string path = folder + G_DIR_SEPARATOR_S + candidate;
    if (CreateNew(path)) return path;
    if (errno != EEXIST) return "";
  }
  errno = EEXIST;
  return "";
}

void AddDownloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
}

}  // namespace gtk_backend
