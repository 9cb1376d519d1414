// Where the browser keeps its profile: the one thing of the browser request that differs
// between Windows and the Linux layer.
#ifndef QUELVANE_SHELL_USER_DATA_FOLDER_H_
#define QUELVANE_SHELL_USER_DATA_FOLDER_H_

#include <string>

// Returns the folder to pass to the browser environment as its user data folder:
// %LOCALAPPDATA%\Quelvane on Windows, where a user may write wherever the client is
// installed. Empty when that folder cannot be had, and always on Linux, whose layer keeps
// the profile in the user's XDG folders itself; empty means "pass none".
std::wstring BrowserUserDataFolder();

#endif  // QUELVANE_SHELL_USER_DATA_FOLDER_H_
