// The temporary folder: a random name tried until one is free, so that tests running at
// the same time never share a folder; owner-only, as mkdtemp would make it.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "tests/support/files.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// Makes a uniquely named folder when a TempDir is constructed, hands out paths and writes files
// inside it, and removes it with all its content on destruction. An empty path_ means that no
// folder could be made.
constexpr int kAttempts = 100;

std::string MakeFolder() {
  std::random_device seed;
  // Two draws fill the 64-bit seed, the first in its upper half.
  std::mt19937_64 engine((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) return "";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "quelvane-%016llx", static_cast<unsigned long long>(engine()));
    fs::path folder = base / name;
    // Creating the folder is also the test for a free name: an existing one gives false, and the
    // next name is tried.
    if (fs::create_directory(folder, error)) {
      fs::permissions(folder, fs::perms::owner_all, error);
      return folder.string();
    }
  }
  return "";
}

}  // namespace

TempDir::TempDir() : path_(MakeFolder()) { EXPECT_FALSE(path_.empty()) << "no temporary folder"; }

TempDir::~TempDir() {
  // Selects the overload that does not throw, as a destructor must not.
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  WriteFile(File(name), bytes);
  return File(name);
}

std::string TempDir::Listing() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting makes the listing comparable, so b and a give
  // "a\nb\n".
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const auto& name : names) listing += name + "\n";
  return listing;
}

}  // namespace testsupport
