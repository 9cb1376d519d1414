// Replacing a file's whole content safely on Windows: a temporary file created exclusively
// beside the target, written in the text form of Windows, flushed, then put in its place.
#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "inifile/file_replace.h"
#include "inifile/ini_file.h"
#include "inifile/native_path.h"

namespace inifile {
namespace {

constexpr size_t kPieceSize = 64 * 1024;

// Opened for writing without being emptied: whether the file itself may be written.
bool MayWrite(const std::wstring& target) {
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// A new file beside the target that no other file had: CREATE_NEW fails for any name
// that exists, so the name is reserved by creating it.
HANDLE CreateTemp(const std::wstring& target, std::wstring* tempPath) {
  size_t slash = target.find_last_of(L'\\');
  std::wstring folder = target.substr(0, slash + 1);
  std::wstring stem = folder + L"." + target.substr(slash + 1).substr(0, kTempNameStart) +
                      L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-";
  static std::atomic<unsigned> counter{0};  // documents may be saved from several threads
  for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
    *tempPath = stem + std::to_wstring(counter++);
    HANDLE file = CreateFileW(tempPath->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    DWORD wrote = 0;
    if (!WriteFile(file, data, static_cast<DWORD>(size), &wrote, nullptr) || wrote == 0) {
      return false;
    }
    data += wrote;
    size -= wrote;
  }
  return true;
}

// Each "\n" becomes "\r\n", as the C library's text mode writes it, in pieces of bounded
// size so that a large text is not held twice.
bool WriteAsText(HANDLE file, const std::string& text) {
  std::string piece;
  piece.reserve(kPieceSize + 1);
  for (char c : text) {
    if (c == '\n') piece.push_back('\r');
    piece.push_back(c);
    if (piece.size() >= kPieceSize) {
      if (!WriteAll(file, piece.data(), piece.size())) return false;
      piece.clear();
    }
  }
  return WriteAll(file, piece.data(), piece.size());
}

bool WriteFlushClose(HANDLE file, const std::string& text) {
  bool written = WriteAsText(file, text) && FlushFileBuffers(file);
  return CloseHandle(file) && written;
}

// The attributes a file keeps through a save; read-only targets are refused before.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;

// The new file gets the old one's access rights (its DACL, inherited or its own) and its
// attributes before it takes the old one's place. ReplaceFileW would do it on Windows, but
// not under Wine, which also leaves a file of its own behind when it fails. A file system
// that keeps no security descriptor has none to give.
bool CopyAccessAndAttributes(const std::wstring& target, DWORD attributes,
                             const std::wstring& tempPath) {
  const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityW(target.c_str(), what, nullptr, 0, &needed);
  if (needed > 0) {
    std::vector<char> descriptor(needed);
    if (GetFileSecurityW(target.c_str(), what, descriptor.data(), needed, &needed) &&
        !SetFileSecurityW(tempPath.c_str(), what, descriptor.data())) {
      return false;
    }
  }
  DWORD kept = attributes & kKeptAttributes;
  return kept == 0 || SetFileAttributesW(tempPath.c_str(), kept);
}

}  // namespace

// A read-only target, or one this user may not write, stays as it is; so does a folder.
int ReplaceFileContent(const std::string& path, const std::string& text, std::string* errMsg) {
  std::wstring target;
  if (!ToWidePath(path, &target)) return OpenFailure(path, errMsg);
  DWORD attributes = GetFileAttributesW(target.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0 ||
                 !MayWrite(target))) {
    return OpenFailure(path, errMsg);
  }
  std::wstring tempPath;
  HANDLE file = CreateTemp(target, &tempPath);
  if (file == INVALID_HANDLE_VALUE) return OpenFailure(path, errMsg);
  if (!WriteFlushClose(file, text) ||
      (exists && !CopyAccessAndAttributes(target, attributes, tempPath)) ||
      !MoveFileExW(tempPath.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(tempPath.c_str());
    return WriteFailure(path, errMsg);
  }
  return Ok;
}

}  // namespace inifile

#endif  // _WIN32
