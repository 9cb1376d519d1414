// Opening files by the library's narrow paths: fopen on POSIX; on Windows one conversion
// from the code page to UTF-16 and the wide calls, so load and save name the same file.
#include "inifile/native_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace inifile {

#ifdef _WIN32

namespace {

bool FromCodePage(const std::string& path, std::wstring* wide) {
  int size = static_cast<int>(path.size());
  int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide->resize(length);
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), size, wide->data(),
                             length) == length;
}

bool Absolute(const std::wstring& path, std::wstring* full) {
  DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return false;
  full->resize(length);
  length = GetFullPathNameW(path.c_str(), length, full->data(), nullptr);
  if (length == 0 || length >= full->size()) return false;
  full->resize(length);
  return true;
}

// Device names such as "\\.\CON" and paths that carry a prefix already stay as they are.
std::wstring WithLongPathPrefix(const std::wstring& full) {
  bool drive = full.size() >= 3 && full[1] == L':' && full[2] == L'\\';
  bool network =
      full.size() > 2 && full.compare(0, 2, L"\\\\") == 0 && full[2] != L'.' && full[2] != L'?';
  if (drive) return L"\\\\?\\" + full;
  if (network) return L"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

}  // namespace

bool ToWidePath(const std::string& path, std::wstring* wide) {
  std::wstring converted, full;
  if (path.empty() || path.find('\0') != std::string::npos || !FromCodePage(path, &converted) ||
      !Absolute(converted, &full)) {
    return false;
  }
  *wide = WithLongPathPrefix(full);
  return true;
}

std::FILE* OpenForReading(const std::string& path) {
  std::wstring wide;
  return ToWidePath(path, &wide) ? _wfopen(wide.c_str(), L"rb") : nullptr;
}

bool IsFolder(const std::string& path) {
  std::wstring wide;
  if (!ToWidePath(path, &wide)) return false;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

#else

std::FILE* OpenForReading(const std::string& path) {
  // A NUL inside the path would silently open a shorter path.
  if (path.find('\0') != std::string::npos) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return path.find('\0') == std::string::npos && stat(path.c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode);
}

#endif

}  // namespace inifile
