// Whole files as bytes, for tests: read all of one, or write one afresh.
#ifndef QUELVANE_TESTS_SUPPORT_FILES_H_
#define QUELVANE_TESTS_SUPPORT_FILES_H_

#include <filesystem>
#include <string>

namespace testsupport {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Replaces the file's content with the bytes; false when they could not all be written.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testsupport

#endif  // QUELVANE_TESTS_SUPPORT_FILES_H_
