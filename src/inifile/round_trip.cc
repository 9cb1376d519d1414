// Whether texts come back from a save and a load: each line is written as the writer writes
// it and read by the reader's rules, and a line that reads otherwise is explained.
#include "inifile/round_trip.h"

#include <cstring>

#include "inifile/text.h"

namespace inifile {
namespace {

// A TextFault keeps only the pointer to its reason, so these are constants with static lifetime: a
// fault can travel up through the writer without owning any text.
constexpr char kLineBreak[] = "line break";
constexpr char kBlankAtEnd[] = "blank at an end";
constexpr char kHoldsDelimiter[] = "holds the comment delimiter";
constexpr char kReadsAsComment[] = "reads back as a comment line";
constexpr char kUnreadable[] = "does not read back";
constexpr char kReadsOtherwise[] = "reads back as another text";
constexpr char kLikeMark[] = "begins like a byte-order mark";
constexpr char kNoHeader[] = "the unnamed section has no header line";

// A save checks every line it writes, most of them a few bytes long: short texts are
// searched and compared in place, where a library call would cost more than the bytes.
constexpr size_t kShortText = 32;

// An empty text takes the short branch as well, so memchr never receives the data pointer of an
// empty view, which may be null.
size_t FindByte(std::string_view text, char c) {
  if (text.size() <= kShortText) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == c) return i;
    }
    return std::string_view::npos;
  }
  const void* found = std::memchr(text.data(), c, text.size());
  return found == nullptr ? std::string_view::npos : static_cast<const char*>(found) - text.data();
}

// `part` must not be empty, since find would then answer 0 for every text; Holds rules that out
// before it calls.
size_t Find(std::string_view text, std::string_view part) {
  return part.size() == 1 ? FindByte(text, part.front()) : text.find(part);
}

bool HasByte(std::string_view text, char c) { return FindByte(text, c) != std::string_view::npos; }

// Carriage returns count too: text mode on Windows, and other readers, end lines there.
bool HasLineBreak(std::string_view text) { return HasByte(text, '\n') || HasByte(text, '\r'); }

// substr clamps to the text's length, so a text shorter than the prefix fails on size. An empty
// prefix fits every text, which lets any line through the prefix test of CheckCommentLines when
// the delimiter is empty.
bool HasPrefix(std::string_view text, std::string_view prefix) {
  if (prefix.size() == 1) return !text.empty() && text.front() == prefix.front();
  return SameText(text.substr(0, prefix.size()), prefix);
}

bool Holds(std::string_view text, std::string_view part) {
  return !part.empty() && Find(text, part) != std::string_view::npos;
}

// The line break is tested first because IsSpace also accepts "\n" and "\r": "a\n" is reported as
// a line break, not as a blank at an end.
const char* OneLineReason(std::string_view text) {
  if (HasLineBreak(text)) return kLineBreak;
  if (Trimmed(text).size() != text.size()) return kBlankAtEnd;
  return nullptr;
}

const char* NameReason(std::string_view name, std::string_view delimiter) {
  if (const char* reason = OneLineReason(name)) return reason;
  if (HasByte(name, ']')) return "holds ]";
  return Holds(name, delimiter) ? kHoldsDelimiter : nullptr;
}

// The bracket counts only in front: "a[0]" passes, "[a" does not. An empty key passes every test
// here, so a fault around it is left to LineReason.
const char* KeyReason(std::string_view key, std::string_view delimiter) {
  if (const char* reason = OneLineReason(key)) return reason;
  if (HasByte(key, '=')) return "holds =";
  if (!key.empty() && key.front() == '[') return "begins with [";
  if (BeginsLikeByteOrderMark(key)) return kLikeMark;
  return Holds(key, delimiter) ? kHoldsDelimiter : nullptr;
}

// "=" and brackets are allowed in a value, unlike in a key.
const char* ValueReason(std::string_view value, std::string_view delimiter) {
  if (const char* reason = OneLineReason(value)) return reason;
  return Holds(value, delimiter) ? kHoldsDelimiter : nullptr;
}

// No text alone explains it: the delimiter meets the texts written around it ("=", the
// brackets, the blank before a right comment), or is empty.
TextFault LineReason(const LineReading& read, LineReading::Kind expected, const char* firstField,
                     std::string_view first, std::string_view value) {
  // The tests narrow from the line's kind to its name and then its value, so the last return
  // blames the right comment by elimination. That holds only if the caller already knows that the
  // line does not come back.
  if (read.kind == LineReading::kComment) return {firstField, kReadsAsComment};
  if (read.kind != expected) return {firstField, kUnreadable};
  if (read.name != first) return {firstField, kReadsOtherwise};
  if (read.value != value) return {"value", kReadsOtherwise};
  return {"right comment", kReadsOtherwise};
}

TextFault ExplainHeader(std::string_view line, const std::string& name,
                        const std::string& rightComment, const std::string& delimiter) {
  if (const char* reason = NameReason(name, delimiter)) return {"section name", reason};
  if (const char* reason = OneLineReason(rightComment)) return {"right comment", reason};
  LineReading read = ReadLine(line, delimiter);
  // A header has no value to compare, so the one just read is passed as the expected one and that
  // test cannot fail.
  return LineReason(read, LineReading::kHeader, "section name", name, read.value);
}

TextFault ExplainEntry(std::string_view line, const std::string& key, const std::string& value,
                       const std::string& rightComment, const std::string& delimiter) {
  if (const char* reason = KeyReason(key, delimiter)) return {"key", reason};
  if (const char* reason = ValueReason(value, delimiter)) return {"value", reason};
  // The delimiter is no fault inside a right comment, so only breaks and end blanks are looked
  // for.
  if (const char* reason = OneLineReason(rightComment)) return {"right comment", reason};
  return LineReason(ReadLine(line, delimiter), LineReading::kEntry, "key", key, value);
}

}  // namespace

bool BeginsLikeByteOrderMark(std::string_view text) {
  // Two bytes are the shortest mark, and the cases below read text[1].
  if (text.size() < 2) return false;
  // Plain char may be signed, and a negative value would match none of these labels.
  switch (static_cast<unsigned char>(text.front())) {
    case 0xEF:
      return HasPrefix(text, kUtf8ByteOrderMark);
    case 0xFF:
      return text[1] == '\xFE';
    case 0xFE:
      return text[1] == '\xFF';
    default:
      return false;
  }
}

TextFault LikeByteOrderMark(const char* field) { return {field, kLikeMark}; }

void AppendHeaderLine(const std::string& name, const std::string& rightComment,
                      const std::string& delimiter, std::string* text) {
  text->push_back('[');
  text->append(name);
  text->push_back(']');
  // Without a right comment the delimiter is left out too. Name "net", delimiter ";" and right
  // comment "x" give "[net] ;x".
  if (rightComment.empty()) return;
  text->push_back(' ');
  text->append(delimiter);
  text->append(rightComment);
}

// Only a line feed ends the reader's line; a carriage return inside one stays in it.
TextFault CheckWrittenHeader(std::string_view line, const std::string& name,
                             const std::string& rightComment, const std::string& delimiter) {
  // A line holding a line feed would be several lines to the reader, so it goes straight to the
  // explanation. The search for a reason is paid for only by lines that fail.
  if (!HasByte(line, '\n')) {
    LineReading read = ReadLine(line, delimiter);
    if (read.kind == LineReading::kHeader && SameText(read.name, name) &&
        SameText(read.rightComment, rightComment)) {
      return {};
    }
  }
  return ExplainHeader(line, name, rightComment, delimiter);
}

TextFault CheckWrittenEntry(std::string_view line, const std::string& key, const std::string& value,
                            const std::string& rightComment, const std::string& delimiter) {
  if (!HasByte(line, '\n')) {
    LineReading read = ReadLine(line, delimiter);
    if (read.kind == LineReading::kEntry && SameText(read.name, key) &&
        SameText(read.value, value) && SameText(read.rightComment, rightComment)) {
      return {};
    }
  }
  return ExplainEntry(line, key, value, rightComment, delimiter);
}

TextFault CheckHeader(const std::string& name, const std::string& rightComment,
                      const std::string& delimiter) {
  std::string line;
  AppendHeaderLine(name, rightComment, delimiter, &line);
  // A carriage return of the caller's is refused as a line break all the same.
  if (HasLineBreak(name) || HasLineBreak(rightComment)) {
    return ExplainHeader(line, name, rightComment, delimiter);
  }
  return CheckWrittenHeader(line, name, rightComment, delimiter);
}

TextFault CheckEntry(const std::string& key, const std::string& value,
                     const std::string& rightComment, const std::string& delimiter) {
  std::string line;
  AppendEntryLine(key, value, rightComment, delimiter, &line);
  // The mark is tested here because CheckWrittenEntry does not look for it, and SaveTo looks only
  // at the start of the saved text.
  if (HasLineBreak(key) || HasLineBreak(value) || HasLineBreak(rightComment) ||
      BeginsLikeByteOrderMark(key)) {
    return ExplainEntry(line, key, value, rightComment, delimiter);
  }
  return CheckWrittenEntry(line, key, value, rightComment, delimiter);
}

TextFault CheckCommentLines(std::string_view comment, const std::string& delimiter,
                            bool isSectionComment) {
  std::string_view rest = comment;
  while (!rest.empty()) {
    size_t end = FindByte(rest, '\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty()) {
      // "\r" is white space too, so a comment line ending in "\r\n" is refused here.
      if (IsSpace(line.front()) || IsSpace(line.back())) return {"comment", kBlankAtEnd};
      if (!HasPrefix(line, delimiter)) return {"comment", "not a comment line"};
      // The line begins with the delimiter by now, so this can only catch a delimiter that is
      // empty or itself starts with a mark's first byte.
      if (BeginsLikeByteOrderMark(line)) return {"comment", kLikeMark};
    }
    // Leaving here matters: npos + 1 wraps to 0, so remove_prefix would take nothing away and the
    // loop would not end.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // AppendSection adds no line feed after this comment, so "#a" above section "net" would be
  // written as "#a[net]", losing the header in the comment.
  if (isSectionComment && !comment.empty() && comment.back() != '\n') {
    return {"comment", "no line break at its end"};
  }
  return {};
}

// Blanks at the ends pass here, unlike in CheckOneLine.
TextFault CheckNoLineBreak(std::string_view text, const char* field) {
  if (HasLineBreak(text)) return {field, kLineBreak};
  return {};
}

TextFault CheckOneLine(const std::string& text, const char* field) {
  if (const char* reason = OneLineReason(text)) return {field, reason};
  return {};
}

// When both texts are set, only the comment is reported.
TextFault CheckUnnamedSection(const std::string& comment, const std::string& rightComment) {
  if (!comment.empty()) return {"comment", kNoHeader};
  if (!rightComment.empty()) return {"right comment", kNoHeader};
  return {};
}

}  // namespace inifile
