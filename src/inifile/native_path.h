// The library's narrow paths as the system's file calls take them: the bytes as given on
// POSIX; on Windows the process's code page, turned into UTF-16 once. Internal to the library.
#ifndef QUELVANE_INIFILE_NATIVE_PATH_H_
#define QUELVANE_INIFILE_NATIVE_PATH_H_

#include <cstdio>
#include <string>

namespace inifile {

// Opens the file at path for reading its bytes as they are (no line-end or end-of-file
// translation); nullptr when it cannot be opened or path holds a NUL byte.
std::FILE* OpenForReading(const std::string& path);

// True when path names an existing folder.
bool IsFolder(const std::string& path);

#ifdef _WIN32
// Sets *wide to path converted from the process's code page (CP_ACP) to UTF-16, made
// absolute and given the "\\?\" prefix where it is a drive or network path, so that names
// longer than MAX_PATH reach the file system too. False when path is empty, holds a NUL
// byte or does not convert.
bool ToWidePath(const std::string& path, std::wstring* wide);
#endif

}  // namespace inifile

#endif  // QUELVANE_INIFILE_NATIVE_PATH_H_
