// Checks the client's Debian package: its name, control fields and files, and that the
// unpacked client starts, finds its desktop entry and icon, and can be installed for real.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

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

// Finds the one package in the staging folder and examines it through dpkg-deb and dpkg, comparing
// what they print with the expected values. The fixture locates the package before each test;
// tests that need its files on disk call Unpack and then read or run what lies under the root it
// returns. The paths here have no leading slash, so they can be joined to that root or prefixed
// with "./" to match an archive listing. The last test works on the machine itself, through
// apt-get.
const char kBinary[] = "usr/bin/quelvane";
const char kDesktopEntry[] = "usr/share/applications/quelvane.desktop";
const char kIcon[] = "usr/share/icons/hicolor/256x256/apps/quelvane.png";
const char kNoDisplayMessage[] = "Call to RegisterClassEx failed!";

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// This is the architecture of the machine running the tests, so a package built for another one
// fails the name and control field checks.
std::string Architecture() { return Trimmed(RunShell("dpkg --print-architecture").output); }

// The one .deb that the staging step built, or an empty path.
fs::path FindDeb() {
  fs::path found;
  std::error_code error;
  // With the error argument a missing folder gives an empty range instead of an exception, so
  // SetUp can fail with its own message.
  for (const auto& entry : fs::directory_iterator(fs::path(STAGE_DIR) / "deb", error)) {
    if (entry.path().extension() != ".deb") continue;
    // With a second package, such as one left from an earlier version, the directory order would
    // decide which one is tested, so neither is taken.
    if (!found.empty()) return {};
    found = entry.path();
  }
  return found;
}

std::string ControlField(const fs::path& deb, const std::string& field) {
  // Given a single field, dpkg-deb prints its value without the name. The exit code is not looked
  // at; a failed call shows up as a value that does not match.
  return Trimmed(RunShell("dpkg-deb -f " + Quote(deb.string()) + " " + field).output);
}

// Runs the client with no display in an empty folder; standard error goes to a file.
CommandResult RunWithoutDisplay(const fs::path& binary, const fs::path& folder,
                                std::string* errors) {
  fs::path errFile = folder / "stderr.txt";
  // Dropping both variables hides X11 and Wayland displays even on a desktop session, and env
  // passes on the client's exit code. Both paths must be absolute, because they are resolved after
  // the cd.
  CommandResult result =
      RunShell("cd " + Quote(folder.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
               Quote(binary.string()) + " 2>" + Quote(errFile.string()));
  *errors = ReadFile(errFile);
  return result;
}

class DebTest : public testing::Test {
 protected:
  void SetUp() override {
    deb = FindDeb();
    ASSERT_FALSE(deb.empty()) << "expected exactly one .deb in " << STAGE_DIR << "/deb";
    ASSERT_FALSE(scratch.path().empty());
  }

  // Unpacks the package into scratch/root as dpkg would install it under /.
  fs::path Unpack() {
    fs::path root = fs::path(scratch.path()) / "root";
    CommandResult result =
        RunShell("dpkg -x " + Quote(deb.string()) + " " + Quote(root.string()) + " 2>&1");
    // ASSERT needs a function returning void, so a failed unpacking is recorded here and the
    // calling test goes on with the root it gets.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return root;
  }

  fs::path deb;
  TempDir scratch;
};

TEST_F(DebTest, NameAndControlFieldsDescribeTheClient) {
  // Version 1.2.3 on amd64 must give quelvane_1.2.3_amd64.deb.
  EXPECT_EQ(deb.filename().string(),
            std::string("quelvane_") + PROJECT_VERSION + "_" + Architecture() + ".deb");
  struct Field {
    const char* name;
    std::string expected;
  };
  const Field fields[] = {
      {"Package", "quelvane"}, {"Version", PROJECT_VERSION}, {"Architecture", Architecture()},
      {"Section", "games"},    {"Priority", "optional"},
  };
  for (const Field& field : fields) {
    EXPECT_EQ(ControlField(deb, field.name), field.expected) << field.name;
  }
  EXPECT_NE(ControlField(deb, "Maintainer"), "");
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the text and leaves the rest free.
  EXPECT_EQ(ControlField(deb, "Description").rfind("Desktop client for the Quelvane", 0), 0u);

  // Computed from the binary: the libraries it links must be named.
  std::string depends = ControlField(deb, "Depends");
  for (const char* package : {"libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0"}) {
    // A substring search accepts any version constraint after the name, as in "libc6 (>= 2.34)".
    EXPECT_NE(depends.find(package), std::string::npos) << package << " not in " << depends;
  }
}

TEST_F(DebTest, HoldsOnlyTheClientFilesOwnedByRoot) {
  CommandResult listing = RunShell("dpkg-deb -c " + Quote(deb.string()));
  ASSERT_EQ(listing.exitCode, 0);
  std::set<std::string> files;
  std::istringstream lines(listing.output);
  std::string mode, owner, size, date, time, path;
  // Each listing line is split at white space into six words. A path with a space or a link with
  // its target would add words and shift the lines after it.
  while (lines >> mode >> owner >> size >> date >> time >> path) {
    EXPECT_EQ(owner, "root/root") << path;
    // A leading "-" marks a regular file; folders stay out of the set, though their owner is
    // checked as well.
    if (mode[0] == '-') files.insert(path);
    if (path == std::string("./") + kBinary) {
      EXPECT_EQ(mode, "-rwxr-xr-x");
    }
  }
  const std::set<std::string> expected = {
      std::string("./") + kBinary, std::string("./") + kDesktopEntry, std::string("./") + kIcon};
  EXPECT_EQ(files, expected);
}

TEST_F(DebTest, UnpackedClientReportsMissingDisplayAndExitsWithOne) {
  fs::path root = Unpack();
  std::string errors;
  CommandResult result = RunWithoutDisplay(root / kBinary, scratch.path(), &errors);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(errors.find(kNoDisplayMessage), std::string::npos) << errors;
}

TEST_F(DebTest, DesktopEntryIsValidAndNamesTheInstalledBinaryAndIcon) {
  fs::path root = Unpack();
  fs::path entry = root / kDesktopEntry;
  CommandResult validate = RunShell("desktop-file-validate " + Quote(entry.string()) + " 2>&1");
  EXPECT_EQ(validate.exitCode, 0) << validate.output;
  // The validator can print warnings and still exit with 0, so its output must be empty too.
  EXPECT_EQ(validate.output, "");

  std::string text = ReadFile(entry);
  // The newlines on both sides demand the whole line: "Exec=quelvane --flag" or "TryExec=quelvane"
  // would not match.
  EXPECT_NE(text.find("\nExec=quelvane\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=quelvane\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nName=Quelvane\n"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(root / "usr/bin" / "quelvane"));

  std::string icon = RunShell("file -b " + Quote((root / kIcon).string())).output;
  EXPECT_NE(icon.find("PNG image data, 256 x 256"), std::string::npos) << icon;
}

// A real install changes the machine, so it runs only when asked for.
TEST_F(DebTest, AptInstallsStartsAndRemovesTheClient) {
  const char* allowed = std::getenv("QUELVANE_TEST_APT_INSTALL");
  if (allowed == nullptr || std::string(allowed) != "1") {
    GTEST_SKIP() << "set QUELVANE_TEST_APT_INSTALL=1 to install the package on this machine";
  }
  // The single quotes keep the shell from expanding ${Status}. Going on with an installed package
  // would end in the removal below, taking away the user's own copy.
  if (RunShell("dpkg-query -W -f='${Status}' quelvane 2>/dev/null").output ==
      "install ok installed") {
    GTEST_SKIP() << "quelvane is already installed here; left as it is";
  }
  CommandResult install = RunShell("DEBIAN_FRONTEND=noninteractive apt-get install -y -q " +
                                   Quote(deb.string()) + " 2>&1");
  ASSERT_EQ(install.exitCode, 0) << install.output;

  std::string errors;
  // The checks from here to the removal are EXPECT, so a failed one does not leave the package
  // installed.
  CommandResult run = RunWithoutDisplay("/usr/bin/quelvane", scratch.path(), &errors);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(errors.find(kNoDisplayMessage), std::string::npos) << errors;
  EXPECT_TRUE(fs::exists("/usr/share/applications/quelvane.desktop"));
  EXPECT_TRUE(fs::exists("/usr/share/icons/hicolor/256x256/apps/quelvane.png"));

  CommandResult remove =
      RunShell("DEBIAN_FRONTEND=noninteractive apt-get remove -y -q quelvane 2>&1");
  EXPECT_EQ(remove.exitCode, 0) << remove.output;
  EXPECT_FALSE(fs::exists("/usr/bin/quelvane"));
}

}  // namespace
