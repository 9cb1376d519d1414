// Whether a text comes back as itself from a save and a load: the writer's lines, and what
// the reader makes of a line. Internal to the library; the setters and the writer use it.
#ifndef QUELVANE_INIFILE_ROUND_TRIP_H_
#define QUELVANE_INIFILE_ROUND_TRIP_H_

#include <string>
#include <string_view>

namespace inifile {

// The lines as the writer writes them, without their line feed: "[name]" and
// "key=value", each with " ", the delimiter and the right comment when it has one.
void AppendHeaderLine(const std::string& name, const std::string& rightComment,
                      const std::string& delimiter, std::string* text);
void AppendEntryLine(const std::string& key, const std::string& value,
                     const std::string& rightComment, const std::string& delimiter,
                     std::string* text);

// What the reader makes of one line (one without a line feed) under a delimiter: trimmed,
// blank or a comment line by the delimiter first, else cut at the first delimiter; a header
// when the rest begins with "[" (the name up to the first "]"), an entry at the first "=".
// Unreadable is a line that stops a load.
struct LineReading {
  enum Kind { kBlank, kComment, kHeader, kEntry, kUnreadable };
  Kind kind = kBlank;
  std::string_view name;  // a header's section name, an entry's key
  std::string_view value;
  std::string_view rightComment;
};
LineReading ReadLine(std::string_view line, std::string_view delimiter);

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
