// The messages of the library's failures, each text typed once: callers and logs match on
// them, so they stay byte for byte. Each helper stores its message and returns its code.
#ifndef QUELVANE_INIFILE_MESSAGES_H_
#define QUELVANE_INIFILE_MESSAGES_H_

#include <string>
#include <string_view>

#include "inifile/ini_file.h"

namespace inifile {

// A missing section: as the getters word it, and as the comment setters do.
constexpr const char kNoSection[] = "not find the section ";
constexpr const char kNoSectionToComment[] = "Not find the section ";

inline int SectionMissing(const char* wording, const std::string& section, std::string* errMsg) {
  *errMsg = wording + section;
  return SectionNotFound;
}

inline int KeyMissing(const std::string& key, std::string* errMsg) {
  *errMsg = "not find the key " + key;
  return KeyNotFound;
}

inline int NoMemory(std::string* errMsg) {
  *errMsg = "no enough memory!";
  return OutOfMemory;
}

inline int OpenFailure(const std::string& path, std::string* errMsg) {
  *errMsg = "open " + path + " file failed";
  return OpenFailed;
}

inline int ReadFailure(const std::string& path, std::string* errMsg) {
  *errMsg = "read " + path + " file failed";
  return ReadFailed;
}

inline int WriteFailure(const std::string& path, std::string* errMsg) {
  *errMsg = "write " + path + " file failed";
  return WriteFailed;
}

// The reader's refusals of a line.
inline int NoClosingBracketFailure(std::string* errMsg) {
  *errMsg = "no matched ] found";
  return NoClosingBracket;
}

inline int EmptySectionNameFailure(std::string* errMsg) {
  *errMsg = "section name is empty";
  return EmptySectionName;
}

inline int DuplicateSectionFailure(const std::string& name, std::string* errMsg) {
  *errMsg = "section " + name + " already exist";
  return DuplicateSection;
}

// `what` is the line's content, or what the file is when its encoding is refused.
inline int MalformedLineFailure(std::string_view what, std::string* errMsg) {
  *errMsg = "parse line failed:";
  errMsg->append(what);
  return MalformedLine;
}

// A text refused by a setter (field and reason only) or by a save (with its place).
inline std::string InvalidTextIn(const char* field) {
  return std::string("invalid text in ") + field;
}

inline int InvalidTextFailure(std::string text, const char* reason, std::string* errMsg) {
  *errMsg = std::move(text) + ": " + reason;
  return InvalidText;
}

}  // namespace inifile

#endif  // QUELVANE_INIFILE_MESSAGES_H_
