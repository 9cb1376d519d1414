// Helpers shared by the fuzz targets: scratch folder, file access, input decoding and the
// document walk. Failures abort so that libFuzzer records the input that caused them.
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace fuzz {
namespace {

// Set on first use and never deleted, so the path is still readable when the exit handler runs.
std::string* scratchDir = nullptr;

void RemoveScratchDir() {
  // The overload taking an error code reports a failed removal there instead of throwing out of an
  // exit handler.
  std::error_code ignored;
  if (scratchDir != nullptr) std::filesystem::remove_all(*scratchDir, ignored);
}

// Memory-backed when possible: saving syncs the file to disk, which is slow on a disk.
std::string MakeScratchDir() {
  const char* tmpdir = std::getenv("TMPDIR");
  for (const char* base : {"/dev/shm", tmpdir, "/tmp"}) {
    // An empty TMPDIR is skipped like an unset one; it would otherwise put the folder in the root
    // directory.
    if (base == nullptr || *base == '\0') continue;
    std::string pattern = std::string(base) + "/quelvane-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern then holds the real path.
    // On failure the next base is tried.
    if (mkdtemp(pattern.data()) != nullptr) return pattern;
  }
  Fail("cannot create a scratch folder", "");
}

const std::string& ScratchDir() {
  if (scratchDir == nullptr) {
    scratchDir = new std::string(MakeScratchDir());
    std::atexit(RemoveScratchDir);
  }
  return *scratchDir;
}

}  // namespace

uint8_t Input::Byte() { return at_ < size_ ? data_[at_++] : 0; }

std::string Input::Bytes(size_t count) {
  // Cuts count to what is left: with 10 bytes and at_ at 8, asking for 5 gives 2. So at_ never
  // passes size_.
  count = std::min(count, size_ - std::min(at_, size_));
  std::string text(reinterpret_cast<const char*>(data_) + at_, count);
  at_ += count;
  return text;
}

std::string Input::Rest() { return Bytes(size_); }

int32_t Input::Int() {
  uint32_t value = 0;
  // The first byte is the highest: 00 00 01 02 gives 258. Bytes past the end count as zero, so a
  // lone last 01 gives 16777216.
  for (int i = 0; i < 4; ++i) value = (value << 8) | Byte();
  return static_cast<int32_t>(value);
}

double Input::Double() {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
  double value;
  // Copies the bit pattern unchanged, so infinities, NaNs and negative zero can come out too.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string PickDelimiter(Input* in, bool allowCustom) {
  static const char* const kCommon[] = {"#", ";", "//", "", "=", "[", "]", " ", "##", "\n"};
  uint8_t pick = in->Byte();
  // Takes one to three raw bytes, fewer if the input runs out: 0xf0 is 240, so one byte. Without
  // allowCustom the same pick falls through to the table.
  if (allowCustom && pick >= 0xf0) return in->Bytes(1 + pick % 3);
  return kCommon[pick % (sizeof kCommon / sizeof kCommon[0])];
}

std::string ScratchPath(const std::string& name) { return ScratchDir() + "/" + name; }

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) Fail("cannot write scratch file", path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads the same as an empty one.
  if (!in) return std::string();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Section> Walk(inifile::IniFile* doc) {
  std::vector<std::string> names;
  doc->GetSectionNames(&names);
  std::vector<Section> sections;
  for (const std::string& name : names) {
    // Read through the const lookup, which leaves the section's index in use.
    const inifile::IniSection* found = std::as_const(*doc).FindSection(name);
    Check(found != nullptr, "a listed section is not found", name);
    // Copies the contents, so callers can compare this snapshot with the document after changing
    // it.
    sections.push_back({found->name, found->comment, found->rightComment, found->items});
  }
  return sections;
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::ostringstream shown;
  // Unsigned, so that bytes from 0x80 up print as two digits and fit the buffer. The backslash is
  // escaped as well, which keeps a literal one distinct from an escape.
  for (unsigned char c : detail) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      shown << c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown << escaped;
    }
  }
  std::fprintf(stderr, "fuzz check failed: %s: [%s]\n", what, shown.str().c_str());
  // abort runs no exit handlers, so the scratch folder stays behind after a failed check.
  std::abort();
}

}  // namespace fuzz
