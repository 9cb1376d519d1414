// Replacing a file's whole content so that a failure leaves the old content in place.
// Internal to the library; the writer is its only user.
#ifndef QUELVANE_INIFILE_FILE_REPLACE_H_
#define QUELVANE_INIFILE_FILE_REPLACE_H_

#include <string>

namespace inifile {

// Writes text as the whole new content of the file at path: Ok, OpenFailed when the file
// cannot be created or opened for writing, WriteFailed when the content cannot be written
// and made durable. errMsg is set on failure only. A symbolic link at path is kept and the
// file it points to is replaced; an existing file keeps its permission bits. On Windows
// (file_replace_windows.cc) path is in the process's code page, "\n" is written as "\r\n",
// and a read-only target gives OpenFailed.
int ReplaceFileContent(const std::string& path, const std::string& text, std::string* errMsg);

// The same with the standard library only: a temporary file beside the target, renamed over
// it, without flushing to disk or keeping links and permission bits.
int ReplaceFileContentPortably(const std::string& path, const std::string& text,
                               std::string* errMsg);

}  // namespace inifile

#endif  // QUELVANE_INIFILE_FILE_REPLACE_H_
