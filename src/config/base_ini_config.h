// The launch-settings reader: one INI document behind lookups that never fail loudly;
// each failure becomes a plain result and, where noted, one log line on standard output.
#ifndef QUELVANE_CONFIG_BASE_INI_CONFIG_H_
#define QUELVANE_CONFIG_BASE_INI_CONFIG_H_

#include <string>

#include "inifile/ini_file.h"

class BaseIniConfig {
 public:
  bool Load(const char* fileName);
  int GetIntValueOrDefault(const char* section, const char* key, int defaultValue);
  std::string GetStringValue(const char* section, const char* key);
  std::string GetStringValueOrDefault(const char* section, const char* key,
                                      const char* defaultValue);
  std::wstring GetWStringValueOrDefault(const char* section, const char* key,
                                        const wchar_t* defaultValue);
  std::wstring GetWErrMsg();

 private:
  inifile::IniFile document;
};

#endif  // QUELVANE_CONFIG_BASE_INI_CONFIG_H_
