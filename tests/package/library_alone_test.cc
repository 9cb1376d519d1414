// The INI library and the config reader on a machine without the client's libraries: the
// tree configures, builds and installs them alone with GTK's and WebKit's pkg-config
// files out of sight.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

using testsupport::CommandResult;
using testsupport::Quote;
using testsupport::RunShell;
using testsupport::TempDir;

namespace {

std::string Configure(const fs::path& build, const std::string& options) {
  return Quote(CMAKE_COMMAND) + " -S " + Quote(PROJECT_SOURCE_DIR) + " -B " +
         Quote(build.string()) + " " + options + " 2>&1";
}

TEST(LibraryAlone, BuildsAndInstallsWithoutGtkOrWebKit) {
  TempDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  fs::path root(scratch.path());
  fs::create_directory(root / "no-pkg-config");
  std::string hidden =
      "PKG_CONFIG_LIBDIR=" + Quote((root / "no-pkg-config").string()) + " PKG_CONFIG_PATH= ";

  // The client needs GTK: if it still configured, the libraries would not be out of sight.
  CommandResult client = RunShell(hidden + Configure(root / "client", ""));
  EXPECT_NE(client.exitCode, 0) << client.output;
  EXPECT_NE(client.output.find("gtk+-3.0"), std::string::npos) << client.output;

  fs::path build = root / "build";
  CommandResult configure =
      RunShell(hidden + Configure(build,
                                  "-DQUELVANE_BUILD_CLIENT=OFF -DQUELVANE_BUILD_TESTS=OFF "
                                  "-DQUELVANE_BUILD_BENCHMARKS=OFF"));
  ASSERT_EQ(configure.exitCode, 0) << configure.output;
  CommandResult compile =
      RunShell(Quote(CMAKE_COMMAND) + " --build " + Quote(build.string()) + " -j 2 2>&1");
  ASSERT_EQ(compile.exitCode, 0) << compile.output;
  EXPECT_TRUE(fs::is_regular_file(build / "src/config/libconfig.a"));
  EXPECT_FALSE(fs::exists(build / "quelvane"));

  fs::path prefix = root / "prefix";
  CommandResult install = RunShell(Quote(CMAKE_COMMAND) + " --install " + Quote(build.string()) +
                                   " --prefix " + Quote(prefix.string()) + " 2>&1");
  ASSERT_EQ(install.exitCode, 0) << install.output;
  EXPECT_TRUE(fs::is_regular_file(prefix / "lib/libinifile.a"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "include/inifile/ini_file.h"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "lib/cmake/inifile/inifileConfig.cmake"));
}

}  // namespace
