// Replacing a file's whole content: a temporary file beside the target, flushed and renamed
// over it so that a failure keeps the old file, wherever that keeps the file what it was;
// otherwise the file is written in place.
#include "inifile/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "inifile/ini_file.h"

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace inifile {
namespace {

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

// A link of /proc (as /proc/self/fd/1, where /dev/stdout leads) names an open file, not a
// path: its text may be "pipe:[...]", or a file of another mount namespace.
bool IsProcessLink(const std::string& link) {
#ifdef __linux__
  struct statfs info;
  return statfs(DirectoryOf(link).c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
#else
  (void)link;
  return false;
#endif
}

enum class Resolved { kFile, kProcessLink, kFailed };

// Follows symbolic links from path to the file they end at, which need not exist yet; stops
// at a link of /proc, which must be opened as it is.
Resolved ResolveLinks(const std::string& path, std::string* target) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = current;
      return Resolved::kFile;
    }
    if (IsProcessLink(current)) return Resolved::kProcessLink;
    std::string link(PATH_MAX, '\0');
    ssize_t got = readlink(current.c_str(), link.data(), link.size());
    if (got <= 0 || static_cast<size_t>(got) == link.size()) return Resolved::kFailed;
    link.resize(got);
    size_t slash = current.rfind('/');
    bool relative = link.front() != '/' && slash != std::string::npos;
    current = relative ? current.substr(0, slash + 1) + link : link;
  }
  return Resolved::kFailed;  // a loop of links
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

// Through the caller's path, so that the file stays the one it is: its links, owner,
// group, mount and kind. The old content is gone once the file is opened.
int WriteInPlace(const std::string& path, const std::string& text, std::string* errMsg) {
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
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

// A folder that takes no new file, or that is read-only while the file is not (a file
// mounted into it).
bool FolderRefused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Sticky folders, files mounted into place, and files of another file system.
bool RenameRefused(int error) {
  return error == EPERM || error == EACCES || error == EBUSY || error == EXDEV;
}

void FlushFolder(const std::string& target) {
  int fd = open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A failed save leaves no temporary file behind.
void DiscardTemp(int fd, const std::string& tempPath) {
  if (fd >= 0) close(fd);
  unlink(tempPath.c_str());
}

// Writes the temporary file, flushes it and renames it over the target. An existing file
// whose rename is refused is written in place instead.
int CommitTemp(int fd, const std::string& tempPath, const std::string& target, bool exists,
               const std::string& text, const std::string& path, std::string* errMsg) {
  if (!WriteFlushClose(fd, text)) {
    DiscardTemp(-1, tempPath);
    return WriteFailure(path, errMsg);
  }
  if (rename(tempPath.c_str(), target.c_str()) != 0) {
    int error = errno;
    DiscardTemp(-1, tempPath);
    bool inPlace = exists && RenameRefused(error);
    return inPlace ? WriteInPlace(path, text, errMsg) : WriteFailure(path, errMsg);
  }
  FlushFolder(target);
  return Ok;
}

// Replaces an existing regular file of one link by a new one that gets its owner, group
// and permission bits; where that cannot be, the file is written in place. Owner first,
// since changing it clears set-id bits.
int ReplaceExistingFile(const std::string& target, const struct stat& old, const std::string& text,
                        const std::string& path, std::string* errMsg) {
  std::string tempPath;
  int fd = CreateTemp(target, &tempPath);
  if (fd < 0) {
    return FolderRefused(errno) ? WriteInPlace(path, text, errMsg) : OpenFailure(path, errMsg);
  }
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    DiscardTemp(fd, tempPath);
    return WriteInPlace(path, text, errMsg);
  }
  if (fchmod(fd, old.st_mode & 07777) != 0) {
    DiscardTemp(fd, tempPath);
    return WriteFailure(path, errMsg);
  }
  return CommitTemp(fd, tempPath, target, true, text, path, errMsg);
}

// A new file appears whole or not at all.
int CreateNewFile(const std::string& target, const std::string& text, const std::string& path,
                  std::string* errMsg) {
  std::string tempPath;
  int fd = CreateTemp(target, &tempPath);
  if (fd < 0) return OpenFailure(path, errMsg);
  return CommitTemp(fd, tempPath, target, false, text, path, errMsg);
}

// A link to a file that does not exist yet creates that file.
int SaveToNewFile(const std::string& path, const std::string& text, std::string* errMsg) {
  std::string target;
  if (ResolveLinks(path, &target) != Resolved::kFile) return OpenFailure(path, errMsg);
  return CreateNewFile(target, text, path, errMsg);
}

}  // namespace

// Replaced by rename only where the new file can be what the old one was; everything else
// (devices, pipes, hard links, files of an owner or group the saver cannot give, links of
// /proc) is written in place through the path as given.
int ReplaceFileContent(const std::string& path, const std::string& text, std::string* errMsg) {
  // A NUL inside the path would silently name a shorter path.
  if (path.empty() || path.find('\0') != std::string::npos) return OpenFailure(path, errMsg);
  struct stat old = {};
  if (stat(path.c_str(), &old) != 0) {
    return errno == ENOENT ? SaveToNewFile(path, text, errMsg) : OpenFailure(path, errMsg);
  }
  if (S_ISDIR(old.st_mode)) return OpenFailure(path, errMsg);
  if (!S_ISREG(old.st_mode)) return WriteInPlace(path, text, errMsg);
  // A file we may not write stays as it is, even where the folder would allow replacing it.
  if (access(path.c_str(), W_OK) != 0) return OpenFailure(path, errMsg);
  if (old.st_nlink != 1) return WriteInPlace(path, text, errMsg);
  std::string target;
  switch (ResolveLinks(path, &target)) {
    case Resolved::kFile:
      return ReplaceExistingFile(target, old, text, path, errMsg);
    case Resolved::kProcessLink:
      return WriteInPlace(path, text, errMsg);
    case Resolved::kFailed:
      break;
  }
  return OpenFailure(path, errMsg);
}

}  // namespace inifile
