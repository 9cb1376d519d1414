// A file is counted first and then read; a pipe is read once. Both must give the same
// document, code and message, and lookups in it the first entry of each key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "inifile/ini_file.h"
#include "test_files.h"

namespace {

using inifile::IniFile;
using testfiles::LoadThroughPipe;
using testsupport::TempDir;
using testsupport::WriteFile;

// The whole document as text, with the path in the message replaced, and a mark wherever a
// lookup does not give the key's first entry.
std::string Describe(IniFile* doc, int code, const std::string& path) {
  std::string message = doc->GetErrMsg();
  size_t at = message.find(path);
  if (at != std::string::npos) message.replace(at, path.size(), "<path>");
  std::string out = std::to_string(code) + " " + message + "\n";
  std::vector<std::string> names;
  doc->GetSectionNames(&names);
  for (const std::string& name : names) {
    inifile::IniSection* section = doc->FindSection(name);
    out += "[" + name + "] " + section->comment + "|" + section->rightComment + "\n";
    for (const inifile::IniItem& item : section->items) {
      out += item.key + "=" + item.value + "|" + item.comment + "|" + item.rightComment + "\n";
      std::string value;
      doc->GetStringValue(name, item.key, &value);
      for (const inifile::IniItem& first : section->items) {
        if (first.key != item.key) continue;
        if (first.value != value) out += "  not the first entry\n";
        break;
      }
    }
  }
  return out;
}

TEST(ReaderPasses, FileAndPipeGiveTheSameDocument) {
  const char* const pieces[] = {"[",   "]",     "=",   "#",   ";",   "//",  " ",   "\t",
                                "\r",  "\n",    "\n",  "\n",  "a",   "key", "v",   "[s]",
                                "[t]", "[ u ]", "x=y", "k=1", "k=2", "# c", "//c", "=v"};
  const char* const delimiters[] = {"#", ";", "//", ""};
  TempDir dir;
  std::string file = dir.File("file.ini"), pipe = dir.File("pipe.ini");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  uint64_t state = 12345;
  auto next = [&state](uint64_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % bound;
  };
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (uint64_t n = next(300); n > 0; --n) text += pieces[next(sizeof pieces / sizeof *pieces)];
    if (next(3) == 0) {  // a section large enough to be indexed while it is read
      text += "\n[big]\n";
      for (uint64_t n = 30 + next(60); n > 0; --n) {
        text += "k" + std::to_string(next(40)) + "=" + std::to_string(n) + "\n";
      }
    }
    const char* delimiter = delimiters[next(4)];
    WriteFile(file, text);
    IniFile counted, once;
    counted.SetCommentDelimiter(delimiter);
    once.SetCommentDelimiter(delimiter);
    int countedCode = counted.Load(file);
    int onceCode = LoadThroughPipe(&once, pipe, text);
    std::string expected = Describe(&once, onceCode, pipe);
    ASSERT_EQ(Describe(&counted, countedCode, file), expected) << "round " << round;
    ASSERT_EQ(expected.find("not the first entry"), std::string::npos) << expected;
  }
}

// A device that seeks but never ends is read once, up to its first bad line: counting its
// entries first would never finish.
TEST(ReaderPasses, EndlessDeviceIsReadOnceToItsFirstBadLine) {
  if (access("/dev/urandom", R_OK) != 0) GTEST_SKIP() << "no /dev/urandom here";
  IniFile doc;
  EXPECT_NE(doc.Load("/dev/urandom"), inifile::Ok);
}

}  // namespace
