// Checks what cmake --install puts in a prefix, and that a separate project builds and
// runs against the installed library through find_package and through pkg-config.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

using testsupport::CommandResult;
using testsupport::Quote;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::TempDir;

namespace {

// Inspects a prefix that must already be filled under the staging folder, since nothing here
// installs into it. Two tests look only at the files it holds. The parameterised one configures,
// builds and runs an example project against it, and stops at the first step that fails because
// the next needs its result. Each mode has its own scratch folder for the build tree and the saved
// settings, so neither can pass on what the other left behind.
fs::path Prefix() { return fs::path(STAGE_DIR) / "prefix"; }

TEST(InstallTest, PrefixHoldsTheClientAndTheLibrary) {
  const char* files[] = {
      "bin/quelvane",
      "share/icons/hicolor/256x256/apps/quelvane.png",
      "share/applications/quelvane.desktop",
      "include/inifile/ini_file.h",
      "lib/libinifile.a",
      "lib/cmake/inifile/inifileConfig.cmake",
      "lib/cmake/inifile/inifileConfigVersion.cmake",
      "lib/cmake/inifile/inifileTargets.cmake",
      "lib/pkgconfig/inifile.pc",
  };
  for (const char* file : files) {
    EXPECT_TRUE(fs::is_regular_file(Prefix() / file)) << file;
  }
}

TEST(InstallTest, OnlyThePublicHeaderIsInstalled) {
  std::vector<std::string> headers;
  for (const auto& entry : fs::recursive_directory_iterator(Prefix() / "include")) {
    if (entry.is_regular_file()) headers.push_back(entry.path().filename().string());
  }
  // Names are collected without their folders, so a second ini_file.h elsewhere under include
  // would fail this too.
  EXPECT_EQ(headers, std::vector<std::string>{"ini_file.h"});
}

// The example project, configured in one of its two ways of finding the library.
struct ExampleMode {
  const char* name;
  // Goes into the command line unquoted, so the shell splits it into arguments; empty adds none.
  std::string configureArgs;
};

// GoogleTest finds this by argument type and prints the mode's name in its messages instead of raw
// bytes.
void PrintTo(const ExampleMode& mode, std::ostream* out) { *out << mode.name; }

class ExampleTest : public testing::TestWithParam<ExampleMode> {};

TEST_P(ExampleTest, BuildsAgainstTheInstalledLibraryAndEditsASettingsFile) {
  TempDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  fs::path source = fs::path(EXAMPLES_DIR) / "settings_editor";
  fs::path build = fs::path(scratch.path()) / "build";
  // Put before a command, the assignment holds for that command alone; the trailing space
  // separates the two.
  std::string env = "PKG_CONFIG_PATH=" + Quote((Prefix() / "lib/pkgconfig").string()) + " ";

  CommandResult configure =
      RunShell(env + Quote(CMAKE_COMMAND) + " -S " + Quote(source.string()) + " -B " +
               Quote(build.string()) + " -DCMAKE_PREFIX_PATH=" + Quote(Prefix().string()) + " " +
               GetParam().configureArgs + " 2>&1");
  ASSERT_EQ(configure.exitCode, 0) << configure.output;
  CommandResult compile =
      RunShell(Quote(CMAKE_COMMAND) + " --build " + Quote(build.string()) + " 2>&1");
  ASSERT_EQ(compile.exitCode, 0) << compile.output;

  fs::path saved = fs::path(scratch.path()) / "saved.ini";
  CommandResult run =
      RunShell(Quote((build / "settings_editor").string()) + " " +
               Quote((source / "settings.ini").string()) + " " + Quote(saved.string()) + " 2>&1");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The second line shows the settings after the edits: width goes from 800 to 1600, fullscreen
  // turns true and scale reads 1.00 instead of 1.50, in keeping with the saved file having no
  // scale key.
  EXPECT_EQ(run.output,
            "title=Demo width=800 height=480 fullscreen=false scale=1.50\n"
            "title=Demo width=1600 height=480 fullscreen=true scale=1.00\n"
            "player=Ayla\n");

  std::string text = ReadFile(saved);
  EXPECT_NE(text.find("[window]"), std::string::npos) << text;
  // The comment line must survive the saving, between its section and the key.
  EXPECT_NE(text.find("\n[player]\n#who plays\nname=Ayla\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("scale"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ExampleTest,
    testing::Values(ExampleMode{"FindPackage", ""},
                    ExampleMode{"PkgConfig", "-DSETTINGS_EDITOR_USE_PKG_CONFIG=ON"}),
    [](const testing::TestParamInfo<ExampleMode>& info) { return std::string(info.param.name); });

}  // namespace
