// The launch-settings reader: one INI document behind lookups that never fail loudly;
// each failure becomes a plain result and, where noted, one log line on standard output.
#ifndef QUELVANE_CONFIG_BASE_INI_CONFIG_H_
#define QUELVANE_CONFIG_BASE_INI_CONFIG_H_

#include <string>

#include "inifile/ini_file.h"

class BaseIniConfig {
 public:
  // Loads the file into the document, replacing what it held. True only when the whole
  // file was read; otherwise logs "[BaseIniConfig::Load] ..." (null name, or the name and
  // the library's code) and keeps what the library left in the document.
  bool Load(const char* fileName);

  // The key's value as an int when the section and key exist (an unconvertible text gives
  // 0), else defaultValue; 0 for a null section or key. Logs nothing.
  int GetIntValueOrDefault(const char* section, const char* key, int defaultValue);

  // The key's value (which may be empty); "" when the section or key is missing or null,
  // each such failure logged as one line.
  std::string GetStringValue(const char* section, const char* key);

  // The key's value, or a copy of defaultValue when the section or key is missing (not
  // logged); "" and one log line when any argument is null.
  std::string GetStringValueOrDefault(const char* section, const char* key,
                                      const char* defaultValue);

  // GetStringValue widened byte by byte to UTF-16 (its failures logged the same way); a
  // copy of defaultValue when that value is empty, "" for a null default.
  std::wstring GetWStringValueOrDefault(const char* section, const char* key,
                                        const wchar_t* defaultValue);

  // The document's last failure message, widened byte by byte. Logs nothing.
  std::wstring GetWErrMsg();

 private:
  inifile::IniFile document;
};

#endif  // QUELVANE_CONFIG_BASE_INI_CONFIG_H_
