// The reader: IniFile::Load and its parsing steps. The file is read in large blocks and
// split into lines here, so that loading runs close to the speed of reading the file.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "inifile/ini_file.h"
#include "inifile/line_rules.h"
#include "inifile/messages.h"
#include "inifile/native_path.h"
#include "inifile/section_list.h"
#include "inifile/text.h"

namespace inifile {
namespace {

// Large enough that reading costs few calls, small enough not to show in the peak memory.
constexpr size_t kBlockSize = 64 * 1024;

// Reads the file block by block and hands `lines` its lines, without their line feeds, until
// it returns a code other than Ok; returns that code, or Ok at the end. The lines that lie
// whole in a block go as one run, lines->Lines(begin, end), each of them followed by its line
// feed, the last one's at end - 1; a line that runs on across blocks, or that ends the file
// without a line feed, alone as a copy, lines->Line(line). `readFailed` tells a read error.
template <typename Lines>
int ForEachLine(std::FILE* file, char* block, bool* readFailed, Lines* lines) {
  std::string carry;  // the start of a line that runs on into the next block
  for (;;) {
    size_t got = std::fread(block, 1, kBlockSize, file);
    if (got == 0) break;
    const char* next = block;
    const char* end = next + got;
    if (!carry.empty()) {
      const char* lineFeed = static_cast<const char*>(std::memchr(next, '\n', got));
      if (lineFeed == nullptr) {
        carry.append(next, end);
        continue;
      }
      carry.append(next, lineFeed);
      int code = lines->Line(std::string_view(carry));
      if (code != Ok) return code;
      carry.clear();
      next = lineFeed + 1;
    }
    const char* whole = end;  // the end of the lines that the block holds whole
    while (whole > next && whole[-1] != '\n') --whole;
    if (whole > next) {
      int code = lines->Lines(next, whole);
      if (code != Ok) return code;
    }
    carry.append(whole, end);
  }
  *readFailed = std::ferror(file) != 0;
  if (*readFailed || carry.empty()) return Ok;
  return lines->Line(std::string_view(carry));
}

// Only a regular file is sure to give the same bytes again, and to end: a device such as
// /dev/urandom seeks too, but counting it first would never finish.
bool CanBeReadTwice(std::FILE* file) {
#if defined(_WIN32)
  struct _stat64 info;
  return _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
#else
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
#endif
}

// A UTF-8 byte-order mark before the first line is skipped, and remembered so that a save
// writes it back; UTF-16 text is refused by its mark, since its lines would read as bytes.
int TakeByteOrderMark(std::string_view* firstLine, bool* utf8Mark, std::string* errMsg) {
  if (firstLine->substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    firstLine->remove_prefix(kUtf8ByteOrderMark.size());
    *utf8Mark = true;
    return Ok;
  }
  std::string_view start = firstLine->substr(0, 2);
  const char* encoding = start == "\xFF\xFE"   ? "UTF-16LE"
                         : start == "\xFE\xFF" ? "UTF-16BE"
                                               : nullptr;
  if (encoding == nullptr) return Ok;
  return MalformedLineFailure(std::string("the file is ") + encoding + " text; save it as UTF-8",
                              errMsg);
}

std::string_view WithoutLeadingSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  return text.substr(begin);
}

// The entry of a parsed line, turned into an IniItem right where the list stores it: the
// compilers build the strings in place through the conversion instead of building them in a
// temporary that is then moved into the list (and one that did not would only move it).
struct ParsedEntry {
  std::string_view key, value, comment, rightComment;

  operator IniItem() const {
    return IniItem{Text(key), Text(value), Text(comment), Text(rightComment)};
  }
  // The empty text, most comments, costs no copy at all.
  static std::string Text(std::string_view text) {
    return text.empty() ? std::string() : std::string(text);
  }
};

// The first pass: how many entry lines each section has, by the same line kinds as the
// parser. Only a size hint; a file that changes meanwhile is still read correctly.
class EntryCounter {
 public:
  explicit EntryCounter(std::string_view delimiter)
      : delimiter(delimiter),
        delimiterEndsInSpace(!delimiter.empty() && IsSpace(delimiter.back())),
        oneByteDelimiter(delimiter.size() == 1 && !delimiterEndsInSpace) {}

  int Lines(const char* begin, const char* end) {
    if (oneByteDelimiter) return LinesByWindows(begin, end);
    ByteFinder lineFeeds('\n');
    lineFeeds.Reset(begin, end);
    for (const char* next = begin; next < end;) {
      const char* lineFeed = lineFeeds.Next(next);
      Line(std::string_view(next, lineFeed - next));
      next = lineFeed + 1;
    }
    return Ok;
  }
  int Line(std::string_view line) {
    // Only a delimiter that ends in white space needs the line's end trimmed (see KindOf).
    line = delimiterEndsInSpace ? Trimmed(line) : WithoutLeadingSpace(line);
    switch (KindOf(line)) {
      case LineKind::kHeader:
        counts.push_back(0);
        break;
      case LineKind::kEntry:
        ++counts.back();
        break;
      default:
        break;
    }
    return Ok;
  }
  std::vector<size_t>& Counts() { return counts; }

 private:
  // Lines as KindOf tells them under a one-byte delimiter other than white space: by the
  // first byte other than white space, the entry count kept in a register meanwhile.
  int LinesByWindows(const char* begin, const char* end) {
    const char comment = delimiter.front();
    size_t entries = counts.back();
    ForEachLineIn(begin, end, [&](const char* line, const char* lineFeed) {
      while (line < lineFeed && IsSpace(*line)) ++line;
      if (line == lineFeed || *line == comment) return true;
      if (*line != '[') {
        ++entries;
        return true;
      }
      counts.back() = entries;
      counts.push_back(0);
      entries = 0;
      return true;
    });
    counts.back() = entries;
    return Ok;
  }

  enum class LineKind { kBlank, kComment, kHeader, kEntry };

  // The kind of a line without white space in front, as ReadLine tells it (line_rules.h): a
  // header or an entry has a content part that begins with the line's first byte, since the
  // line does not begin with the delimiter. Only the end of a comment line can matter, to a
  // delimiter that ends in white space; other lines are told apart by their first bytes.
  LineKind KindOf(std::string_view line) const {
    if (line.empty()) return LineKind::kBlank;
    if (lines::HasPrefix(line, delimiter)) return LineKind::kComment;
    return line.front() == '[' ? LineKind::kHeader : LineKind::kEntry;
  }

  const std::string_view delimiter;
  const bool delimiterEndsInSpace;
  const bool oneByteDelimiter;  // one byte, not white space: LinesByWindows reads the lines
  std::vector<size_t> counts = std::vector<size_t>(1, 0);
};

}  // namespace

// The parsing steps of Load and the state they share while one file is read; ForEachLine
// hands it the lines.
struct IniFile::Reader {
  explicit Reader(IniFile* doc)
      : doc(doc),
        sections(doc->sections.get()),
        delimiter(doc->commentDelimiter),
        commonDelimiter(IsCommonDelimiter(delimiter)),
        finders(commonDelimiter ? delimiter.front() : '\0') {}

  int ReadLines(std::FILE* file);
  std::vector<size_t> CountEntries(std::FILE* file);
  int Lines(const char* begin, const char* end);
  QUELVANE_INIFILE_INLINE int LineInBlock(const char* begin, const char* end);
  int Line(std::string_view line);
  int Take(const LineReading& read);
  int Refuse(const LineReading& read);
  int AddSection(std::string_view name, std::string_view rightComment);
  void AddEntry(std::string_view key, std::string_view value, std::string_view rightComment);

  // The pending comment: the comment lines and blank lines since the last header or entry,
  // each with its line feed. While they are the block's own bytes, lines as they stand one
  // after the other, it is only their span; otherwise it is gathered in `pendingComment`.
  std::string_view PendingComment() const {
    return spanBegin != spanEnd ? std::string_view(spanBegin, spanEnd - spanBegin)
                                : std::string_view(pendingComment);
  }
  // Adds the block's bytes [from, to): a line as it stands, with its line feed.
  void Pend(const char* from, const char* to) {
    if (spanBegin == spanEnd && pendingComment.empty()) {
      spanBegin = from;
    } else if (spanEnd != from) {
      KeepSpan();
      pendingComment.append(from, to - from);
      return;
    }
    spanEnd = to;
  }
  // Copies the span into `pendingComment`, before its bytes go or another line is added there.
  void KeepSpan() {
    if (spanBegin == spanEnd) return;
    pendingComment.append(spanBegin, spanEnd - spanBegin);
    spanBegin = spanEnd = nullptr;
  }
  void ClearPending() {
    spanBegin = spanEnd = nullptr;
    pendingComment.clear();
  }

  IniFile* doc;
  SectionList* const sections;       // the document's, held here to save a step on every entry
  const std::string_view delimiter;  // the document's, which no step of a load changes
  const bool commonDelimiter;        // whether lines in a block may be read by ReadCommonLine
  LineFinders finders;               // for ReadCommonLine, on the block being read
  std::unique_ptr<char[]> block{new char[kBlockSize]};  // not cleared: fread fills it
  bool firstLine = true;
  std::string pendingComment;
  const char* spanBegin = nullptr;  // the pending comment's span in the block, if not empty
  const char* spanEnd = nullptr;
  size_t current = 0;  // the place of the section that entries go to, the list's last
  // Entries per section as a first pass counted them, so that each list is allocated once.
  std::vector<size_t> entryCounts;
};

int IniFile::Load(const std::string& path) {
  Clear();
  filePath = path;
  // Bytes as they are: "\r\n" and "\n" both end a line, and no byte ends the file early.
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) {
    // POSIX opens a folder and fails reading it; Windows refuses to open it. Both are 10.
    return IsFolder(path) ? ReadFailure(path, &errMsg) : OpenFailure(path, &errMsg);
  }
  sections->Insert(0, std::make_unique<IniSection>());
  int code = Reader(this).ReadLines(file);
  std::fclose(file);
  return code;
}

int IniFile::Reader::ReadLines(std::FILE* file) {
  // Only a regular file is counted first; pipes and devices are read once.
  if (CanBeReadTwice(file)) {
    entryCounts = CountEntries(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return ReadFailure(doc->filePath, &doc->errMsg);
  }
  if (!entryCounts.empty()) sections->StartLoading(0, entryCounts[0]);
  bool readFailed = false;
  int code = ForEachLine(file, block.get(), &readFailed, this);
  sections->FinishLoading();
  if (code == Ok && readFailed) return ReadFailure(doc->filePath, &doc->errMsg);
  return code;
}

std::vector<size_t> IniFile::Reader::CountEntries(std::FILE* file) {
  EntryCounter counter(delimiter);
  bool readFailed = false;
  ForEachLine(file, block.get(), &readFailed, &counter);
  if (readFailed) return std::vector<size_t>();
  return std::move(counter.Counts());
}

// By the line rules that the save's check reads written lines with (line_rules.h): the common
// lines of a block by ReadCommonLine, which reads them as ReadLine would, the rest by ReadLine.
int IniFile::Reader::Lines(const char* begin, const char* end) {
  const char* next = begin;
  if (firstLine) {
    const char* lineFeed = static_cast<const char*>(std::memchr(next, '\n', end - next));
    int code = Line(std::string_view(next, lineFeed - next));
    if (code != Ok) return code;
    next = lineFeed + 1;
  }
  int code = Ok;
  if (commonDelimiter) {
    if (next < end) finders.Reset(next, end);
    ForEachLineIn(next, end, [this, &code](const char* line, const char* lineFeed) {
      code = LineInBlock(line, lineFeed);
      return code == Ok;
    });
  } else {
    while (next < end && code == Ok) {
      const char* lineFeed = static_cast<const char*>(std::memchr(next, '\n', end - next));
      code = Line(std::string_view(next, lineFeed - next));
      next = lineFeed + 1;
    }
  }
  KeepSpan();  // the block is about to be read over
  return code;
}

// A line of the block [begin, end), its line feed at end, under a common delimiter.
int IniFile::Reader::LineInBlock(const char* begin, const char* end) {
  CommonReading read;
  if (!ReadCommonLine(begin, end, delimiter.front(), &finders, &read)) {
    return Line(std::string_view(begin, end - begin));
  }
  if (read.kind == LineReading::kEntry) {
    AddEntry(read.name, read.value, read.rightComment);
    ClearPending();
  } else if (read.line.size() == static_cast<size_t>(end - begin)) {
    Pend(begin, end + 1);  // a blank or comment line as it stands, with its line feed
  } else {
    KeepSpan();
    if (read.kind == LineReading::kComment) pendingComment.append(read.line);
    pendingComment.push_back('\n');
  }
  return Ok;
}

int IniFile::Reader::Line(std::string_view line) {
  if (firstLine) {
    firstLine = false;
    int code = TakeByteOrderMark(&line, &doc->utf8ByteOrderMark, &doc->errMsg);
    if (code != Ok) return code;
  }
  KeepSpan();
  return Take(ReadLine(line, delimiter));
}

int IniFile::Reader::Take(const LineReading& read) {
  int code = Ok;
  switch (read.kind) {
    case LineReading::kBlank:
      pendingComment.push_back('\n');
      return Ok;
    case LineReading::kComment:
      pendingComment.append(read.line);
      pendingComment.push_back('\n');
      return Ok;
    case LineReading::kHeader:
      code = AddSection(read.name, read.rightComment);
      break;
    case LineReading::kEntry:
      AddEntry(read.name, read.value, read.rightComment);
      break;
    case LineReading::kUnreadable:
      return Refuse(read);
  }
  if (code == Ok) ClearPending();
  return code;
}

int IniFile::Reader::Refuse(const LineReading& read) {
  if (read.fault == LineReading::kNoClosingBracket) return NoClosingBracketFailure(&doc->errMsg);
  if (read.fault == LineReading::kEmptyName) return EmptySectionNameFailure(&doc->errMsg);
  return MalformedLineFailure(read.content, &doc->errMsg);
}

// The section is built first, its texts in place (an assignment to a string is a library
// call, even of an empty text), and its own name is the one the duplicate check reads.
int IniFile::Reader::AddSection(std::string_view name, std::string_view rightComment) {
  std::unique_ptr<IniSection> section(new IniSection{ParsedEntry::Text(name),
                                                     ParsedEntry::Text(PendingComment()),
                                                     ParsedEntry::Text(rightComment),
                                                     {}});
  size_t existing;
  if (sections->Find(section->name, &existing))
    return DuplicateSectionFailure(section->name, &doc->errMsg);
  sections->FinishLoading();
  current = sections->size();
  sections->Insert(current, std::move(section));
  sections->StartLoading(current, current < entryCounts.size() ? entryCounts[current] : 0);
  return Ok;
}

// The comment is copied, not moved: the copy is no larger than its text, and the pending
// buffer is kept for the next comment.
void IniFile::Reader::AddEntry(std::string_view key, std::string_view value,
                               std::string_view rightComment) {
  sections->AppendItem(current, ParsedEntry{key, value, PendingComment(), rightComment});
}

}  // namespace inifile
