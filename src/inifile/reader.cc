// The reader: IniFile::Load and its parsing steps. The file is read in large blocks and
// split into lines here, so that loading runs close to the speed of reading the file.
#include <cstring>
#include <vector>

#include "inifile/ini_file.h"
#include "inifile/text.h"

namespace inifile {
namespace {

constexpr size_t kBlockSize = 256 * 1024;

}  // namespace

int IniFile::Load(const std::string& path) {
  Clear();
  filePath = path;
  // A NUL inside the path would silently open a shorter path.
  bool nameIsWhole = path.find('\0') == std::string::npos;
  std::FILE* file = nameIsWhole ? std::fopen(path.c_str(), "r") : nullptr;
  if (file == nullptr) {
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
  std::vector<char> block(kBlockSize);
  std::string carry;  // the start of a line that runs on into the next block
  std::string pendingComment;
  IniSection* current = sections.front().get();
  for (;;) {
    size_t got = std::fread(block.data(), 1, block.size(), file);
    if (got == 0) break;
    const char* next = block.data();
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
      int code = ParseLine(line, &pendingComment, &current);
      if (code != Ok) return code;
      carry.clear();
      next = lineFeed + 1;
    }
  }
  if (std::ferror(file)) {
    errMsg = "read " + filePath + " file failed";
    return ReadFailed;
  }
  return carry.empty() ? Ok : ParseLine(carry, &pendingComment, &current);
}

int IniFile::ParseLine(std::string_view line, std::string* pendingComment, IniSection** current) {
  line = Trimmed(line);
  if (line.empty()) {
    pendingComment->push_back('\n');
    return Ok;
  }
  if (IsFullLineComment(line)) {
    pendingComment->append(line);
    pendingComment->push_back('\n');
    return Ok;
  }
  std::string_view content, rightComment;
  SplitAtFirst(line, commentDelimiter, &content, &rightComment);
  int code = !content.empty() && content.front() == '['
                 ? ParseSectionLine(content, pendingComment, rightComment, current)
                 : ParseEntryLine(content, pendingComment, rightComment, *current);
  if (code == Ok) pendingComment->clear();
  return code;
}

int IniFile::ParseSectionLine(std::string_view content, std::string* pendingComment,
                              std::string_view pendingRightComment, IniSection** current) {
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
  auto section = std::make_unique<IniSection>();
  section->name = std::move(name);
  section->comment = std::move(*pendingComment);
  section->rightComment = pendingRightComment;
  *current = section.get();
  sections.push_back(std::move(section));
  return Ok;
}

int IniFile::ParseEntryLine(std::string_view content, std::string* pendingComment,
                            std::string_view pendingRightComment, IniSection* current) {
  std::string_view key, value;
  if (!SplitKeyValue(content, &key, &value)) {
    errMsg = "parse line failed:";
    errMsg.append(content);
    return MalformedLine;
  }
  IniItem& item = current->items.emplace_back();
  item.key = key;
  item.value = value;
  item.comment = std::move(*pendingComment);
  item.rightComment = pendingRightComment;
  return Ok;
}

bool IniFile::SplitKeyValue(std::string_view content, std::string_view* key,
                            std::string_view* value) {
  return SplitAtFirst(content, "=", key, value);
}

bool IniFile::SplitAtFirst(std::string_view text, std::string_view separator,
                           std::string_view* left, std::string_view* right) {
  size_t at = text.find(separator);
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
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace inifile
