// Replacing a file's whole content safely on Windows: a temporary file created exclusively
// beside the target, written in the text form of Windows, flushed, then put in its place.
#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <string>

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

// An existing file is replaced by ReplaceFileW, which gives the new file the old one's
// security descriptor, attributes and streams; a new file is moved into place.
bool PutInPlace(const std::wstring& tempPath, const std::wstring& target, bool exists) {
  if (exists) {
    return ReplaceFileW(target.c_str(), tempPath.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH,
                        nullptr, nullptr) != 0;
  }
  return MoveFileExW(tempPath.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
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
  if (!WriteFlushClose(file, text) || !PutInPlace(tempPath, target, exists)) {
    DeleteFileW(tempPath.c_str());
    return WriteFailure(path, errMsg);
  }
  return Ok;
}

}  // namespace inifile

#endif  // _WIN32
