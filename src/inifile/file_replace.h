// Replacing a file's whole content, by rename where that keeps the file what it was.
// Internal to the library; the writer is its only user.
#ifndef QUELVANE_INIFILE_FILE_REPLACE_H_
#define QUELVANE_INIFILE_FILE_REPLACE_H_

#include <cstddef>
#include <string>

#include "inifile/ini_file.h"
#include "inifile/messages.h"

namespace inifile {

// What both implementations share: how hard to look for a free temporary name, how much of
// the target's name a temporary name keeps. Failures are worded by messages.h.
constexpr int kMaxTempAttempts = 100;
constexpr size_t kTempNameStart = 64;

// Writes text as the whole new content of the file at path: Ok, OpenFailed when the file
// cannot be created or opened for writing, WriteFailed when the content cannot be written
// and made durable. errMsg is set on failure only; no temporary file is left behind.
// A regular file of one link whose owner and group the saver can give, in a folder that
// takes the rename, is replaced: a failure keeps the old content, symbolic links on the way
// are kept, and the file keeps its owner, group, permission bits, extended attributes and
// ACL. Anything else (hard links, another owner or group, a folder without room for a new
// file or refusing the rename, a path too long for a temporary name beside it, an attribute
// that cannot be given, devices, pipes, links of /proc) is written in place through path:
// it stays the same file. A regular file gets the room for the new text before any of it
// is overwritten, so that a full disk gives WriteFailed with the file as it was; only where
// the file system cannot reserve space (EOPNOTSUPP) may a disk that fills while writing
// leave it cut short.
// On Windows (file_replace_windows.cc) path is in the process's code page, "\n" is written
// as "\r\n", a replaced file keeps its DACL and attributes, and a read-only target gives
// OpenFailed.
int ReplaceFileContent(const std::string& path, const std::string& text, std::string* errMsg);

}  // namespace inifile

#endif  // QUELVANE_INIFILE_FILE_REPLACE_H_
