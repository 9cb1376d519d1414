// Helpers of the packaging tests: run a shell command and take its output, quote
// paths for the shell, read files, and hold a scratch folder for one test.
#ifndef QUELVANE_TESTS_PACKAGE_COMMAND_H_
#define QUELVANE_TESTS_PACKAGE_COMMAND_H_

#include <filesystem>
#include <string>

struct CommandResult {
  int exitCode = -1;   // -1 when the command did not end normally
  std::string output;  // its standard output
};

// Runs the command through /bin/sh; add "2>&1" to take standard error as well.
CommandResult RunCommand(const std::string& command);
std::string Quote(const std::string& text);
std::string ReadFile(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

#endif  // QUELVANE_TESTS_PACKAGE_COMMAND_H_
