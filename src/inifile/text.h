// Byte-level text helpers shared by the library's own files: the six ASCII white-space
// bytes and trimming by view. Not part of the public interface.
#ifndef QUELVANE_INIFILE_TEXT_H_
#define QUELVANE_INIFILE_TEXT_H_

#include <string_view>

namespace inifile {

inline bool IsSpace(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u == ' ' || (u >= '\t' && u <= '\r');
}

inline std::string_view Trimmed(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace inifile

#endif  // QUELVANE_INIFILE_TEXT_H_
