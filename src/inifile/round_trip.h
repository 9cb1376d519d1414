// Whether a text comes back as itself from a save and a load: the writer's lines, and what
// the reader makes of a line. Internal to the library; the setters and the writer use it.
#ifndef QUELVANE_INIFILE_ROUND_TRIP_H_
#define QUELVANE_INIFILE_ROUND_TRIP_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "inifile/line_rules.h"
#include "inifile/text.h"

namespace inifile {

// The lines as the writer writes them, without their line feed: "[name]" and
// "key=value", each with " ", the delimiter and the right comment when it has one.
void AppendHeaderLine(const std::string& name, const std::string& rightComment,
                      const std::string& delimiter, std::string* text);
inline void AppendEntryLine(const std::string& key, const std::string& value,
                            const std::string& rightComment, const std::string& delimiter,
                            std::string* text) {
  text->append(key);
  text->push_back('=');
  text->append(value);
  if (rightComment.empty()) return;
  text->push_back(' ');
  text->append(delimiter);
  text->append(rightComment);
}

// A delimiter of one byte that meets nothing the writer puts around the texts: not "=",
// a bracket, white space, or a byte that begins a byte-order mark. Under it the quick tests
// below decide the common lines.
inline bool IsPlainDelimiter(std::string_view delimiter) {
  if (delimiter.size() != 1) return false;
  unsigned char c = static_cast<unsigned char>(delimiter.front());
  return !IsSpace(c) && c != '=' && c != '[' && c != ']' && c != 0xEF && c != 0xFE && c != 0xFF;
}

namespace plain {

constexpr uint64_t kOnes = 0x0101010101010101ull;

// Non-zero when any byte of the word is zero (the exact test: no false alarm).
inline uint64_t ZeroByte(uint64_t x) { return (x - kOnes) & ~x & (kOnes << 7); }

inline uint64_t Load64(const char* data) {
  uint64_t word;
  std::memcpy(&word, data, 8);
  return word;
}

// Every byte of a text of 1 to 8 bytes in one word, some of them twice: enough for asking
// whether any byte is one of a few. Loads of fixed size only, no copy through memory.
inline uint64_t BytesOf(const char* data, size_t size) {
  if (size == 8) return Load64(data);
  if (size >= 4) {
    uint32_t low, high;
    std::memcpy(&low, data, 4);
    std::memcpy(&high, data + size - 4, 4);
    return low | uint64_t{high} << 32;
  }
  uint64_t first = static_cast<unsigned char>(data[0]);
  uint64_t middle = static_cast<unsigned char>(data[size / 2]);
  uint64_t last = static_cast<unsigned char>(data[size - 1]);
  uint64_t half = first | middle << 8 | last << 16 | last << 24;
  return half | half << 32;
}

// Non-zero when the text holds a byte of `a` or of `b` (each a byte repeated over a word),
// eight bytes at a time, the last word overlapping the one before.
inline uint64_t Holds(std::string_view text, uint64_t a, uint64_t b) {
  size_t size = text.size();
  const char* data = text.data();
  if (size == 0) return 0;
  if (size <= 8) {
    uint64_t word = BytesOf(data, size);
    return ZeroByte(word ^ a) | ZeroByte(word ^ b);
  }
  uint64_t found = 0;
  for (size_t at = 0; at + 8 < size; at += 8) {
    uint64_t word = Load64(data + at);
    found |= ZeroByte(word ^ a) | ZeroByte(word ^ b);
  }
  uint64_t word = Load64(data + size - 8);
  return found | ZeroByte(word ^ a) | ZeroByte(word ^ b);
}

inline bool HasBlankAtEnd(std::string_view text) {
  return !text.empty() && (IsSpace(text.front()) || IsSpace(text.back()));
}

}  // namespace plain

// The common case of a save, decided in a few word operations under a plain delimiter: a
// key without "=", the delimiter or a line feed that does not begin with "[" or the
// delimiter, a value without the delimiter or a line feed, a right comment without a line
// feed, none with a blank at an end. Such an entry line reads back as itself (true); false
// leaves it to CheckWrittenEntry, which reads the line. Tested against it.
inline bool PlainEntryComesBack(std::string_view key, std::string_view value,
                                std::string_view rightComment, char delimiter) {
  using plain::HasBlankAtEnd;
  using plain::Holds;
  using plain::kOnes;
  if (HasBlankAtEnd(key) || HasBlankAtEnd(value) || HasBlankAtEnd(rightComment)) return false;
  if (!key.empty() && (key.front() == '[' || key.front() == delimiter)) return false;
  const uint64_t d = kOnes * static_cast<unsigned char>(delimiter);
  const uint64_t lineFeed = kOnes * '\n', equals = kOnes * '=';
  return (Holds(key, d, equals) | Holds(key, lineFeed, lineFeed) | Holds(value, d, lineFeed) |
          Holds(rightComment, lineFeed, lineFeed)) == 0;
}

// The common case for comment lines, under a plain delimiter: every line empty, or beginning with
// the delimiter and not ending in white space. True means CheckCommentLines would pass them, but
// for a section comment's final line break; false leaves it to CheckCommentLines.
inline bool PlainCommentLines(std::string_view comment, char delimiter) {
  const char* next = comment.data();
  const char* end = next + comment.size();
  while (next < end) {
    const char* lineFeed = static_cast<const char*>(std::memchr(next, '\n', end - next));
    const char* lineEnd = lineFeed == nullptr ? end : lineFeed;
    if (lineEnd != next && (*next != delimiter || IsSpace(lineEnd[-1]))) return false;
    if (lineFeed == nullptr) break;
    next = lineFeed + 1;
  }
  return true;
}

// Why a text would not come back: the field ("section name", "key", "value", "comment" or
// "right comment") and the reason; no reason when it comes back.
struct TextFault {
  const char* field = nullptr;
  const char* reason = nullptr;
  explicit operator bool() const { return reason != nullptr; }
};

// The header line of a named section, and an entry line, with the texts they would hold:
// written as the writer writes them, then read. A carriage return in a text is refused too,
// since other programs, and text mode on Windows, end a line there; so is a key that would
// begin the file like a byte-order mark, wherever it stands.
TextFault CheckHeader(const std::string& name, const std::string& rightComment,
                      const std::string& delimiter);
TextFault CheckEntry(const std::string& key, const std::string& value,
                     const std::string& rightComment, const std::string& delimiter);
// As above, for a line the writer has just written (`line`, without its line feed), by the
// reader's rules alone: a carriage return inside a line stays in it.
TextFault CheckWrittenHeader(std::string_view line, const std::string& name,
                             const std::string& rightComment, const std::string& delimiter);
TextFault CheckWrittenEntry(std::string_view line, const std::string& key, const std::string& value,
                            const std::string& rightComment, const std::string& delimiter);
// Comment lines above a header or an entry, as stored: each empty or, untrimmed, beginning
// with the delimiter. The writer ends an entry's comment with a line feed, but a section's
// must have its own. Also the one line of SetValue's comment, delimiter in front.
TextFault CheckCommentLines(std::string_view comment, const std::string& delimiter,
                            bool isSectionComment);
// A text of one line: no line break ("\n" or "\r").
TextFault CheckNoLineBreak(std::string_view text, const char* field);
// A text of one line that must come back untrimmed: a line break, or a blank at an end.
TextFault CheckOneLine(const std::string& text, const char* field);
// Whether a text begins with the bytes of a UTF-8 or UTF-16 byte-order mark. On a file's
// first line a load would drop or refuse them, so keys and comment lines may not begin so.
bool BeginsLikeByteOrderMark(std::string_view text);
// The fault of a text in `field` that begins the file so.
TextFault LikeByteOrderMark(const char* field);
// The unnamed section has no header line: its comments would come back on what follows.
TextFault CheckUnnamedSection(const std::string& comment, const std::string& rightComment);

}  // namespace inifile

#endif  // QUELVANE_INIFILE_ROUND_TRIP_H_
