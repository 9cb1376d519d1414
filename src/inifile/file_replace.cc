// Replacing a file's whole content safely: the new text goes to a temporary file beside
// the target, is flushed to disk where the system allows, and is renamed over it, so that a
// failure keeps the old file.
#include "inifile/file_replace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "inifile/ini_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#endif

namespace inifile {
namespace {

int OpenFailure(const std::string& path, std::string* errMsg) {
  *errMsg = "open " + path + " file failed";
  return OpenFailed;
}

int WriteFailure(const std::string& path, std::string* errMsg) {
  *errMsg = "write " + path + " file failed";
  return WriteFailed;
}

constexpr int kMaxTempAttempts = 100;
constexpr size_t kTempNameStart = 64;  // of the target's name, in a temporary file's name

#ifndef _WIN32

constexpr int kMaxLinkHops = 40;

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from path to the file they end at, which need not exist yet.
bool ResolveLinks(const std::string& path, std::string* target) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = current;
      return true;
    }
    std::string link(PATH_MAX, '\0');
    ssize_t got = readlink(current.c_str(), link.data(), link.size());
    if (got <= 0 || static_cast<size_t>(got) == link.size()) return false;
    link.resize(got);
    size_t slash = current.rfind('/');
    bool relative = link.front() != '/' && slash != std::string::npos;
    current = relative ? current.substr(0, slash + 1) + link : link;
  }
  return false;  // a loop of links
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// Devices and pipes cannot be flushed; only a real flush failure counts.
bool Flush(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

bool WriteFlushClose(int fd, const std::string& text) {
  bool written = WriteAll(fd, text) && Flush(fd);
  return close(fd) == 0 && written;
}

// For files that cannot be replaced: devices, pipes, and files in folders that allow no
// new file. The old content is gone once the file is opened.
int WriteInPlace(const std::string& target, const std::string& text, const std::string& path,
                 std::string* errMsg) {
  int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return OpenFailure(path, errMsg);
  return WriteFlushClose(fd, text) ? Ok : WriteFailure(path, errMsg);
}

// Creates a new file beside the target, readable and writable as a plain new file would
// be (the umask applies); -1 with errno set when the folder allows none.
int CreateTemp(const std::string& target, std::string* tempPath) {
  // Only the start of the target's name: a name near the system's limit leaves no room.
  std::string stem = DirectoryOf(target) + "/." + BaseNameOf(target).substr(0, kTempNameStart) +
                     ".tmp-" + std::to_string(getpid()) + "-";
  static std::atomic<unsigned> counter{0};  // documents may be saved from several threads
  for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
    *tempPath = stem + std::to_string(counter++);
    int fd = open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Owner first, since changing it clears set-id bits. A plain user cannot always keep the
// owner and group; the permission bits are what must survive.
bool CopyOwnerAndMode(int fd, const struct stat& old) {
  int ownerKept = fchown(fd, old.st_uid, old.st_gid);
  (void)ownerKept;
  return fchmod(fd, old.st_mode & 07777) == 0;
}

void FlushFolder(const std::string& target) {
  int fd = open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

int ReplaceRegularFile(const std::string& target, bool exists, const struct stat& old,
                       const std::string& text, const std::string& path, std::string* errMsg) {
  std::string tempPath;
  int fd = CreateTemp(target, &tempPath);
  if (fd < 0) {
    bool folderRefused = errno == EACCES || errno == EPERM;
    return exists && folderRefused ? WriteInPlace(target, text, path, errMsg)
                                   : OpenFailure(path, errMsg);
  }
  bool written = (!exists || CopyOwnerAndMode(fd, old)) && WriteFlushClose(fd, text);
  if (!written || rename(tempPath.c_str(), target.c_str()) != 0) {
    unlink(tempPath.c_str());
    return WriteFailure(path, errMsg);
  }
  FlushFolder(target);
  return Ok;
}

#endif

}  // namespace

#ifndef _WIN32

int ReplaceFileContent(const std::string& path, const std::string& text, std::string* errMsg) {
  std::string target;
  // A NUL inside the path would silently name a shorter path.
  if (path.empty() || path.find('\0') != std::string::npos || !ResolveLinks(path, &target)) {
    return OpenFailure(path, errMsg);
  }
  struct stat old = {};
  bool exists = stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return OpenFailure(path, errMsg);
  if (exists && !S_ISREG(old.st_mode)) return WriteInPlace(target, text, path, errMsg);
  // A file we may not write stays as it is, even where the folder would allow replacing it.
  if (exists && access(target.c_str(), W_OK) != 0) return OpenFailure(path, errMsg);
  return ReplaceRegularFile(target, exists, old, text, path, errMsg);
}

#endif  // Windows has its own in file_replace_windows.cc.

namespace {

namespace fs = std::filesystem;

// A name beside the target, hidden and short, that no file has yet: checked, not reserved,
// as the standard library cannot create a file exclusively everywhere.
bool FreeTempName(const std::string& path, std::string* tempPath) {
  static std::atomic<unsigned> counter{0};
  fs::path target(path);
  std::string start = target.filename().string().substr(0, kTempNameStart);
  for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
    fs::path temp = target.parent_path() / ("." + start + ".tmp-" + std::to_string(counter++));
    std::error_code error;
    if (!fs::exists(temp, error) && !error) {
      *tempPath = temp.string();
      return true;
    }
  }
  return false;
}

bool WriteText(std::FILE* file, const std::string& text) {
  bool written =
      std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
  return std::fclose(file) == 0 && written;
}

// Opened for writing without being emptied: whether the file itself may be written.
bool MayWrite(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r+");
  if (file != nullptr) std::fclose(file);
  return file != nullptr;
}

bool RenameOver(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(from, to, error);  // replaces an existing target
  return !error;
}

}  // namespace

// Text mode, so that line ends are the system's own. A folder that allows no new file falls
// back to writing the file in place; a file that may not be written stays as it is.
int ReplaceFileContentPortably(const std::string& path, const std::string& text,
                               std::string* errMsg) {
  std::error_code error;
  std::string tempPath;
  if (path.empty() || path.find('\0') != std::string::npos || fs::is_directory(path, error) ||
      (fs::exists(path, error) && !MayWrite(path)) || !FreeTempName(path, &tempPath)) {
    return OpenFailure(path, errMsg);
  }
  errno = 0;
  std::FILE* file = std::fopen(tempPath.c_str(), "w");
  if (file == nullptr) {
    bool folderRefused = errno == EACCES && fs::is_regular_file(path, error);
    file = folderRefused ? std::fopen(path.c_str(), "w") : nullptr;
    if (file == nullptr) return OpenFailure(path, errMsg);
    return WriteText(file, text) ? Ok : WriteFailure(path, errMsg);
  }
  if (!WriteText(file, text) || !RenameOver(tempPath, path)) {
    std::remove(tempPath.c_str());
    return WriteFailure(path, errMsg);
  }
  return Ok;
}

}  // namespace inifile
