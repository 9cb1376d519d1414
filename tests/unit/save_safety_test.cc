// Tests that a save which fails says so and loses nothing: missing folders, full file
// systems, permission bits, symbolic links, unwritable files and folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "inifile/ini_file.h"
#include "test_files.h"
#include "test_processes.h"

namespace {

using inifile::IniFile;
using testprocesses::AsNobody;
using testprocesses::UnderFileSizeLimit;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

const char kOld[] = "[old]\nkept=yes\n";

// A document whose text is far larger than a small file system.
void FillLarge(IniFile* doc) {
  const std::string value(1000, 'v');
  for (int i = 0; i < 300; ++i) doc->SetValue("big", "k" + std::to_string(i), value, "");
}

mode_t ModeOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(SaveFailure, FolderThatDoesNotExist) {
  TempDir dir;
  IniFile doc;
  doc.SetValue("s", "k", "v", "");
  const std::string path = dir.File("no/such/folder/out.ini");
  EXPECT_EQ(doc.SaveTo(path), inifile::OpenFailed);
  EXPECT_EQ(doc.GetErrMsg(), "open " + path + " file failed");
  EXPECT_EQ(dir.Listing(), "");
}

TEST(SaveFailure, PathsThatNameNoFile) {
  TempDir dir;
  IniFile doc;
  doc.SetValue("s", "k", "v", "");
  EXPECT_EQ(doc.SaveTo(dir.path()), inifile::OpenFailed);
  EXPECT_EQ(doc.GetErrMsg(), "open " + dir.path() + " file failed");
  EXPECT_EQ(doc.SaveTo(""), inifile::OpenFailed);
  EXPECT_EQ(doc.GetErrMsg(), "open  file failed");
  const std::string withNul = dir.File("a") + std::string("\0b", 2);
  EXPECT_EQ(doc.SaveTo(withNul), inifile::OpenFailed);
  EXPECT_EQ(dir.Listing(), "");
}

TEST(SaveFailure, SaveWithoutAPathOfALastLoad) {
  IniFile doc;
  doc.SetValue("s", "k", "v", "");
  EXPECT_EQ(doc.Save(), inifile::OpenFailed);
  EXPECT_EQ(doc.GetErrMsg(), "open  file failed");
}

TEST(SaveFailure, DeviceThatIsAlwaysFull) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
  IniFile doc;
  doc.SetValue("s", "k", "v", "");
  EXPECT_EQ(doc.SaveTo("/dev/full"), inifile::WriteFailed);
  EXPECT_EQ(doc.GetErrMsg(), "write /dev/full file failed");
}

// A tmpfs of 64 KiB mounted for the test: the new text does not fit, the old file stays.
class FullFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    if (mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) umount2(dir.path().c_str(), MNT_DETACH);
  }
  TempDir dir;
  bool mounted = false;
};

TEST_F(FullFileSystem, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::string path = dir.File("settings.ini");
  WriteFile(path, kOld);
  IniFile doc;
  ASSERT_EQ(doc.Load(path), inifile::Ok);
  FillLarge(&doc);
  EXPECT_EQ(doc.Save(), inifile::WriteFailed);
  EXPECT_EQ(doc.GetErrMsg(), "write " + path + " file failed");
  EXPECT_EQ(ReadFile(path), kOld);
  EXPECT_EQ(dir.Listing(), "settings.ini\n");

  // Once the text fits, the same document saves.
  doc.RemoveSection("big");
  EXPECT_EQ(doc.Save(), inifile::Ok);
  EXPECT_EQ(ReadFile(path), kOld);
}

TEST_F(FullFileSystem, NewFileThatDoesNotFitIsNotLeftBehind) {
  IniFile doc;
  FillLarge(&doc);
  EXPECT_EQ(doc.SaveTo(dir.File("new.ini")), inifile::WriteFailed);
  EXPECT_EQ(dir.Listing(), "");
}

// The file size limit makes every write past it fail, as a full disk does: at once, or
// only after the first pieces of a large text were written.
TEST(SaveFailure, WriteLimitKeepsTheOldFile) {
  for (rlim_t limit : {rlim_t{4096}, rlim_t{200 * 1024}}) {
    TempDir dir;
    const std::string path = dir.File("settings.ini");
    WriteFile(path, kOld);
    IniFile doc;
    FillLarge(&doc);
    EXPECT_EQ(UnderFileSizeLimit(limit, [&] { return doc.SaveTo(path); }), inifile::WriteFailed)
        << limit;
    EXPECT_EQ(ReadFile(path), kOld) << limit;
    EXPECT_EQ(dir.Listing(), "settings.ini\n") << limit;
  }
}

// A disk that is full, of space or of inodes, on a small tmpfs mounted in a mount namespace
// of the test's own: in place (a hard-linked file) and by replacement, the old file is whole
// after every failure, and a folder without inodes still takes the text in place.
TEST(SaveFailure, FullDiskOfItsOwnKeepsTheOldFileWhole) {
  struct Case {
    const char* what;
    bool hardLinked;
    bool noInodes;
    bool large;
    int code;
  } const cases[] = {
      {"replacement, no space", false, false, true, inifile::WriteFailed},
      {"in place, no space", true, false, true, inifile::WriteFailed},
      {"replacement, no inode", false, true, false, inifile::Ok},
      {"replacement, no inode, no space", false, true, true, inifile::WriteFailed},
      {"in place, no inode", true, true, false, inifile::Ok},
      {"in place, no inode, no space", true, true, true, inifile::WriteFailed},
  };
  constexpr int kWrongContent = 90, kTemporaryLeft = 91, kFillFailed = 92;
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("settings.ini"), other = dir.File("other.ini");
    auto mountSmall = [&] {
      return testprocesses::EnterOwnMountNamespace() &&
             mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k,nr_inodes=16") == 0;
    };
    int code = testprocesses::InChild(mountSmall, [&] {
      WriteFile(path, kOld);
      if (c.hardLinked && link(path.c_str(), other.c_str()) != 0) return kFillFailed;
      for (int i = 0; c.noInodes; ++i) {
        std::string fill = dir.File("fill-" + std::to_string(i));
        int fd = open(fill.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
          if (errno != ENOSPC) return kFillFailed;
          break;
        }
        close(fd);
      }
      IniFile doc;
      if (c.large) {
        FillLarge(&doc);
      } else {
        doc.SetValue("new", "k", "v", "");
      }
      int saved = doc.SaveTo(path);
      const std::string expected = saved == inifile::Ok ? "[new]\nk=v\n" : kOld;
      if (ReadFile(path) != expected || (c.hardLinked && ReadFile(other) != expected)) {
        return kWrongContent;
      }
      if (dir.Listing().find(".tmp-") != std::string::npos) return kTemporaryLeft;
      return saved;
    });
    if (code == -1) GTEST_SKIP() << "this machine refuses a mount namespace or a tmpfs";
    EXPECT_EQ(code, c.code) << c.what;
  }
}

// The temporary file beside a target whose name is near the system's limit must still fit.
TEST(SaveSuccess, ReplacesAFileWithAVeryLongName) {
  TempDir dir;
  const std::string path = dir.File(std::string(250, 'a') + ".ini");
  WriteFile(path, kOld);
  IniFile doc;
  ASSERT_EQ(doc.Load(path), inifile::Ok);
  ASSERT_EQ(doc.SetStringValue("old", "kept", "no"), inifile::Ok);
  EXPECT_EQ(doc.Save(), inifile::Ok) << doc.GetErrMsg();
  EXPECT_EQ(ReadFile(path), "[old]\nkept=no\n");
  EXPECT_EQ(dir.Listing(), std::string(250, 'a') + ".ini\n");
}

// A large text arrives whole and in order.
TEST(SaveSuccess, LargeDocumentIsWrittenWhole) {
  TempDir dir;
  IniFile doc;
  FillLarge(&doc);
  std::string expected = "[big]\n";
  for (int i = 0; i < 300; ++i)
    expected += "k" + std::to_string(i) + "=" + std::string(1000, 'v') + "\n";
  ASSERT_EQ(doc.SaveTo(dir.File("big.ini")), inifile::Ok);
  EXPECT_EQ(ReadFile(dir.File("big.ini")), expected);
}

TEST(SaveSuccess, ReplacesTheContentAndKeepsPermissionBits) {
  for (mode_t mode : {0600, 0640, 0604, 0755, 0664}) {
    TempDir dir;
    const std::string path = dir.File("settings.ini");
    WriteFile(path, kOld);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    IniFile doc;
    ASSERT_EQ(doc.Load(path), inifile::Ok);
    doc.SetValue("old", "kept", "no", "");
    EXPECT_EQ(doc.Save(), inifile::Ok) << doc.GetErrMsg();
    EXPECT_EQ(ReadFile(path), "[old]\nkept=no\n");
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(dir.Listing(), "settings.ini\n");
  }
}

TEST(SaveSuccess, NewFileFollowsTheUmask) {
  TempDir dir;
  mode_t previous = umask(027);
  IniFile doc;
  doc.SetValue("s", "k", "v", "");
  int code = doc.SaveTo(dir.File("new.ini"));
  umask(previous);
  EXPECT_EQ(code, inifile::Ok);
  EXPECT_EQ(ModeOf(dir.File("new.ini")), 0640u);
}

TEST(SaveSuccess, KeepsAnEarlierErrorMessage) {
  TempDir dir;
  IniFile doc;
  std::string value;
  doc.GetStringValue("missing", "k", &value);
  EXPECT_EQ(doc.SaveTo(dir.File("out.ini")), inifile::Ok);
  EXPECT_EQ(doc.GetErrMsg(), "not find the section missing");
}

// An ACL as the kernel's xattr holds it: version 2, then (tag, permissions, id) entries in
// tag order. Tags: the owner 1, a named user 2, the owning group 4, a named group 8, the
// mask 16, others 32.
std::string AclAttribute(std::initializer_list<std::array<uint32_t, 3>> entries) {
  auto put = [](std::string* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
  };
  std::string acl;
  put(&acl, 2, 4);
  for (const auto& entry : entries) {
    put(&acl, entry[0], 2);
    put(&acl, entry[1], 2);
    put(&acl, entry[2], 4);
  }
  return acl;
}

// The attribute's value, or "<none>".
std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  ssize_t got = getxattr(path.c_str(), name, value.data(), value.size());
  return got < 0 ? "<none>" : value.substr(0, got);
}

bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
  return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

TEST(SaveSuccess, ReplacementKeepsExtendedAttributesAndTheAcl) {
  constexpr uint32_t kNoId = 0xffffffff;
  TempDir dir;
  const std::string path = dir.File("settings.ini");
  WriteFile(path, kOld);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  if (!SetAttribute(path, "user.origin", "test")) {
    GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
  }
  // A group given write access: user::rw- group::r-- group:65534:rw- mask::rw- other::---.
  const std::string acl =
      AclAttribute({{1, 6, kNoId}, {4, 4, kNoId}, {8, 6, 65534}, {16, 6, kNoId}, {32, 0, kNoId}});
  if (!SetAttribute(path, "system.posix_acl_access", acl)) {
    GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
  }
  const mode_t mode = ModeOf(path);
  struct stat before = {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  IniFile doc;
  ASSERT_EQ(doc.Load(path), inifile::Ok);
  doc.SetValue("old", "kept", "no", "");
  ASSERT_EQ(doc.Save(), inifile::Ok) << doc.GetErrMsg();
  struct stat after = {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written in place
  EXPECT_EQ(ReadFile(path), "[old]\nkept=no\n");
  EXPECT_EQ(Attribute(path, "user.origin"), "test");
  EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
  EXPECT_EQ(ModeOf(path), mode);
  EXPECT_EQ(dir.Listing(), "settings.ini\n");

  // A folder's default ACL gives every new file one; a file that had none keeps none.
  const std::string plain = dir.Write("plain.ini", kOld);
  const mode_t plainMode = ModeOf(plain);
  ASSERT_TRUE(SetAttribute(
      dir.path(), "system.posix_acl_default",
      AclAttribute({{1, 7, kNoId}, {4, 5, kNoId}, {8, 7, 65534}, {16, 7, kNoId}, {32, 5, kNoId}})));
  ASSERT_EQ(doc.SaveTo(plain), inifile::Ok) << doc.GetErrMsg();
  EXPECT_EQ(Attribute(plain, "system.posix_acl_access"), "<none>");
  EXPECT_EQ(ModeOf(plain), plainMode);
}

bool IsLink(const std::string& path) {
  struct stat info = {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST(SaveSuccess, SymbolicLinksAreKeptAndTheirTargetReplaced) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("real").c_str(), 0755), 0);
  const std::string target = dir.File("real/settings.ini");
  WriteFile(target, kOld);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink("real/settings.ini", dir.File("link.ini").c_str()), 0);
  ASSERT_EQ(symlink(dir.File("link.ini").c_str(), dir.File("chain.ini").c_str()), 0);

  IniFile doc;
  ASSERT_EQ(doc.Load(dir.File("chain.ini")), inifile::Ok);
  doc.SetValue("old", "kept", "through links", "");
  EXPECT_EQ(doc.Save(), inifile::Ok) << doc.GetErrMsg();
  EXPECT_TRUE(IsLink(dir.File("link.ini")));
  EXPECT_TRUE(IsLink(dir.File("chain.ini")));
  EXPECT_EQ(ReadFile(target), "[old]\nkept=through links\n");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(dir.Listing(), "chain.ini\nlink.ini\nreal\n");

  // A link to a file that does not exist yet creates that file.
  ASSERT_EQ(symlink("real/later.ini", dir.File("dangling.ini").c_str()), 0);
  EXPECT_EQ(doc.SaveTo(dir.File("dangling.ini")), inifile::Ok);
  EXPECT_TRUE(IsLink(dir.File("dangling.ini")));
  EXPECT_EQ(ReadFile(dir.File("real/later.ini")), "[old]\nkept=through links\n");

  // A loop of links names no file.
  ASSERT_EQ(symlink("loop-b", dir.File("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", dir.File("loop-b").c_str()), 0);
  EXPECT_EQ(doc.SaveTo(dir.File("loop-a")), inifile::OpenFailed);
}

// The document saved by SaveTo: "[new]\nk=<value>\n".
int SaveDocument(const std::string& path, const std::string& value) {
  IniFile doc;
  doc.SetValue("new", "k", value, "");
  return doc.SaveTo(path);
}

TEST(SavePermissions, WritableFileInAFolderThatAllowsNoNewFileIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  const std::string path = dir.File("settings.ini");
  WriteFile(path, kOld);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // root's folder: nobody may not add files
  EXPECT_EQ(AsNobody([&] { return SaveDocument(path, "v"); }), inifile::Ok);
  EXPECT_EQ(ReadFile(path), "[new]\nk=v\n");
  EXPECT_EQ(dir.Listing(), "settings.ini\n");

  // Without write access to the file either, nothing is written.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(AsNobody([&] { return SaveDocument(path, "w"); }), inifile::OpenFailed);
  EXPECT_EQ(ReadFile(path), "[new]\nk=v\n");
}

TEST(SavePermissions, FileThatMayNotBeWrittenIsNotReplacedThroughItsFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);  // nobody may add files here
  const std::string path = dir.File("settings.ini");
  WriteFile(path, kOld);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);  // but root's file is read-only to nobody
  EXPECT_EQ(AsNobody([&] { return SaveDocument(path, "v"); }), inifile::OpenFailed);
  EXPECT_EQ(ReadFile(path), kOld);
  EXPECT_EQ(dir.Listing(), "settings.ini\n");
}

}  // namespace
