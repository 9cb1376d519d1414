// Editing a document in memory: values set with sections and entries created on demand,
// the typed setters, comments, the comment delimiter, and removal of sections and keys.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

#include "inifile/ini_file.h"
#include "inifile/lookup_index.h"
#include "inifile/text.h"

namespace inifile {
namespace {

// The number setters keep at most this many characters of their formatted text.
constexpr size_t kNumberTextLimit = 63;

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// A line break saved inside a name, key, value, or a comment of one line, would read back
// as further lines, that is as new sections and keys.
int RefuseLineBreak(const std::string& text, const char* what, std::string* errMsg) {
  if (!HasLineBreak(text)) return Ok;
  *errMsg = std::string("invalid text in ") + what + ": line break";
  return InvalidText;
}

// Every line must read back as a blank line or a comment line, by the reader's test
// (trimmed, then the delimiter first); any other line would load as a header or an entry,
// or fail the load.
int RefuseNonCommentLines(const std::string& comment, const std::string& delimiter,
                          std::string* errMsg) {
  std::string_view rest = comment;
  while (!rest.empty()) {
    size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = Trimmed(rest.substr(0, end));
    if (!line.empty() && line.substr(0, delimiter.size()) != delimiter) {
      *errMsg = "invalid text in comment: not a comment line";
      return InvalidText;
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return Ok;
}

// A whole formatted number is cut to the first kNumberTextLimit characters, as a
// zero-filled 64-byte buffer holding at most 63 characters would keep it.
std::string CutNumberText(const char* first, const char* last) {
  char kept[kNumberTextLimit + 1] = {};
  std::memcpy(kept, first, std::min<size_t>(last - first, kNumberTextLimit));
  return kept;
}

std::string IntText(int value) {
  char text[16];
  std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return CutNumberText(text, result.ptr);
}

// "%f" with "." whatever the locale: fixed point, six digits after the point. Infinities
// and not-a-number come out as "inf", "-inf", "nan" and "-nan".
std::string DoubleText(double value) {
  char text[400];  // the longest fixed text of a double is 317 characters
  std::to_chars_result result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return CutNumberText(text, result.ptr);
}

}  // namespace

int IniFile::SetValue(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& comment) {
  int code = RefuseLineBreak(section, "section name", &errMsg);
  if (code == Ok) code = RefuseLineBreak(key, "key", &errMsg);
  if (code == Ok) code = RefuseLineBreak(value, "value", &errMsg);
  if (code == Ok) code = RefuseLineBreak(comment, "comment", &errMsg);
  if (code != Ok) return code;

  std::string storedComment = comment.empty() ? comment : commentDelimiter + comment;
  size_t position;
  if (!index->FindSection(section, &position)) {
    IniSection* created = new (std::nothrow) IniSection();
    if (created == nullptr) {
      errMsg = "no enough memory!";
      return OutOfMemory;
    }
    created->name = section;
    // The unnamed section goes first, where a load puts it and a save writes no header.
    position = section.empty() ? 0 : sections.size();
    sections.insert(sections.begin() + position, std::unique_ptr<IniSection>(created));
    index->SectionInserted(position);
  }
  IniItem* item = index->FindItem(position, key);
  if (item != nullptr) {
    item->value = value;
    item->comment = std::move(storedComment);
    return Ok;
  }
  sections[position]->items.push_back(IniItem{key, value, std::move(storedComment), std::string()});
  index->ItemAppended(position);
  return Ok;
}

int IniFile::SetStringValue(const std::string& section, const std::string& key,
                            const std::string& value) {
  return SetValue(section, key, value, std::string());
}

int IniFile::SetIntValue(const std::string& section, const std::string& key, int value) {
  return SetValue(section, key, IntText(value), std::string());
}

int IniFile::SetDoubleValue(const std::string& section, const std::string& key, double value) {
  return SetValue(section, key, DoubleText(value), std::string());
}

int IniFile::SetBoolValue(const std::string& section, const std::string& key, bool value) {
  return SetValue(section, key, value ? "true" : "false", std::string());
}

// Stored as given: whole comment lines with their delimiter and line breaks.
int IniFile::SetComment(const std::string& section, const std::string& key,
                        const std::string& comment) {
  int code = RefuseNonCommentLines(comment, commentDelimiter, &errMsg);
  if (code != Ok) return code;
  std::string* field = nullptr;
  code = LocateCommentField(section, key, &IniSection::comment, &IniItem::comment,
                            "Not find the section ", &field);
  if (code == Ok) *field = comment;
  return code;
}

// Stored as given, without the delimiter, which the writer puts in front.
int IniFile::SetRightComment(const std::string& section, const std::string& key,
                             const std::string& rightComment) {
  int code = RefuseLineBreak(rightComment, "right comment", &errMsg);
  if (code != Ok) return code;
  std::string* field = nullptr;
  code = LocateCommentField(section, key, &IniSection::rightComment, &IniItem::rightComment,
                            "Not find the section ", &field);
  if (code == Ok) *field = rightComment;
  return code;
}

void IniFile::SetCommentDelimiter(const std::string& delimiter) { commentDelimiter = delimiter; }

void IniFile::RemoveSection(const std::string& section) {
  size_t position;
  if (!index->FindSection(section, &position)) return;
  sections.erase(sections.begin() + position);
  index->SectionErased(position);
}

void IniFile::RemoveKey(const std::string& section, const std::string& key) {
  size_t position;
  if (!index->FindSection(section, &position)) return;
  IniItem* item = index->FindItem(position, key);
  if (item == nullptr) return;
  std::vector<IniItem>& items = sections[position]->items;
  items.erase(items.begin() + (item - items.data()));
  index->ItemErased(position);
}

}  // namespace inifile
