// Loading and saving on Windows file systems: paths in the process's code page, paths near
// and past MAX_PATH, and saves that fail without losing the old file or leaving a temporary.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "inifile/ini_file.h"
#include "inifile/native_path.h"
#include "test_files.h"

namespace {

using inifile::IniFile;
using testsupport::ReadFile;
using testsupport::TempDir;

const char kOld[] = "[old]\r\nkept=yes\r\n";

// The bytes of a file named by a UTF-16 path.
std::string ReadWide(const std::wstring& path) {
  std::string bytes;
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return "(missing)";
  char block[4096];
  for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, got);
  std::fclose(file);
  return bytes;
}

// Names in a folder named by a UTF-16 path, one a line.
std::wstring ListWide(const std::wstring& folder) {
  std::wstring names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return L"(missing)";
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names += name + L"\n";
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::wstring Wide(const std::string& path) {
  std::wstring wide;
  EXPECT_TRUE(inifile::ToWidePath(path, &wide)) << path;
  return wide;
}

// Saves "[s]\nk=<value>\n" to path and loads it back; returns the loaded value.
std::string SaveAndReload(const std::string& path, const std::string& value) {
  IniFile doc;
  doc.SetValue("s", "k", value, "");
  EXPECT_EQ(doc.SaveTo(path), inifile::Ok) << doc.GetErrMsg();
  IniFile reloaded;
  EXPECT_EQ(reloaded.Load(path), inifile::Ok) << reloaded.GetErrMsg();
  std::string loaded;
  reloaded.GetStringValue("s", "k", &loaded);
  return loaded;
}

// "ä" and "ß" in Windows-1252, as a program running in that code page passes them.
TEST(CodePagePaths, LoadSaveAndReplaceNameTheSameFile) {
  if (GetACP() != 1252) GTEST_SKIP() << "the process's code page is " << GetACP();
  TempDir dir;
  const std::string folder = dir.File("J\xe4ger");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  const std::string path = folder +
                           "\\Stra\xdf"
                           "e.ini";

  IniFile missing;
  EXPECT_EQ(missing.Load(path), inifile::OpenFailed);
  EXPECT_EQ(SaveAndReload(path, "first"), "first");
  EXPECT_EQ(SaveAndReload(path, "second"), "second");  // replaces the file just written

  const std::wstring wideFolder = Wide(dir.path()) + L"\\J\u00e4ger";
  EXPECT_EQ(ListWide(wideFolder), L"Stra\u00dfe.ini\n");
  EXPECT_EQ(ReadWide(wideFolder + L"\\Stra\u00dfe.ini"), "[s]\r\nk=second\r\n");
}

// A folder path padded so that the file's path has `length` characters.
std::string PaddedFolder(const TempDir& dir, size_t length, const std::string& fileName) {
  size_t used = dir.path().size() + 2 + fileName.size();
  return dir.File(std::string(length > used ? length - used : 1, 'd'));
}

// Below MAX_PATH the temporary file's longer name must fit too; past it the long form works.
TEST(LongPaths, SaveAndLoadNearAndPastMaxPath) {
  for (size_t length : {size_t{MAX_PATH - 2}, size_t{MAX_PATH + 40}}) {
    TempDir dir;
    const std::string folder = PaddedFolder(dir, length, "settings.ini");
    const std::wstring wideFolder = Wide(folder);
    ASSERT_TRUE(CreateDirectoryW(wideFolder.c_str(), nullptr)) << length;
    const std::string path = folder + "\\settings.ini";
    ASSERT_EQ(path.size(), length);
    EXPECT_EQ(SaveAndReload(path, "one"), "one") << length;
    EXPECT_EQ(SaveAndReload(path, "two"), "two") << length;
    EXPECT_EQ(ListWide(wideFolder), L"settings.ini\n") << length;
    DeleteFileW((wideFolder + L"\\settings.ini").c_str());
    RemoveDirectoryW(wideFolder.c_str());
  }
}

TEST(WindowsSave, ReadOnlyTargetFailsWithOpenFailedAndStays) {
  TempDir dir;
  const std::string path = dir.Write("settings.ini", kOld);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  IniFile doc;
  doc.SetValue("new", "k", "v", "");
  EXPECT_EQ(doc.SaveTo(path), inifile::OpenFailed);
  EXPECT_EQ(doc.GetErrMsg(), "open " + path + " file failed");
  EXPECT_EQ(ReadFile(path), kOld);
  EXPECT_EQ(dir.Listing(), "settings.ini\n");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program holds the file open without letting it be replaced: the move fails.
TEST(WindowsSave, FailedMoveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.Write("settings.ini", kOld);
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  IniFile doc;
  doc.SetValue("new", "k", "v", "");
  EXPECT_EQ(doc.SaveTo(path), inifile::WriteFailed);
  EXPECT_EQ(doc.GetErrMsg(), "write " + path + " file failed");
  CloseHandle(held);
  EXPECT_EQ(ReadFile(path), kOld);
  EXPECT_EQ(dir.Listing(), "settings.ini\n");
}

TEST(WindowsSave, PathsThatNameNoFile) {
  TempDir dir;
  IniFile doc;
  doc.SetValue("s", "k", "v", "");
  for (const std::string& path : {dir.path(), dir.File("missing\\settings.ini"), std::string(),
                                  dir.File("a") + std::string("\0b", 2)}) {
    EXPECT_EQ(doc.SaveTo(path), inifile::OpenFailed) << path;
    EXPECT_EQ(doc.GetErrMsg(), "open " + path + " file failed");
  }
  EXPECT_EQ(dir.Listing(), "");
}

// The replaced file keeps what Windows keeps on a file: its attributes and its security
// descriptor (here a DACL of its own, not the folder's inherited one).
TEST(WindowsSave, ReplacementKeepsAttributesAndSecurity) {
  TempDir dir;
  const std::string path = dir.Write("settings.ini", kOld);
  const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes));
  // A DACL of one entry, everyone may read and write, in place of the inherited one.
  std::vector<char> descriptor(4096);
  const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
  auto readDescriptor = [&](std::vector<char>* out) {
    DWORD needed = 0;
    return GetFileSecurityA(path.c_str(), what, out->data(), static_cast<DWORD>(out->size()),
                            &needed) != 0;
  };
  SECURITY_DESCRIPTOR given;
  InitializeSecurityDescriptor(&given, SECURITY_DESCRIPTOR_REVISION);
  char aclBuffer[256];
  PACL acl = reinterpret_cast<PACL>(aclBuffer);
  InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION);
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ | FILE_GENERIC_WRITE, everyone);
  SetSecurityDescriptorDacl(&given, TRUE, acl, FALSE);
  bool secured = SetFileSecurityA(path.c_str(), what, &given) != 0 && readDescriptor(&descriptor);
  FreeSid(everyone);

  IniFile doc;
  doc.SetValue("new", "k", "v", "");
  ASSERT_EQ(doc.SaveTo(path), inifile::Ok) << doc.GetErrMsg();
  EXPECT_EQ(ReadFile(path), "[new]\r\nk=v\r\n");
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & (attributes | FILE_ATTRIBUTE_READONLY), attributes);
  EXPECT_EQ(dir.Listing(), "settings.ini\n");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!secured) GTEST_SKIP() << "this system keeps no security descriptor on files";
  std::vector<char> after(4096);
  ASSERT_TRUE(readDescriptor(&after));
  DWORD size = GetSecurityDescriptorLength(descriptor.data());
  ASSERT_EQ(GetSecurityDescriptorLength(after.data()), size);
  EXPECT_EQ(std::string(after.data(), size), std::string(descriptor.data(), size));
}

}  // namespace
