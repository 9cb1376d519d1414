// The INI document library: a file held in memory as sections of key=value entries
// with their comments, typed lookups, editing, saving and a diagnostic dump.
#ifndef QUELVANE_INIFILE_INI_FILE_H_
#define QUELVANE_INIFILE_INI_FILE_H_

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace inifile {

class LookupIndex;

enum IniStatus : int {
  Ok = 0,
  NoClosingBracket = 2,
  EmptySectionName = 3,
  DuplicateSection = 4,
  MalformedLine = 5,
  OpenFailed = 6,
  OutOfMemory = 7,
  KeyNotFound = 8,
  SectionNotFound = 9,
  ReadFailed = 10,   // the file opened but could not be read to its end
  WriteFailed = 11,  // a save could not be completed; a replaced file is untouched
  InvalidText = 12,  // a line break in a name, key, value or comment, or a non-comment line
};

struct IniItem {
  std::string key, value, comment, rightComment;
};

// `items` may be appended to and erased from directly: the next lookup sees one such change
// (or one erase with one append). A key or a section name changed in place is not seen by
// the lookups of a section of 24 entries or more, or of a document of 12 sections or more;
// rename through RemoveKey and SetValue, or RemoveSection, instead.
struct IniSection {
  std::string name, comment, rightComment;
  std::vector<IniItem> items;
  std::vector<IniItem>::iterator begin();
  std::vector<IniItem>::iterator end();
};

void TrimSpaces(std::string* text);
void StripLeadingChar(std::string* text, char c);
void StripTrailingChar(std::string* text, char c);

class IniFile {
 public:
  IniFile();
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  int Load(const std::string& path);
  int SaveTo(const std::string& path);
  int Save();
  void Print() const;
  void Clear();

  IniSection* FindSection(const std::string& name);
  const std::string& GetErrMsg() const;

  int GetStringValue(const std::string& section, const std::string& key, std::string* value);
  void GetStringValueOrDefault(const std::string& section, const std::string& key,
                               std::string* value, const std::string& defaultValue);
  int GetIntValue(const std::string& section, const std::string& key, int* value);
  void GetIntValueOrDefault(const std::string& section, const std::string& key, int* value,
                            int defaultValue);
  int GetBoolValue(const std::string& section, const std::string& key, bool* value);
  void GetBoolValueOrDefault(const std::string& section, const std::string& key, bool* value,
                             bool defaultValue);
  int GetDoubleValue(const std::string& section, const std::string& key, double* value);
  void GetDoubleValueOrDefault(const std::string& section, const std::string& key, double* value,
                               double defaultValue);
  int GetComment(const std::string& section, const std::string& key, std::string* comment);
  int GetRightComment(const std::string& section, const std::string& key,
                      std::string* rightComment);
  int GetAllValues(const std::string& section, const std::string& key,
                   std::vector<std::string>* values, std::vector<std::string>* comments);
  int GetAllValues(const std::string& section, const std::string& key,
                   std::vector<std::string>* values);
  bool HasSection(const std::string& section);
  bool HasKey(const std::string& section, const std::string& key);
  int GetSectionCount();
  int GetSectionNames(std::vector<std::string>* names);
  static bool EqualsIgnoreCase(const std::string& a, const std::string& b);

  // Stores value under key in section, creating both when missing; the first entry with
  // the key is changed, its right comment kept. A non-empty comment is stored as one line,
  // the delimiter in front; the empty one removes the entry's comment. Returns Ok,
  // OutOfMemory, or InvalidText ("invalid text in <section name, key, value or comment>:
  // line break") when a text holds "\n" or "\r", with nothing changed.
  int SetValue(const std::string& section, const std::string& key, const std::string& value,
               const std::string& comment);
  int SetStringValue(const std::string& section, const std::string& key, const std::string& value);
  int SetIntValue(const std::string& section, const std::string& key, int value);
  int SetDoubleValue(const std::string& section, const std::string& key, double value);
  int SetBoolValue(const std::string& section, const std::string& key, bool value);
  // Replaces the whole-line comment of section (key empty) or of the first entry with key,
  // stored as given: lines that each are blank or begin, after blanks, with the current
  // delimiter (any line, with the empty delimiter), usually each ended by "\n". Returns Ok,
  // SectionNotFound, KeyNotFound, or InvalidText ("invalid text in comment: not a comment
  // line") for any other line, with nothing changed.
  int SetComment(const std::string& section, const std::string& key, const std::string& comment);
  int SetRightComment(const std::string& section, const std::string& key,
                      const std::string& rightComment);
  void SetCommentDelimiter(const std::string& delimiter);
  void RemoveSection(const std::string& section);
  void RemoveKey(const std::string& section, const std::string& key);

 private:
  // Lookup (ini_file.cc).
  IniItem* FindItem(IniSection* section, const std::string& key);
  int LocateItem(const std::string& section, const std::string& key, IniItem** item);
  int LocateCommentField(const std::string& section, const std::string& key,
                         std::string IniSection::*sectionField, std::string IniItem::*itemField,
                         const char* sectionMissing, std::string** field);
  // Called by every operation of the library that adds, removes or re-keys entries of a
  // section, or adds or removes sections, so that lookup structures can follow.
  void ItemsChanged(IniSection* section);
  void SectionsChanged();
  int LookupEntry(const std::string& section, const std::string& key, std::string* value,
                  std::string* comment);
  int LookupValue(const std::string& section, const std::string& key, std::string* value);

  // Parsing steps of Load (reader.cc).
  struct LoadState;
  int ReadLines(std::FILE* file);
  std::vector<size_t> CountEntries(std::FILE* file, char* block) const;
  int ParseLine(std::string_view line, LoadState* state);
  int ParseSectionLine(std::string_view content, std::string_view rightComment, LoadState* state);
  int ParseEntryLine(std::string_view content, std::string_view rightComment, LoadState* state);
  static bool SplitKeyValue(std::string_view content, std::string_view* key,
                            std::string_view* value);
  static bool SplitAtFirst(std::string_view text, std::string_view separator,
                           std::string_view* left, std::string_view* right);
  bool IsFullLineComment(std::string_view line) const;
  static bool HasPrefix(std::string_view text, std::string_view prefix);

  std::vector<std::unique_ptr<IniSection>> sections;
  std::unique_ptr<LookupIndex> index;  // follows `sections`, see lookup_index.h
  std::string filePath;
  std::string commentDelimiter;
  std::string errMsg;
};

}  // namespace inifile

#endif  // QUELVANE_INIFILE_INI_FILE_H_
