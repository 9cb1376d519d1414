// A private temporary folder for one test: made fresh under the system's temporary folder,
// removed with everything in it. Portable C++17, for every build of the tests.
#ifndef QUELVANE_TESTS_SUPPORT_TEMP_DIR_H_
#define QUELVANE_TESTS_SUPPORT_TEMP_DIR_H_

#include <string>

namespace testsupport {

class TempDir {
 public:
  // Makes the folder; path() is empty (and the test has failed) when none could be made.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string File(const std::string& name) const;
  // Writes the bytes to a file of that name in the folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // Names of everything in the folder, sorted, one a line.
  std::string Listing() const;

 private:
  std::string path_;
};

}  // namespace testsupport

#endif  // QUELVANE_TESTS_SUPPORT_TEMP_DIR_H_
