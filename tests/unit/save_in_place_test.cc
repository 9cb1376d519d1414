// Tests that a save succeeds wherever writing the file would, and keeps the file what it
// is: hard links, other users' files, sticky folders, files mounted into place, pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "inifile/ini_file.h"
#include "test_files.h"
#include "test_processes.h"

namespace {

using inifile::IniFile;
using testprocesses::AsNobody;
using testprocesses::InChild;
using testprocesses::kNobody;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

const char kOld[] = "[old]\nkept=yes\n";
const char kNew[] = "[new]\nk=v\n";

struct stat StatOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

int SaveNew(const std::string& path) {
  IniFile doc;
  doc.SetValue("new", "k", "v", "");
  return doc.SaveTo(path);
}

TEST(SaveInPlace, HardLinkedFileShowsTheNewTextUnderEveryName) {
  TempDir dir;
  const std::string path = dir.File("settings.ini"), other = dir.File("other.ini");
  WriteFile(path, kOld);
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  const ino_t inode = StatOf(path).st_ino;
  EXPECT_EQ(SaveNew(path), inifile::Ok);
  EXPECT_EQ(ReadFile(path), kNew);
  EXPECT_EQ(ReadFile(other), kNew);
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(StatOf(path).st_nlink, 2u);
  EXPECT_EQ(dir.Listing(), "other.ini\nsettings.ini\n");
}

TEST(SaveInPlace, FailureIsReportedAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("settings.ini");
  WriteFile(path, kOld);
  ASSERT_EQ(link(path.c_str(), dir.File("other.ini").c_str()), 0);
  IniFile doc;
  doc.SetValue("big", "k", std::string(100000, 'v'), "");
  EXPECT_EQ(testprocesses::UnderFileSizeLimit(4096, [&] { return doc.SaveTo(path); }),
            inifile::WriteFailed);
  EXPECT_EQ(doc.GetErrMsg(), "write " + path + " file failed");
  // The room is taken before the file is touched: the old text is whole under both names.
  EXPECT_EQ(ReadFile(path), kOld);
  EXPECT_EQ(ReadFile(dir.File("other.ini")), kOld);
  EXPECT_EQ(dir.Listing(), "other.ini\nsettings.ini\n");
}

// Who saves whose file, in a folder the saver may write: replaced (a new inode) only where
// the new file can get the old owner and group; both always stay.
TEST(SaveInPlace, OwnerAndGroupStayWhoeverSaves) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  struct Case {
    const char* what;
    bool asNobody;
    uid_t owner;
    gid_t group;
    bool replaced;
  } const cases[] = {
      {"nobody's own file", true, kNobody, kNobody, true},
      {"root's file, saved by nobody", true, 0, 0, false},
      {"nobody's file of root's group", true, kNobody, 0, false},
      {"nobody's file, saved by root", false, kNobody, kNobody, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
    const std::string path = dir.File("settings.ini");
    WriteFile(path, kOld);
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const ino_t inode = StatOf(path).st_ino;
    int code = c.asNobody ? AsNobody([&] { return SaveNew(path); }) : SaveNew(path);
    EXPECT_EQ(code, inifile::Ok) << c.what;
    EXPECT_EQ(ReadFile(path), kNew) << c.what;
    struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, c.owner) << c.what;
    EXPECT_EQ(after.st_gid, c.group) << c.what;
    EXPECT_EQ(after.st_mode & 07777, 0666u) << c.what;
    EXPECT_EQ(after.st_ino != inode, c.replaced) << c.what;
    EXPECT_EQ(dir.Listing(), "settings.ini\n") << c.what;
  }
}

// As /tmp: everyone may add files, but only a file's owner may replace it.
TEST(SaveInPlace, AnotherUsersFileInAStickyFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  const std::string path = dir.File("settings.ini");
  WriteFile(path, kOld);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  EXPECT_EQ(AsNobody([&] { return SaveNew(path); }), inifile::Ok);
  EXPECT_EQ(ReadFile(path), kNew);
  EXPECT_EQ(StatOf(path).st_uid, 0u);
  EXPECT_EQ(dir.Listing(), "settings.ini\n");
}

// A file bind-mounted over another, as containers are handed their configuration; the
// folder around it writable (the rename is refused as busy) or read-only.
TEST(SaveInPlace, FileMountedIntoPlace) {
  for (bool readOnlyFolder : {false, true}) {
    TempDir host, container;
    const std::string source = host.File("config.ini"), path = container.File("settings.ini");
    WriteFile(source, kOld);
    WriteFile(path, "placeholder\n");
    std::string listing;
    auto mountFile = [&] {
      if (!testprocesses::EnterOwnMountNamespace()) return false;
      const char* folder = container.path().c_str();
      if (readOnlyFolder &&
          (mount(folder, folder, "none", MS_BIND, nullptr) != 0 ||
           mount("none", folder, "none", MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)) {
        return false;
      }
      return mount(source.c_str(), path.c_str(), "none", MS_BIND, nullptr) == 0;
    };
    int code = InChild(mountFile, [&] {
      int saved = SaveNew(path);
      // Seen from inside, where a temporary file would have been left.
      return container.Listing() == "settings.ini\n" ? saved : 99;
    });
    if (code == -1) GTEST_SKIP() << "this machine refuses a mount namespace or a bind mount";
    EXPECT_EQ(code, inifile::Ok) << readOnlyFolder;
    EXPECT_EQ(ReadFile(source), kNew) << readOnlyFolder;
    EXPECT_EQ(ReadFile(path), "placeholder\n") << readOnlyFolder;
    EXPECT_EQ(host.Listing(), "config.ini\n") << readOnlyFolder;
  }
}

// /dev/stdout leads through a link of /proc to the pipe itself, which is no path.
TEST(SaveInPlace, StandardOutputThatIsAPipe) {
  int code = -1;
  std::string output = testprocesses::OutputOfChild([] { return SaveNew("/dev/stdout"); }, &code);
  EXPECT_EQ(code, inifile::Ok);
  EXPECT_EQ(output, kNew);
}

// A path of nearly PATH_MAX bytes opens, but a temporary name beside it would be too long.
TEST(SaveInPlace, PathWithNoRoomForATemporaryName) {
  TempDir dir;
  const std::string name = "settings.ini";
  const size_t folderSize = PATH_MAX - 2 - name.size();
  std::string folder = dir.path();
  while (folder.size() < folderSize) {  // names of 1 to 200 bytes (NAME_MAX is 255)
    size_t need = folderSize - folder.size() - 1;
    folder += "/" + std::string(need <= 200 ? need : std::min<size_t>(200, need - 2), 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << std::strerror(errno);
  }
  const std::string path = folder + "/" + name;
  ASSERT_EQ(path.size(), static_cast<size_t>(PATH_MAX - 1));
  WriteFile(path, kOld);
  const ino_t inode = StatOf(path).st_ino;
  EXPECT_EQ(SaveNew(path), inifile::Ok);
  EXPECT_EQ(ReadFile(path), kNew);
  EXPECT_EQ(StatOf(path).st_ino, inode);
}

// Written through the file that standard output already is, not renamed over it.
TEST(SaveInPlace, StandardOutputThatIsARegularFile) {
  TempDir dir;
  const std::string path = dir.File("out.ini");
  WriteFile(path, kOld);
  const ino_t inode = StatOf(path).st_ino;
  auto redirect = [&] {
    int fd = open(path.c_str(), O_WRONLY);
    return fd >= 0 && dup2(fd, STDOUT_FILENO) >= 0 && close(fd) == 0;
  };
  EXPECT_EQ(InChild(redirect, [] { return SaveNew("/dev/stdout"); }), inifile::Ok);
  EXPECT_EQ(ReadFile(path), kNew);
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(dir.Listing(), "out.ini\n");
}

}  // namespace
