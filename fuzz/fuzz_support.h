// Helpers shared by the fuzz targets: a per-process scratch folder, whole-file reads and
// writes, typed values taken from the fuzz input, and a walk over a document's contents.
#ifndef QUELVANE_FUZZ_FUZZ_SUPPORT_H_
#define QUELVANE_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inifile/ini_file.h"

namespace fuzz {

// Reads values front to back; past the end every read gives zeros or the empty text.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte();
  std::string Bytes(size_t count);
  std::string Rest();
  int32_t Int();
  double Double();

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The comment delimiters worth trying: the usual ones, the empty one, and a few that
// collide with the format's own characters.
std::string PickDelimiter(Input* in, bool allowCustom);

// Paths inside a folder of this process's own, removed when the process exits.
std::string ScratchPath(const std::string& name);
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);

struct Section {
  std::string name, comment, rightComment;
  std::vector<inifile::IniItem> items;
};

// The document's sections in order, through the public interface only.
std::vector<Section> Walk(inifile::IniFile* doc);

// Prints the reason and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* what, const std::string& detail);

inline void Check(bool holds, const char* what, const std::string& detail = "") {
  if (!holds) Fail(what, detail);
}

}  // namespace fuzz

#endif  // QUELVANE_FUZZ_FUZZ_SUPPORT_H_
