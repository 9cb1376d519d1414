// The typed getters: text, integer, boolean and double lookups with their "OrDefault"
// forms, the comment getters, repeated values, and the existence and count queries.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "inifile/ini_file.h"
#include "inifile/messages.h"
#include "inifile/section_list.h"
#include "inifile/text.h"

namespace inifile {
namespace {

// The position after the leading white space and an optional sign of a number text.
size_t SkipSpaceAndSign(std::string_view text, bool* negative) {
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    *negative = text[at] == '-';
    ++at;
  }
  return at;
}

// Decimal text to int: leading white space, an optional sign, then digits up to the
// first other byte; saturates at the int range instead of wrapping.
int ToInt(std::string_view text) {
  bool negative = false;
  size_t at = SkipSpaceAndSign(text, &negative);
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

// The decimal exponent of the leading digit of an unsigned number text such as "12.5e3"
// (4) or "0.001" (-3). Tells an out-of-range text that overflows from one that underflows.
long long LeadingDigitExponent(std::string_view number) {
  long long position = -1;
  bool seenPoint = false, seenDigit = false;
  size_t at = 0;
  for (; at < number.size() && number[at] != 'e' && number[at] != 'E'; ++at) {
    char c = number[at];
    if (c == '.') {
      seenPoint = true;
    } else if (c != '0' || seenDigit) {
      seenDigit = true;
      if (!seenPoint) ++position;
    } else if (seenPoint) {
      --position;
    }
  }
  if (at + 1 >= number.size()) return position;
  std::string_view exponentText = number.substr(at + 1);
  bool negative = exponentText.front() == '-';
  if (exponentText.front() == '-' || exponentText.front() == '+') exponentText.remove_prefix(1);
  long long exponent = 0;
  for (char c : exponentText) exponent = std::min(exponent * 10 + (c - '0'), 1000000000LL);
  return position + (negative ? -exponent : exponent);
}

// Text to double with "." as the decimal point whatever the locale: leading white
// space, an optional sign, then the longest decimal number (exponent included) or
// "inf"/"infinity"/"nan"; the rest is ignored and no number gives 0.0. Hexadecimal is
// not read ("0x10" gives 0). Beyond the double range: infinity or zero, with the sign.
double ToDouble(std::string_view text) {
  bool negative = false;
  size_t at = SkipSpaceAndSign(text, &negative);
  // The sign is taken above; from_chars would accept a second minus.
  if (at == text.size() || text[at] == '-') return 0.0;
  const char* first = text.data() + at;
  double value = 0.0;
  std::from_chars_result result = std::from_chars(first, text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    bool overflow = LeadingDigitExponent(std::string_view(first, result.ptr - first)) > 0;
    value = overflow ? HUGE_VAL : 0.0;
  } else if (result.ec != std::errc()) {
    return 0.0;  // no number: a sign alone does not make it -0.0
  }
  return negative ? -value : value;
}

// Only a to z change: bytes from 0x80 up are compared as they are, whatever the locale.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsWord(const std::string& text, const char* upper, const char* digit) {
  return IniFile::EqualsIgnoreCase(text, upper) || text == digit;
}

void Parse(const std::string& text, int* value) { *value = ToInt(text); }
void Parse(const std::string& text, double* value) { *value = ToDouble(text); }

// Leaves the output alone unless the text is one of the four words.
void Parse(const std::string& text, bool* value) {
  if (IsWord(text, "TRUE", "1")) {
    *value = true;
  } else if (IsWord(text, "FALSE", "0")) {
    *value = false;
  }
}

// A typed getter: the value's text parsed whatever the code (a missing key parses "").
template <class T>
int ParsedValue(IniFile* file, const std::string& section, const std::string& key, T* value) {
  std::string text;
  int code = file->GetStringValue(section, key, &text);
  Parse(text, value);
  return code;
}

// The "OrDefault" form of a typed getter: the default unless the getter answered Ok.
template <class T>
void ValueOrDefault(IniFile* file, int (IniFile::*get)(const std::string&, const std::string&, T*),
                    const std::string& section, const std::string& key, T* value,
                    const T& defaultValue) {
  if ((file->*get)(section, key, value) != Ok) *value = defaultValue;
}

}  // namespace

void IniFile::GetStringValueOrDefault(const std::string& section, const std::string& key,
                                      std::string* value, const std::string& defaultValue) {
  ValueOrDefault<std::string>(this, &IniFile::GetStringValue, section, key, value, defaultValue);
}

int IniFile::GetIntValue(const std::string& section, const std::string& key, int* value) {
  return ParsedValue(this, section, key, value);
}

void IniFile::GetIntValueOrDefault(const std::string& section, const std::string& key, int* value,
                                   int defaultValue) {
  ValueOrDefault<int>(this, &IniFile::GetIntValue, section, key, value, defaultValue);
}

int IniFile::GetBoolValue(const std::string& section, const std::string& key, bool* value) {
  return ParsedValue(this, section, key, value);
}

void IniFile::GetBoolValueOrDefault(const std::string& section, const std::string& key, bool* value,
                                    bool defaultValue) {
  ValueOrDefault<bool>(this, &IniFile::GetBoolValue, section, key, value, defaultValue);
}

int IniFile::GetDoubleValue(const std::string& section, const std::string& key, double* value) {
  return ParsedValue(this, section, key, value);
}

void IniFile::GetDoubleValueOrDefault(const std::string& section, const std::string& key,
                                      double* value, double defaultValue) {
  ValueOrDefault<double>(this, &IniFile::GetDoubleValue, section, key, value, defaultValue);
}

// Copies the comment field that GetComment or GetRightComment asks for; out is left as it
// was on failure.
int IniFile::CopyComment(const std::string& section, const std::string& key, CommentField which,
                         std::string* out) {
  std::string* field = nullptr;
  int code = LocateComment(section, key, which, kNoSection, &field);
  if (code == Ok) *out = *field;
  return code;
}

int IniFile::GetComment(const std::string& section, const std::string& key, std::string* comment) {
  return CopyComment(section, key, CommentField::kLines, comment);
}

int IniFile::GetRightComment(const std::string& section, const std::string& key,
                             std::string* rightComment) {
  return CopyComment(section, key, CommentField::kRight, rightComment);
}

int IniFile::GetAllValues(const std::string& section, const std::string& key,
                          std::vector<std::string>* values, std::vector<std::string>* comments) {
  values->clear();
  comments->clear();
  size_t position;
  if (!sections->Find(section, &position)) return SectionMissing(kNoSection, section, &errMsg);
  for (const IniItem& item : (*sections)[position]) {
    if (item.key != key) continue;
    values->push_back(item.value);
    comments->push_back(item.comment);
  }
  return values->empty() ? KeyMissing(key, &errMsg) : Ok;
}

int IniFile::GetAllValues(const std::string& section, const std::string& key,
                          std::vector<std::string>* values) {
  std::vector<std::string> comments;
  return GetAllValues(section, key, values, &comments);
}

bool IniFile::HasSection(const std::string& section) const {
  const SectionList& list = *sections;
  size_t position;
  return list.Find(section, &position);
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
  const SectionList& list = *sections;
  size_t position;
  return list.Find(section, &position) && list.FindItem(position, key) != nullptr;
}

int IniFile::GetSectionCount() const { return static_cast<int>(sections->size()); }

// Appends to what the list already holds; the count returned includes it.
int IniFile::GetSectionNames(std::vector<std::string>* names) const {
  for (const IniSection& section : *sections) names->push_back(section.name);
  return static_cast<int>(names->size());
}

bool IniFile::EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t at = 0; at < a.size(); ++at) {
    if (AsciiUpper(a[at]) != AsciiUpper(b[at])) return false;
  }
  return true;
}

}  // namespace inifile
