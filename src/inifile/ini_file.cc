// The document model: construction, clearing, the section and key lookups that every
// getter and setter goes through, and the free string utilities.
#include "inifile/ini_file.h"

#include "inifile/messages.h"
#include "inifile/section_list.h"
#include "inifile/text.h"

namespace inifile {
namespace {

// Out of the lookups' way: a failure's message is built here, not in their code.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline, cold))
#endif
int LookupFailure(int status, const std::string& section, const std::string& key,
                  std::string* errMsg) {
  return status == SectionNotFound ? SectionMissing(kNoSection, section, errMsg)
                                   : KeyMissing(key, errMsg);
}

// GetStringValue's lookups that the index cannot settle at once, out of its way, so that the
// common one calls nothing before the value's copy.
QUELVANE_NO_INLINE int FindValue(const SectionList& list, const std::string& section,
                                 const std::string& key, std::string* value, std::string* errMsg) {
  const IniItem* item;
  int status = list.FindEntry(section, key, &item);
  if (status != Ok) return LookupFailure(status, section, key, errMsg);
  *value = item->value;
  return Ok;
}

}  // namespace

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

IniFile::IniFile() : sections(std::make_unique<SectionList>()), commentDelimiter("#") {}

IniFile::~IniFile() { Clear(); }

void IniFile::Clear() {
  filePath.clear();
  utf8ByteOrderMark = false;
  sections->Clear();
}

const std::string& IniFile::GetErrMsg() const { return errMsg; }

// Whoever holds the pointer may change the section in any way, so the index stops relying on
// what it knew of it.
IniSection* IniFile::FindSection(const std::string& name) {
  size_t position;
  return sections->Find(name, &position) ? sections->HandOut(position) : nullptr;
}

const IniSection* IniFile::FindSection(const std::string& name) const {
  const SectionList& list = *sections;
  size_t position;
  return list.Find(name, &position) ? &list[position] : nullptr;
}

// The comment that a getter or setter works on: the section's own for the empty key (even
// beside an entry whose key is empty), else that of the first entry with the key. The
// getters and the setters word a missing section differently, so the caller says how.
int IniFile::LocateComment(const std::string& section, const std::string& key, CommentField which,
                           const char* sectionMissing, std::string** field) {
  size_t position;
  if (!sections->Find(section, &position)) return SectionMissing(sectionMissing, section, &errMsg);
  if (key.empty()) {
    *field = sections->SectionComment(position, which);
    return Ok;
  }
  const IniItem* item = sections->FindItem(position, key);
  if (item == nullptr) return KeyMissing(key, &errMsg);
  *field = sections->ItemComment(position, item, which);
  return Ok;
}

// Here, beside the other lookups, rather than with the typed getters: one call from the
// caller to the index, the most frequent lookup's whole chain.
int IniFile::GetStringValue(const std::string& section, const std::string& key,
                            std::string* value) {
  const IniItem* item;
  int status = sections->FindEntryAtOnce(section, key, &item);
  if (status == SectionList::kUnsettled) return FindValue(*sections, section, key, value, &errMsg);
  if (status != Ok) return LookupFailure(status, section, key, &errMsg);
  *value = item->value;
  return Ok;
}

}  // namespace inifile
