// Small file helpers for the library's tests: a private temporary folder per test, and
// reading and writing whole files as bytes.
#ifndef QUELVANE_TESTS_UNIT_TEST_FILES_H_
#define QUELVANE_TESTS_UNIT_TEST_FILES_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "inifile/ini_file.h"

namespace testfiles {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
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

inline std::string DataPath(const std::string& name) {
  return std::string(TEST_DATA_DIR) + "/" + name;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    // create_directory is false for a folder that exists already: the folder is ours alone.
    std::random_device seed;
    std::error_code error;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      auto candidate =
          std::filesystem::temp_directory_path(error) / ("inifile-" + std::to_string(seed()));
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
    }
    EXPECT_FALSE(path_.empty()) << "no temporary folder";
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes the bytes to a file of that name in the folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    WriteFile(File(name), bytes);
    return File(name);
  }
  // Names of everything in the folder, sorted, one a line.
  std::string Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const auto& name : names) listing += name + "\n";
    return listing;
  }

 private:
  std::string path_;
};

// Loads the given INI text through a file in the folder; returns the load's code.
inline int LoadText(inifile::IniFile* doc, const TempDir& dir, const std::string& text) {
  std::string path = dir.File("input.ini");
  WriteFile(path, text);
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
