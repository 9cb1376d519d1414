// The browser's user data folder: %LOCALAPPDATA%\Quelvane on Windows, none on Linux.
// Without it WebView2 puts its profile beside the executable, unwritable in Program Files.
#include "shell/user_data_folder.h"

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>

std::wstring BrowserUserDataFolder() {
  PWSTR localAppData = nullptr;
  std::wstring folder;
  if (SUCCEEDED(
          SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &localAppData))) {
    folder = std::wstring(localAppData) + L"\\Quelvane";
  }
  // Freed on failure too: the call may hand back a buffer either way.
  CoTaskMemFree(localAppData);
  return folder;
}

#else

std::wstring BrowserUserDataFolder() { return std::wstring(); }

#endif
