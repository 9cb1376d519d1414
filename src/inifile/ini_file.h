// The INI document library: a file held in memory as sections of key=value entries
// with their comments, typed lookups, editing, saving and a diagnostic dump.
#ifndef QUELVANE_INIFILE_INI_FILE_H_
#define QUELVANE_INIFILE_INI_FILE_H_

#include <memory>
#include <string>
#include <vector>

namespace inifile {

class SectionList;
enum class CommentField : int;

// Every failing operation stores a message for its code, read with IniFile::GetErrMsg.
enum IniStatus : int {
  Ok = 0,
  NoClosingBracket = 2,
  EmptySectionName = 3,
  DuplicateSection = 4,
  MalformedLine = 5,  // also a file in UTF-16, by its byte-order mark
  OpenFailed = 6,
  OutOfMemory = 7,
  KeyNotFound = 8,
  SectionNotFound = 9,
  ReadFailed = 10,   // the file opened but could not be read to its end
  WriteFailed = 11,  // a save could not be completed; the file is as it was (see SaveTo)
  InvalidText = 12,  // a text that a save and a load would not give back as it is
};

// One entry. `comment` holds the full comment lines above it, each with its delimiter and
// a line break; `rightComment` the text after the delimiter on its own line, without it.
struct IniItem {
  std::string key, value, comment, rightComment;
};

// One section, owned by its document. `name` is "" for the unnamed section.
struct IniSection {
  std::string name, comment, rightComment;
  std::vector<IniItem> items;  // in file order; several may share a key

  // The bounds of `items`, in the order in which lookups search them.
  std::vector<IniItem>::iterator begin();
  std::vector<IniItem>::iterator end();
  std::vector<IniItem>::const_iterator begin() const;
  std::vector<IniItem>::const_iterator end() const;
};

// Removes the leading and trailing ASCII white space (blank, \t, \n, \v, \f, \r).
void TrimSpaces(std::string* text);
// Removes the run of `c` at the start of `text`.
void StripLeadingChar(std::string* text, char c);
// Removes the run of `c` at the end of `text`.
void StripTrailingChar(std::string* text, char c);

// Names and keys are compared byte for byte; every lookup answers with the first section of
// the name and, in it, the first entry with the key. A failing operation returns its code
// and replaces the text that GetErrMsg gives; no success clears that text. Outputs are
// caller-owned objects; "untouched" below means that the operation does not write them.
//
// Threads: a document is used by one thread at a time, its const operations included: the
// const lookups (FindSection, HasSection, HasKey) build the lookup index on first use, so two
// threads reading one document at once need a lock of their own. Distinct documents share
// nothing. The const operations are the pure queries: FindSection (const), GetErrMsg,
// HasSection, HasKey, GetSectionCount, GetSectionNames, Print. The getters are not const:
// a failing one stores its message.
class IniFile {
 public:
  // An empty document: no sections, no path, the comment delimiter "#".
  IniFile();
  // Destroys every section; pointers from FindSection become invalid.
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Replaces the document with the file at `path`, which becomes the path Save uses. Returns
  // Ok; NoClosingBracket, EmptySectionName, DuplicateSection or MalformedLine for the first
  // line that cannot be read, with what came before it kept; ReadFailed, with the lines read
  // before the error kept; OpenFailed, leaving no section at all. Clears the document first,
  // so every section pointer handed out before becomes invalid. The delimiter stays. A UTF-8
  // byte-order mark at the start is skipped, and the document saves it back; a UTF-16 one
  // gives MalformedLine ("parse line failed:the file is UTF-16LE text; save it as UTF-8",
  // or UTF-16BE), with only the unnamed section.
  int Load(const std::string& path);
  // Writes the document as INI text to `path`: Ok, InvalidText, OpenFailed or WriteFailed.
  // First the whole document is checked under the current delimiter: a text that a load of
  // the file would not give back as it is (changed through FindSection, or stored under
  // another delimiter; as SetValue and the comment setters refuse them) gives InvalidText
  // ("invalid text in <field> of section "<name>"[, key "<key>"]: <reason>") and nothing is
  // opened or written. On any failure the file is as it was: a file replaced whole is
  // untouched, and one written in place (see docs/library.md) gets the room for the new
  // text before its first byte is overwritten, except on a file system that cannot reserve
  // space, where a disk that fills while writing leaves it cut short. The document is not
  // changed.
  int SaveTo(const std::string& path);
  // SaveTo the path of the last Load ("" when there was none).
  int Save();
  // Writes a labelled dump of the document to standard output; changes nothing.
  void Print() const;
  // Removes every section and forgets the path; the delimiter and the message stay. Every
  // section pointer handed out before becomes invalid.
  void Clear();

  // The first section named `name`, or null; sets no message. The section may be changed
  // through the pointer in any way, its entries included, and lookups answer from what it
  // then holds. Valid until that section is removed (RemoveSection, Clear, Load) or the
  // document is destroyed.
  IniSection* FindSection(const std::string& name);
  // As above, for reading only; valid as long.
  const IniSection* FindSection(const std::string& name) const;
  // The text of the most recent failure, "" before the first; the reference lives as long as
  // the document, and its text changes with the next failure.
  const std::string& GetErrMsg() const;

  // Ok with the entry's value; SectionNotFound or KeyNotFound with `value` untouched.
  int GetStringValue(const std::string& section, const std::string& key, std::string* value);
  // The entry's value, or `defaultValue` when the section or the key is missing.
  void GetStringValueOrDefault(const std::string& section, const std::string& key,
                               std::string* value, const std::string& defaultValue);
  // Ok, SectionNotFound or KeyNotFound; `value` is always written: the value's leading
  // decimal integer, saturated to the int range, and 0 without digits or on failure.
  int GetIntValue(const std::string& section, const std::string& key, int* value);
  // As GetIntValue, but `defaultValue` when the section or the key is missing.
  void GetIntValueOrDefault(const std::string& section, const std::string& key, int* value,
                            int defaultValue);
  // Ok, SectionNotFound or KeyNotFound. `value` becomes true for "true" or "1", false for
  // "false" or "0" (letters in any case), and is untouched for any other text or on failure.
  int GetBoolValue(const std::string& section, const std::string& key, bool* value);
  // As GetBoolValue, but `defaultValue` when the section or the key is missing.
  void GetBoolValueOrDefault(const std::string& section, const std::string& key, bool* value,
                             bool defaultValue);
  // Ok, SectionNotFound or KeyNotFound; `value` is always written: the value's leading
  // decimal number with "." as the point, and 0.0 without one or on failure.
  int GetDoubleValue(const std::string& section, const std::string& key, double* value);
  // As GetDoubleValue, but `defaultValue` when the section or the key is missing.
  void GetDoubleValueOrDefault(const std::string& section, const std::string& key, double* value,
                               double defaultValue);
  // Ok with the entry's comment lines, or the section's own for the empty key;
  // SectionNotFound or KeyNotFound with `comment` untouched.
  int GetComment(const std::string& section, const std::string& key, std::string* comment);
  // As GetComment, for the comment on the entry's (or the header's) own line.
  int GetRightComment(const std::string& section, const std::string& key,
                      std::string* rightComment);
  // Empties both lists, then fills them with the value and the comment of every entry with
  // the key, in order: Ok, or SectionNotFound or KeyNotFound with both lists left empty.
  int GetAllValues(const std::string& section, const std::string& key,
                   std::vector<std::string>* values, std::vector<std::string>* comments);
  // As above, without the comments.
  int GetAllValues(const std::string& section, const std::string& key,
                   std::vector<std::string>* values);
  // Whether a section of that name exists; sets no message.
  bool HasSection(const std::string& section) const;
  // Whether the section exists and has an entry with that key; sets no message.
  bool HasKey(const std::string& section, const std::string& key) const;
  // The number of sections, the unnamed one included.
  int GetSectionCount() const;
  // Appends every section's name, in order, to what `names` holds; returns its new size.
  int GetSectionNames(std::vector<std::string>* names) const;
  // Whether the texts are equal when ASCII letters are taken without case.
  static bool EqualsIgnoreCase(const std::string& a, const std::string& b);

  // Stores `value` in the first entry with the key, creating the section (at the end; the
  // unnamed one at the front) and the entry (at the section's end) when missing. The entry's
  // comment becomes the delimiter and `comment` (one line), or "" for the empty comment; its
  // right comment stays. Ok; OutOfMemory; or InvalidText, with nothing changed, when a text
  // would not come back from a save and a load under the current delimiter, as a new
  // section's header, as the entry's line with its right comment, or as a comment line:
  // "invalid text in <section name, key, value or comment>: <reason>", the reasons listed in
  // docs/library.md (a line break, a blank at an end, "=" or a leading "[" in a key, "]" in
  // a name, the delimiter inside a name, key or value, ...). With the empty delimiter every
  // line is a comment line, so no entry is accepted. Pointers and iterators to the
  // section's entries may become invalid.
  int SetValue(const std::string& section, const std::string& key, const std::string& value,
               const std::string& comment);
  // SetValue with the text and the empty comment.
  int SetStringValue(const std::string& section, const std::string& key, const std::string& value);
  // SetValue with the decimal text ("-42") and the empty comment.
  int SetIntValue(const std::string& section, const std::string& key, int value);
  // SetValue with the fixed-point text of six decimals ("2.500000"), cut to 63 characters,
  // and the empty comment.
  int SetDoubleValue(const std::string& section, const std::string& key, double value);
  // SetValue with "true" or "false" and the empty comment.
  int SetBoolValue(const std::string& section, const std::string& key, bool value);
  // Replaces the comment of the first entry with the key, or the section's own for the empty
  // key, with `comment` as given: lines each empty or beginning with the current delimiter
  // (any line, with the empty delimiter), without blanks at their ends, each ended by "\n"
  // (an entry's last one may lack it: the save adds it). Ok; SectionNotFound, KeyNotFound,
  // or InvalidText, with nothing changed: "invalid text in comment: " and "not a comment
  // line", "blank at an end", "no line break at its end" (a section's), or "the unnamed
  // section has no header line" (any comment for the unnamed section). Creates nothing.
  int SetComment(const std::string& section, const std::string& key, const std::string& comment);
  // As SetComment, for the right comment, given without its delimiter: InvalidText ("invalid
  // text in right comment: <reason>") for a line break, a blank at an end, a right comment
  // for the unnamed section, or one that would not come back in its header or entry line.
  int SetRightComment(const std::string& section, const std::string& key,
                      const std::string& rightComment);
  // The delimiter for what comes after: SetValue's comments, the next Load and the next save.
  // Comments stored before keep theirs, and a save refuses them once they no longer read as
  // comments; no text is checked here.
  void SetCommentDelimiter(const std::string& delimiter);
  // Destroys the first section of that name, if any, and pointers to it become invalid;
  // sets no message.
  void RemoveSection(const std::string& section);
  // Removes the first entry with the key from the section, if both exist; sets no message.
  // Pointers and iterators to the section's entries may become invalid.
  void RemoveKey(const std::string& section, const std::string& key);

 private:
  struct Reader;  // the parsing steps of Load (reader.cc)

  // The library's own lookups (ini_file.cc): first matches, as the public ones, that hand no
  // section out. They set the failure's message.
  int LocateComment(const std::string& section, const std::string& key, CommentField which,
                    const char* sectionMissing, std::string** field);
  int CopyComment(const std::string& section, const std::string& key, CommentField which,
                  std::string* out);

  std::unique_ptr<SectionList> sections;  // the sections with their lookup index
  std::string filePath;
  std::string commentDelimiter;
  std::string errMsg;
  bool utf8ByteOrderMark = false;  // the loaded file began with one; a save writes it back
};

}  // namespace inifile

#endif  // QUELVANE_INIFILE_INI_FILE_H_
