// The download bar of a window in the gtk backend: a small popover over the top right of
// the web view, never modal, with a row per file: progress, open, show folder, cancel.
#ifndef QUELVANE_PLATFORM_GTK_DOWNLOAD_BAR_H_
#define QUELVANE_PLATFORM_GTK_DOWNLOAD_BAR_H_

#include <webkit2/webkit2.h>

#include <string>

namespace gtk_backend {

// Adds a row for the download (shown as `name`) to the bar of its view's window and shows
// the bar; the row follows the download to its end. No view, no bar: nothing is shown.
void AddToDownloadBar(WebKitDownload* download, const std::string& name);

// Marks the download's row as failed with the reason, whatever WebKit reports after.
void ShowDownloadFailure(WebKitDownload* download, const std::string& reason);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_DOWNLOAD_BAR_H_
