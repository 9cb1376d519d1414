// Editing a document in memory: values set with sections and entries created on demand,
// the typed setters, comments, the comment delimiter, and removal of sections and keys.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

#include "inifile/ini_file.h"
#include "inifile/messages.h"
#include "inifile/round_trip.h"
#include "inifile/section_list.h"
#include "inifile/text.h"

namespace inifile {
namespace {

// The number setters keep at most this many characters of their formatted text.
constexpr size_t kNumberTextLimit = 63;

// A refused text changes nothing; the message names the field and the reason.
int Refuse(const TextFault& fault, std::string* errMsg) {
  if (!fault) return Ok;
  return InvalidTextFailure(InvalidTextIn(fault.field), fault.reason, errMsg);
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

// Every text is checked in the line it goes to, as that line will be stored: the header of
// a new section, the entry line with the entry's right comment, the comment line.
int IniFile::SetValue(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& comment) {
  size_t position;
  bool found = sections->Find(section, &position);
  const IniItem* item = found ? sections->FindItem(position, key) : nullptr;
  std::string storedComment = comment.empty() ? comment : commentDelimiter + comment;
  TextFault fault = CheckOneLine(section, "section name");
  if (!fault && !found && !section.empty()) fault = CheckHeader(section, "", commentDelimiter);
  if (!fault) {
    fault = CheckEntry(key, value, item != nullptr ? item->rightComment : "", commentDelimiter);
  }
  if (!fault) fault = CheckNoLineBreak(comment, "comment");
  if (!fault) fault = CheckCommentLines(storedComment, commentDelimiter, false);
  if (int code = Refuse(fault, &errMsg)) return code;

  if (!found) {
    IniSection* created = new (std::nothrow) IniSection();
    if (created == nullptr) return NoMemory(&errMsg);
    created->name = section;
    // The unnamed section goes first, where a load puts it and a save writes no header.
    position = section.empty() ? 0 : sections->size();
    sections->Insert(position, std::unique_ptr<IniSection>(created));
  }
  if (item != nullptr) {
    *sections->ItemValue(position, item) = value;
    *sections->ItemComment(position, item, CommentField::kLines) = std::move(storedComment);
    return Ok;
  }
  sections->AppendItem(position, IniItem{key, value, std::move(storedComment), std::string()});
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

// Stored as given: whole comment lines with their delimiter and line breaks. A section's
// comment must end its last line itself, since its header follows on the same line.
int IniFile::SetComment(const std::string& section, const std::string& key,
                        const std::string& comment) {
  TextFault fault = section.empty() && key.empty()
                        ? CheckUnnamedSection(comment, "")
                        : CheckCommentLines(comment, commentDelimiter, key.empty());
  if (int code = Refuse(fault, &errMsg)) return code;
  std::string* field = nullptr;
  int code = LocateComment(section, key, CommentField::kLines, kNoSectionToComment, &field);
  if (code == Ok) *field = comment;
  return code;
}

// Stored as given, without the delimiter, which the writer puts in front; checked in the
// header or entry line it goes to.
int IniFile::SetRightComment(const std::string& section, const std::string& key,
                             const std::string& rightComment) {
  TextFault fault = CheckOneLine(rightComment, "right comment");
  if (!fault && section.empty() && key.empty()) fault = CheckUnnamedSection("", rightComment);
  if (int code = Refuse(fault, &errMsg)) return code;
  std::string* field = nullptr;
  int code = LocateComment(section, key, CommentField::kRight, kNoSectionToComment, &field);
  if (code != Ok) return code;
  if (!key.empty()) {
    size_t position = 0;
    sections->Find(section, &position);
    const IniItem& item = *sections->FindItem(position, key);
    fault = CheckEntry(item.key, item.value, rightComment, commentDelimiter);
  } else if (!section.empty()) {
    fault = CheckHeader(section, rightComment, commentDelimiter);
  }
  if (int refused = Refuse(fault, &errMsg)) return refused;
  *field = rightComment;
  return Ok;
}

void IniFile::SetCommentDelimiter(const std::string& delimiter) { commentDelimiter = delimiter; }

void IniFile::RemoveSection(const std::string& section) {
  size_t position;
  if (sections->Find(section, &position)) sections->Erase(position);
}

void IniFile::RemoveKey(const std::string& section, const std::string& key) {
  size_t position;
  if (!sections->Find(section, &position)) return;
  const IniItem* item = sections->FindItem(position, key);
  if (item != nullptr) sections->EraseItem(position, item);
}

}  // namespace inifile
