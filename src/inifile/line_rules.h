// The reader's rules for one line, in one place: the reader parses by them, and the check
// that a saved text comes back reads the written lines by them, so the two cannot disagree.
#ifndef QUELVANE_INIFILE_LINE_RULES_H_
#define QUELVANE_INIFILE_LINE_RULES_H_

#include <string_view>

#include "inifile/text.h"

namespace inifile {

// What the reader makes of one line (one without a line feed) under a delimiter: trimmed,
// blank or a comment line by the delimiter first, else cut at the first delimiter; a header
// when the rest begins with "[" (the name up to the first "]"), an entry at the first "=".
// Unreadable is a line that stops a load, for the reason in `fault`.
struct LineReading {
  enum Kind { kBlank, kComment, kHeader, kEntry, kUnreadable };
  enum Fault { kNoFault, kNoClosingBracket, kEmptyName, kNoEquals };
  Kind kind = kBlank;
  Fault fault = kNoFault;
  std::string_view line;     // trimmed: the text of a comment line
  std::string_view content;  // the part before the first delimiter
  std::string_view name;     // a header's section name, an entry's key
  std::string_view value;
  std::string_view rightComment;
};

namespace lines {

// Asked of every line a load reads, so inline, with the common one-byte delimiter first.
inline bool HasPrefix(std::string_view text, std::string_view prefix) {
  if (prefix.size() == 1) return !text.empty() && text.front() == prefix.front();
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The trimmed texts before and after the first separator; all of it, trimmed, without one.
inline bool SplitAtFirst(std::string_view text, std::string_view separator, std::string_view* left,
                         std::string_view* right) {
  size_t at = separator.size() == 1 ? text.find(separator.front()) : text.find(separator);
  if (at == std::string_view::npos) {
    *left = Trimmed(text);
    *right = std::string_view();
    return false;
  }
  size_t after = at + separator.size();
  *left = Trimmed(std::string_view(text.data(), at));
  *right = Trimmed(std::string_view(text.data() + after, text.size() - after));
  return true;
}

}  // namespace lines

inline LineReading ReadLine(std::string_view line, std::string_view delimiter) {
  LineReading read;
  read.line = Trimmed(line);
  if (read.line.empty()) return read;
  if (lines::HasPrefix(read.line, delimiter)) {
    read.kind = LineReading::kComment;
    return read;
  }
  lines::SplitAtFirst(read.line, delimiter, &read.content, &read.rightComment);
  if (read.content.front() == '[') {
    size_t close = read.content.find(']');
    if (close == std::string_view::npos || close == 1) {
      read.kind = LineReading::kUnreadable;
      read.fault = close == 1 ? LineReading::kEmptyName : LineReading::kNoClosingBracket;
      return read;
    }
    read.kind = LineReading::kHeader;
    read.name = Trimmed(read.content.substr(1, close - 1));
    return read;
  }
  if (lines::SplitAtFirst(read.content, "=", &read.name, &read.value)) {
    read.kind = LineReading::kEntry;
  } else {
    read.kind = LineReading::kUnreadable;
    read.fault = LineReading::kNoEquals;
  }
  return read;
}

// The searches for a block's lines, read one after the other from its start (ReadCommonLine).
struct LineFinders {
  explicit LineFinders(char delimiter) : delimiter(delimiter), equals('=') {}
  void Reset(const char* begin, const char* end) {
    delimiter.Reset(begin, end);
    equals.Reset(begin, end);
  }
  ByteFinder delimiter, equals;
};

// True when a one-byte delimiter gives ReadCommonLine the same readings as ReadLine: one that
// is not white space, so that trimming cannot reach it, nor "=", "[" or a line feed.
inline bool IsCommonDelimiter(std::string_view delimiter) {
  if (delimiter.size() != 1) return false;
  char c = delimiter.front();
  return !IsSpace(c) && c != '=' && c != '[';
}

// What ReadCommonLine tells of a line, each field as LineReading's of the same name.
struct CommonReading {
  LineReading::Kind kind;
  std::string_view line, name, value, rightComment;
};

// ReadLine's reading of the line [begin, end) under a delimiter that IsCommonDelimiter
// accepts, for the lines that make up most files: blank lines, comment lines and entries.
// Each byte is looked at about once, the delimiter and "=" through `finders`, which were
// Reset on the block that holds the line and have seen only lines before it. Any other line
// (a header, or one that would stop a load) is left to ReadLine: false.
QUELVANE_INIFILE_INLINE bool ReadCommonLine(const char* begin, const char* end, char delimiter,
                                            LineFinders* finders, CommonReading* read) {
  while (begin < end && IsSpace(*begin)) ++begin;
  while (end > begin && IsSpace(end[-1])) --end;
  if (begin == end) {
    read->kind = LineReading::kBlank;
    read->line = std::string_view(begin, 0);
    return true;
  }
  if (*begin == delimiter) {
    read->kind = LineReading::kComment;
    read->line = std::string_view(begin, end - begin);
    return true;
  }
  if (*begin == '[') return false;
  // The line begins and ends with other bytes than white space, so trimming the content
  // part and the right comment has one side to look at each; so have the key and the value.
  const char* cut = finders->delimiter.Next(begin);
  const char* contentEnd = cut < end ? cut : end;
  while (IsSpace(contentEnd[-1])) --contentEnd;  // never passes `begin`, not white space
  const char* equals = finders->equals.Next(begin);
  if (equals >= contentEnd) return false;
  const char* keyEnd = equals;
  while (keyEnd > begin && IsSpace(keyEnd[-1])) --keyEnd;
  const char* value = equals + 1;
  while (value < contentEnd && IsSpace(*value)) ++value;
  const char* comment = cut < end ? cut + 1 : end;
  while (comment < end && IsSpace(*comment)) ++comment;
  read->kind = LineReading::kEntry;
  read->line = std::string_view(begin, end - begin);
  read->name = std::string_view(begin, keyEnd - begin);
  read->value = std::string_view(value, contentEnd - value);
  read->rightComment = std::string_view(comment, end - comment);
  return true;
}

}  // namespace inifile

#endif  // QUELVANE_INIFILE_LINE_RULES_H_
