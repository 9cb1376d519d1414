// The typed getters: text, integer, boolean and double lookups with their "OrDefault"
// forms, the comment getters, repeated values, and the existence and count queries.
#include <climits>

#include "inifile/ini_file.h"
#include "inifile/text.h"

namespace inifile {
namespace {

// Decimal text to int: leading white space, an optional sign, then digits up to the
// first other byte; saturates at the int range instead of wrapping.
int ToInt(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  long long magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    magnitude = magnitude * 10 + (text[at] - '0');
    if (magnitude > limit) {
      magnitude = limit;
      break;
    }
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace

int IniFile::GetStringValue(const std::string& section, const std::string& key,
                            std::string* value) {
  return LookupValue(section, key, value);
}

void IniFile::GetStringValueOrDefault(const std::string& section, const std::string& key,
                                      std::string* value, const std::string& defaultValue) {
  if (GetStringValue(section, key, value) != Ok) *value = defaultValue;
}

int IniFile::GetIntValue(const std::string& section, const std::string& key, int* value) {
  std::string text;
  int code = LookupValue(section, key, &text);
  *value = ToInt(text);
  return code;
}

void IniFile::GetIntValueOrDefault(const std::string& section, const std::string& key, int* value,
                                   int defaultValue) {
  if (GetIntValue(section, key, value) != Ok) *value = defaultValue;
}

}  // namespace inifile
