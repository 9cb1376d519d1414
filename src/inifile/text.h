// Byte-level text helpers shared by the library's own files: the six ASCII white-space
// bytes and trimming by view. Not part of the public interface.
#ifndef QUELVANE_INIFILE_TEXT_H_
#define QUELVANE_INIFILE_TEXT_H_

#include <cstdint>
#include <cstring>
#include <string_view>

namespace inifile {

// The bytes a file saved as "UTF-8 with BOM" begins with.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

inline bool IsSpace(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u == ' ' || (u >= '\t' && u <= '\r');
}

inline std::string_view Trimmed(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && IsSpace(*begin)) ++begin;
  while (end > begin && IsSpace(end[-1])) --end;
  return std::string_view(begin, end - begin);
}

// Byte equality without a library call for the short texts that names and keys are: words
// that overlap at the end cover every length from 4 to 16 in two loads a side.
inline bool SameText(std::string_view a, std::string_view b) {
  size_t size = a.size();
  if (size != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (size >= 8 && size <= 16) {
    uint64_t x0, x1, y0, y1;
    std::memcpy(&x0, x, 8);
    std::memcpy(&y0, y, 8);
    std::memcpy(&x1, x + size - 8, 8);
    std::memcpy(&y1, y + size - 8, 8);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  if (size >= 4 && size < 8) {
    uint32_t x0, x1, y0, y1;
    std::memcpy(&x0, x, 4);
    std::memcpy(&y0, y, 4);
    std::memcpy(&x1, x + size - 4, 4);
    std::memcpy(&y1, y + size - 4, 4);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  return size == 0 || std::memcmp(x, y, size) == 0;
}

}  // namespace inifile

#endif  // QUELVANE_INIFILE_TEXT_H_
