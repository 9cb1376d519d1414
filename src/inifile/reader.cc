// The reader: IniFile::Load and its parsing steps. The file is read in large blocks and
// split into lines here, so that loading runs close to the speed of reading the file.
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "inifile/ini_file.h"
#include "inifile/lookup_index.h"
#include "inifile/native_path.h"
#include "inifile/prefault.h"
#include "inifile/text.h"

namespace inifile {
namespace {

// Large enough that reading costs few calls, small enough not to show in the peak memory.
constexpr size_t kBlockSize = 64 * 1024;

// Calls `onLine` with every line of the file, without its line feed, until it returns a
// code other than Ok; returns that code, or Ok at the end. `readFailed` tells a read error.
template <typename OnLine>
int ForEachLine(std::FILE* file, char* block, bool* readFailed, OnLine onLine) {
  std::string carry;  // the start of a line that runs on into the next block
  for (;;) {
    size_t got = std::fread(block, 1, kBlockSize, file);
    if (got == 0) break;
    const char* next = block;
    const char* end = next + got;
    while (next < end) {
      const char* lineFeed = static_cast<const char*>(std::memchr(next, '\n', end - next));
      if (lineFeed == nullptr) {
        carry.append(next, end);
        break;
      }
      std::string_view line(next, lineFeed - next);
      if (!carry.empty()) {
        carry.append(next, lineFeed);
        line = carry;
      }
      int code = onLine(line);
      if (code != Ok) return code;
      carry.clear();
      next = lineFeed + 1;
    }
  }
  *readFailed = std::ferror(file) != 0;
  if (*readFailed || carry.empty()) return Ok;
  return onLine(carry);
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

// Room for the counted entries, faulted in at once when large.
void ReserveEntries(std::vector<IniItem>* items, size_t count) {
  items->reserve(count);
  PrefaultForWrite(items->data(), items->capacity() * sizeof(IniItem));
}

}  // namespace

struct IniFile::LoadState {
  std::unique_ptr<char[]> block{new char[kBlockSize]};  // not cleared: fread fills it
  std::string pendingComment;
  IniSection* current = nullptr;
  ItemIndex* currentIndex = nullptr;  // filled as the current section's entries come
  // Entries per section as a first pass counted them, so that each list is allocated once.
  std::vector<size_t> entryCounts;
  size_t sectionNumber = 0;
};

int IniFile::Load(const std::string& path) {
  Clear();
  filePath = path;
  // Bytes as they are: "\r\n" and "\n" both end a line, and no byte ends the file early.
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) {
    // POSIX opens a folder and fails reading it; Windows refuses to open it. Both are 10.
    if (IsFolder(path)) {
      errMsg = "read " + path + " file failed";
      return ReadFailed;
    }
    errMsg = "open " + path + " file failed";
    return OpenFailed;
  }
  sections.push_back(std::make_unique<IniSection>());
  int code = ReadLines(file);
  std::fclose(file);
  // One notice for everything read, also after a failed line: the lines before it stay.
  SectionsChanged();
  return code;
}

int IniFile::ReadLines(std::FILE* file) {
  LoadState state;
  // Only a regular file is counted first; pipes and devices are read once.
  if (CanBeReadTwice(file)) {
    state.entryCounts = CountEntries(file, state.block.get());
    if (std::fseek(file, 0, SEEK_SET) != 0) {
      errMsg = "read " + filePath + " file failed";
      return ReadFailed;
    }
  }
  state.current = sections.front().get();
  if (!state.entryCounts.empty()) {
    ReserveEntries(&state.current->items, state.entryCounts[0]);
    state.currentIndex = index->StartItems(state.current, state.entryCounts[0]);
  }
  bool readFailed = false;
  int code = ForEachLine(file, state.block.get(), &readFailed,
                         [this, &state](std::string_view line) { return ParseLine(line, &state); });
  index->FinishItems(state.current, state.currentIndex);
  if (code == Ok && readFailed) {
    errMsg = "read " + filePath + " file failed";
    return ReadFailed;
  }
  return code;
}

// The first pass: how many entry lines each section has, by the same line kinds as the
// parser. Only a size hint; a file that changes meanwhile is still read correctly.
std::vector<size_t> IniFile::CountEntries(std::FILE* file, char* block) const {
  std::vector<size_t> counts(1, 0);
  bool readFailed = false;
  ForEachLine(file, block, &readFailed, [this, &counts](std::string_view line) {
    line = Trimmed(line);
    if (line.empty() || IsFullLineComment(line)) return Ok;
    if (line.front() == '[') {
      counts.push_back(0);
    } else {
      ++counts.back();
    }
    return Ok;
  });
  if (readFailed) counts.clear();
  return counts;
}

int IniFile::ParseLine(std::string_view line, LoadState* state) {
  line = Trimmed(line);
  if (line.empty()) {
    state->pendingComment.push_back('\n');
    return Ok;
  }
  if (IsFullLineComment(line)) {
    state->pendingComment.append(line);
    state->pendingComment.push_back('\n');
    return Ok;
  }
  std::string_view content, rightComment;
  SplitAtFirst(line, commentDelimiter, &content, &rightComment);
  int code = !content.empty() && content.front() == '['
                 ? ParseSectionLine(content, rightComment, state)
                 : ParseEntryLine(content, rightComment, state);
  if (code == Ok) state->pendingComment.clear();
  return code;
}

int IniFile::ParseSectionLine(std::string_view content, std::string_view rightComment,
                              LoadState* state) {
  size_t close = content.find(']');
  if (close == std::string_view::npos) {
    errMsg = "no matched ] found";
    return NoClosingBracket;
  }
  if (close == 1) {
    errMsg = "section name is empty";
    return EmptySectionName;
  }
  std::string name(Trimmed(content.substr(1, close - 1)));
  if (FindSection(name) != nullptr) {
    errMsg = "section " + name + " already exist";
    return DuplicateSection;
  }
  index->FinishItems(state->current, state->currentIndex);
  auto section = std::make_unique<IniSection>();
  section->name = std::move(name);
  section->comment = state->pendingComment;
  section->rightComment = rightComment;
  size_t number = ++state->sectionNumber;
  size_t expected = number < state->entryCounts.size() ? state->entryCounts[number] : 0;
  ReserveEntries(&section->items, expected);
  state->currentIndex = index->StartItems(section.get(), expected);
  state->current = section.get();
  sections.push_back(std::move(section));
  return Ok;
}

int IniFile::ParseEntryLine(std::string_view content, std::string_view rightComment,
                            LoadState* state) {
  std::string_view key, value;
  if (!SplitKeyValue(content, &key, &value)) {
    errMsg = "parse line failed:";
    errMsg.append(content);
    return MalformedLine;
  }
  // The comment is copied, not moved: the copy is no larger than its text, and the pending
  // buffer is kept for the next comment.
  std::vector<IniItem>& items = state->current->items;
  items.push_back(IniItem{std::string(key), std::string(value), state->pendingComment,
                          std::string(rightComment)});
  if (state->currentIndex != nullptr) index->ItemAppended(state->currentIndex, items);
  return Ok;
}

bool IniFile::SplitKeyValue(std::string_view content, std::string_view* key,
                            std::string_view* value) {
  return SplitAtFirst(content, "=", key, value);
}

bool IniFile::SplitAtFirst(std::string_view text, std::string_view separator,
                           std::string_view* left, std::string_view* right) {
  size_t at = separator.size() == 1 ? text.find(separator.front()) : text.find(separator);
  if (at == std::string_view::npos) {
    *left = Trimmed(text);
    *right = std::string_view();
    return false;
  }
  *left = Trimmed(text.substr(0, at));
  *right = Trimmed(text.substr(at + separator.size()));
  return true;
}

bool IniFile::IsFullLineComment(std::string_view line) const {
  return HasPrefix(line, commentDelimiter);
}

bool IniFile::HasPrefix(std::string_view text, std::string_view prefix) {
  if (prefix.size() == 1) return !text.empty() && text.front() == prefix.front();
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace inifile
