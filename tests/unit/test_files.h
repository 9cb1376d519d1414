// File helpers of the library's tests over tests/support: the test data folder, and loading
// a document from given text, through a file or (on POSIX) through a pipe, and the saved
// text form of the platform.
#ifndef QUELVANE_TESTS_UNIT_TEST_FILES_H_
#define QUELVANE_TESTS_UNIT_TEST_FILES_H_

#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "inifile/ini_file.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace testfiles {

inline std::string DataPath(const std::string& name) {
  return std::string(TEST_DATA_DIR) + "/" + name;
}

// The bytes a saved file holds for text written with "\n" line ends: the system's text form.
inline std::string InTextForm(const std::string& text) {
#ifdef _WIN32
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  return crlf;
#else
  return text;
#endif
}

// Loads the given INI text through a file in the folder; returns the load's code.
inline int LoadText(inifile::IniFile* doc, const testsupport::TempDir& dir,
                    const std::string& text) {
  std::string path = dir.Write("input.ini", text);
  return doc->Load(path);
}

#ifndef _WIN32
// Loads `path`, a pipe, while another thread writes `text` into it.
inline int LoadThroughPipe(inifile::IniFile* doc, const std::string& path,
                           const std::string& text) {
  std::thread writer([&] {
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    size_t done = 0;
    while (done < text.size()) {
      ssize_t wrote = write(fd, text.data() + done, text.size() - done);
      if (wrote <= 0) break;
      done += static_cast<size_t>(wrote);
    }
    close(fd);
  });
  int code = doc->Load(path);
  int unblock = open(path.c_str(), O_RDONLY | O_NONBLOCK);  // in case the load never opened it
  writer.join();
  if (unblock >= 0) close(unblock);
  return code;
}
#endif

}  // namespace testfiles

#endif  // QUELVANE_TESTS_UNIT_TEST_FILES_H_
