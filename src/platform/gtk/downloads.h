// Downloads of the gtk backend: saved to the user's download folder under a name no file
// there has yet, and shown in the download bar of the window they came from.
#ifndef QUELVANE_PLATFORM_GTK_DOWNLOADS_H_
#define QUELVANE_PLATFORM_GTK_DOWNLOADS_H_

#include <webkit2/webkit2.h>

#include <string>

namespace gtk_backend {

// The user's download folder: XDG's, else ~/Downloads (also when XDG's is the home folder
// itself, which is how a user turns the folder off).
std::string DownloadFolder();

// The suggested name as one file name: no folder part, never "." or "..", never empty.
std::string SafeFileName(const std::string& suggested);

// Creates an empty file in `folder` under `name`, or "name (1).ext", "name (2).ext", ...
// when that is taken, so that no file is ever overwritten. Returns its path, or "" when
// no file could be made (errno tells why).
std::string ReserveFreeName(const std::string& folder, const std::string& name);

// Sends every download of the context to the download folder and shows it in the bar.
void AddDownloads(WebKitWebContext* context);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_DOWNLOADS_H_
