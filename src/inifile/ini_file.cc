// The document model: construction, clearing, the section and key lookups that every
// getter and setter goes through, and the free string utilities.
#include "inifile/ini_file.h"

#include "inifile/lookup_index.h"
#include "inifile/text.h"

namespace inifile {

void TrimSpaces(std::string* text) {
  std::string_view kept = Trimmed(*text);
  size_t begin = kept.data() - text->data();
  text->erase(begin + kept.size());
  text->erase(0, begin);
}

void StripLeadingChar(std::string* text, char c) {
  size_t count = 0;
  while (count < text->size() && (*text)[count] == c) ++count;
  text->erase(0, count);
}

void StripTrailingChar(std::string* text, char c) {
  size_t end = text->size();
  while (end > 0 && (*text)[end - 1] == c) --end;
  text->erase(end);
}

std::vector<IniItem>::iterator IniSection::begin() { return items.begin(); }
std::vector<IniItem>::iterator IniSection::end() { return items.end(); }
std::vector<IniItem>::const_iterator IniSection::begin() const { return items.begin(); }
std::vector<IniItem>::const_iterator IniSection::end() const { return items.end(); }

IniFile::IniFile() : index(std::make_unique<LookupIndex>(&sections)), commentDelimiter("#") {}

IniFile::~IniFile() { Clear(); }

void IniFile::Clear() {
  filePath.clear();
  utf8ByteOrderMark = false;
  sections.clear();
  index->Cleared();
}

const std::string& IniFile::GetErrMsg() const { return errMsg; }

// Whoever holds the pointer may change the section in any way, so the index stops relying on
// what it knew of it.
IniSection* IniFile::FindSection(const std::string& name) {
  size_t position;
  if (!index->FindSection(name, &position)) return nullptr;
  index->HandOut(position);
  return sections[position].get();
}

const IniSection* IniFile::FindSection(const std::string& name) const {
  size_t position;
  return index->FindSection(name, &position) ? sections[position].get() : nullptr;
}

int IniFile::LocateItem(const std::string& section, const std::string& key, IniItem** item) {
  size_t position;
  if (!index->FindSection(section, &position)) {
    errMsg = "not find the section " + section;
    return SectionNotFound;
  }
  *item = index->FindItem(position, key);
  if (*item == nullptr) {
    errMsg = "not find the key " + key;
    return KeyNotFound;
  }
  return Ok;
}

// The field that a comment getter or setter works on: the section's own for the empty key
// (even beside an entry whose key is empty), else that of the first entry with the key.
// The getters and the setters word a missing section differently, so the caller says how.
int IniFile::LocateCommentField(const std::string& section, const std::string& key,
                                std::string IniSection::*sectionField,
                                std::string IniItem::*itemField, const char* sectionMissing,
                                std::string** field) {
  size_t position;
  if (!index->FindSection(section, &position)) {
    errMsg = sectionMissing + section;
    return SectionNotFound;
  }
  if (key.empty()) {
    *field = &(sections[position].get()->*sectionField);
    return Ok;
  }
  IniItem* item = index->FindItem(position, key);
  if (item == nullptr) {
    errMsg = "not find the key " + key;
    return KeyNotFound;
  }
  *field = &(item->*itemField);
  return Ok;
}

int IniFile::LookupEntry(const std::string& section, const std::string& key, std::string* value,
                         std::string* comment) {
  IniItem* item = nullptr;
  int code = LocateItem(section, key, &item);
  if (code != Ok) return code;
  *value = item->value;
  *comment = item->comment;
  return Ok;
}

// LookupEntry with the comment discarded; the comment is never copied.
int IniFile::LookupValue(const std::string& section, const std::string& key, std::string* value) {
  IniItem* item = nullptr;
  int code = LocateItem(section, key, &item);
  if (code == Ok) *value = item->value;
  return code;
}

}  // namespace inifile
