// Replacing a file's whole content: a temporary file beside the target, flushed and renamed
// over it so that a failure keeps the old file, wherever that keeps the file what it was;
// otherwise the file is written in place.
#include "inifile/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "inifile/ini_file.h"

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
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

// Room for `size` bytes from the start of the file, taken before any byte of it is
// overwritten. True also where the file system reserves nothing (then a full disk found
// while writing leaves the file cut short); false, with the file as it was, when there is
// no room.
bool ReserveSpace(int fd, off_t size, off_t oldSize) {
  if (size == 0) return true;
  int error;
  do {
#ifdef __linux__
    // Not posix_fallocate: where the file system has no fallocate, glibc writes into the file.
    error = fallocate(fd, 0, 0, size) == 0 ? 0 : errno;
#else
    error = posix_fallocate(fd, 0, size);
#endif
  } while (error == EINTR);
  if (error == 0 || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) return true;
  // A reservation that failed part way may have taken blocks past the old end.
  int restored = ftruncate(fd, oldSize);
  (void)restored;
  return false;
}

// Space first, then the text from the start, the flush, and the cut to the new length.
bool RewriteRegularFile(int fd, const std::string& text, off_t oldSize) {
  off_t newSize = static_cast<off_t>(text.size());
  if (!ReserveSpace(fd, std::max(oldSize, newSize), oldSize)) return false;
  return WriteAll(fd, text) && Flush(fd) && ftruncate(fd, newSize) == 0 &&
         (newSize >= oldSize || Flush(fd));
}

// Through the caller's path, so that the file stays the one it is: its links, owner,
// group, mount and kind.
int WriteInPlace(const std::string& path, const std::string& text, std::string* errMsg) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return OpenFailure(path, errMsg);
  struct stat info = {};
  if (fstat(fd, &info) != 0) {
    close(fd);
    return WriteFailure(path, errMsg);
  }
  bool written = S_ISREG(info.st_mode) ? RewriteRegularFile(fd, text, info.st_size)
                                       : WriteAll(fd, text) && Flush(fd);
  return close(fd) == 0 && written ? Ok : WriteFailure(path, errMsg);
}

#ifdef __linux__
// Fills *out by a call of the xattr family, given a buffer and its size, which answers
// ERANGE when the list grew since it was measured.
template <typename Call>
bool ReadSized(Call call, std::string* out) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    ssize_t size = call(nullptr, 0);
    if (size < 0) return false;
    out->resize(static_cast<size_t>(size));
    if (size == 0) return true;
    ssize_t got = call(out->data(), out->size());
    if (got >= 0) {
      out->resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

// The names of a list from listxattr, each ended by a NUL.
std::vector<std::string> NamesOf(const std::string& list) {
  std::vector<std::string> names;
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find('\0', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool NoAttributes(int error) { return error == ENOTSUP || error == ENOSYS; }

// The new file gets every extended attribute of the old one, its access control list
// (system.posix_acl_access) included, and loses any it got that the old one lacks (a
// folder's default ACL). False when one cannot be read or set.
bool CopyAttributes(const std::string& from, int to) {
  std::string list;
  auto listOld = [&](char* buffer, size_t size) { return listxattr(from.c_str(), buffer, size); };
  if (!ReadSized(listOld, &list) && !NoAttributes(errno)) return false;
  std::vector<std::string> names = NamesOf(list);
  for (const std::string& name : names) {
    std::string value;
    auto getOld = [&](char* buffer, size_t size) {
      return getxattr(from.c_str(), name.c_str(), buffer, size);
    };
    if (!ReadSized(getOld, &value)) {
      if (errno == ENODATA) continue;  // removed since it was listed
      return false;
    }
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  std::string given;
  auto listNew = [&](char* buffer, size_t size) { return flistxattr(to, buffer, size); };
  if (!ReadSized(listNew, &given)) return NoAttributes(errno);
  for (const std::string& name : NamesOf(given)) {
    bool kept = std::find(names.begin(), names.end(), name) != names.end();
    if (!kept && fremovexattr(to, name.c_str()) != 0) return false;
  }
  return true;
}
#else
bool CopyAttributes(const std::string&, int) { return true; }
#endif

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

// Replaces an existing regular file of one link by a new one that gets its owner, group,
// permission bits, extended attributes and ACL; where that cannot be, the file is written
// in place. Owner first, since changing it clears set-id bits.
int ReplaceExistingFile(const std::string& target, const struct stat& old, const std::string& text,
                        const std::string& path, std::string* errMsg) {
  std::string tempPath;
  int fd = CreateTemp(target, &tempPath);
  // No inode left for a new file is no reason to fail: the old file needs none; nor is a
  // temporary name beside a path near PATH_MAX that would be longer than the path itself.
  if (fd < 0) {
    bool inPlace =
        FolderRefused(errno) || errno == ENOSPC || errno == EDQUOT || errno == ENAMETOOLONG;
    return inPlace ? WriteInPlace(path, text, errMsg) : OpenFailure(path, errMsg);
  }
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    DiscardTemp(fd, tempPath);
    return WriteInPlace(path, text, errMsg);
  }
  if (fchmod(fd, old.st_mode & 07777) != 0) {
    DiscardTemp(fd, tempPath);
    return WriteFailure(path, errMsg);
  }
  // After the permission bits, which would otherwise change the ACL's mask.
  if (!CopyAttributes(target, fd)) {
    DiscardTemp(fd, tempPath);
    return WriteInPlace(path, text, errMsg);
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
