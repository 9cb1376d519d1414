// Fuzz target for the reader: any bytes as a file, read with a delimiter picked by the
// input. A loaded document must answer its lookups and survive save, load, save unchanged.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>

#include "fuzz_support.h"

namespace {

using fuzz::Check;
using fuzz::Section;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsTrimmed(const std::string& text) {
  return text.empty() || (!IsSpace(text.front()) && !IsSpace(text.back()));
}

// The reference conversion: strtol in the C locale, clamped to the int range.
int ExpectedInt(const std::string& text) {
  errno = 0;
  long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The reference conversion: strtod in the C locale, but hexadecimal is not read, so
// "0x10" is the number 0 followed by other text.
double ExpectedDouble(const std::string& text) {
  const char* start = text.c_str();
  while (IsSpace(*start)) ++start;
  const char* digits = start + (*start == '+' || *start == '-');
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return *start == '-' ? -0.0 : 0.0;
  return std::strtod(text.c_str(), nullptr);
}

bool SameDouble(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

bool SameIgnoringAsciiCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char c = a[i] >= 'a' && a[i] <= 'z' ? a[i] - 'a' + 'A' : a[i];
    char d = b[i] >= 'a' && b[i] <= 'z' ? b[i] - 'a' + 'A' : b[i];
    if (c != d) return false;
  }
  return i == a.size() && b[i] == '\0';
}

void CheckLoadedForm(const std::vector<Section>& sections) {
  Check(!sections.empty() && sections.front().name.empty(), "unnamed section is not first");
  Check(sections.front().comment.empty() && sections.front().rightComment.empty(),
        "unnamed section has comments");
  for (const Section& section : sections) {
    Check(IsTrimmed(section.name) && section.name.find(']') == std::string::npos,
          "section name not as read", section.name);
    for (const inifile::IniItem& item : section.items) {
      Check(IsTrimmed(item.key) && item.key.find('=') == std::string::npos, "key not as read",
            item.key);
      Check(IsTrimmed(item.value) && IsTrimmed(item.rightComment), "value not trimmed", item.value);
      Check(item.comment.empty() || item.comment.back() == '\n', "comment without line end",
            item.comment);
    }
  }
}

// Every lookup of a key answers from the first entry with that key.
void CheckKey(inifile::IniFile* doc, const Section& section, const std::string& key) {
  std::vector<const inifile::IniItem*> matches;
  for (const inifile::IniItem& item : section.items) {
    if (item.key == key) matches.push_back(&item);
  }
  const inifile::IniItem& first = *matches.front();
  std::string text;
  Check(doc->GetStringValue(section.name, key, &text) == inifile::Ok && text == first.value,
        "string lookup differs", key);
  // The empty key names the section itself for the comment getters.
  const std::string& comment = key.empty() ? section.comment : first.comment;
  const std::string& rightComment = key.empty() ? section.rightComment : first.rightComment;
  Check(doc->GetComment(section.name, key, &text) == inifile::Ok && text == comment,
        "comment lookup differs", key);
  Check(doc->GetRightComment(section.name, key, &text) == inifile::Ok && text == rightComment,
        "right comment lookup differs", key);
  int number = -1;
  Check(doc->GetIntValue(section.name, key, &number) == inifile::Ok &&
            number == ExpectedInt(first.value),
        "int lookup differs", first.value);
  bool flag = true;
  bool expected =
      SameIgnoringAsciiCase(first.value, "true") || SameIgnoringAsciiCase(first.value, "1") ||
      !(SameIgnoringAsciiCase(first.value, "false") || SameIgnoringAsciiCase(first.value, "0"));
  Check(doc->GetBoolValue(section.name, key, &flag) == inifile::Ok && flag == expected,
        "bool lookup differs", first.value);
  double real = 0;
  Check(doc->GetDoubleValue(section.name, key, &real) == inifile::Ok &&
            SameDouble(real, ExpectedDouble(first.value)),
        "double lookup differs", first.value);
  std::vector<std::string> values;
  Check(doc->GetAllValues(section.name, key, &values) == inifile::Ok &&
            values.size() == matches.size(),
        "all values differ", key);
  for (size_t i = 0; i < values.size(); ++i) {
    Check(values[i] == matches[i]->value, "all values differ", key);
  }
  Check(doc->HasKey(section.name, key), "key not there", key);
}

void CheckLookups(inifile::IniFile* doc, const std::vector<Section>& sections) {
  Check(doc->GetSectionCount() == static_cast<int>(sections.size()), "section count differs");
  for (const Section& section : sections) {
    Check(doc->HasSection(section.name), "section not there", section.name);
    std::set<std::string> seen;
    for (const inifile::IniItem& item : section.items) {
      if (seen.insert(item.key).second) CheckKey(doc, section, item.key);
    }
  }
}

bool SameItems(const std::vector<inifile::IniItem>& a, const std::vector<inifile::IniItem>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const inifile::IniItem& x, const inifile::IniItem& y) {
                      return x.key == y.key && x.value == y.value && x.comment == y.comment &&
                             x.rightComment == y.rightComment;
                    });
}

void CheckSameDocument(const std::vector<Section>& a, const std::vector<Section>& b) {
  Check(a.size() == b.size(), "section count changed by saving");
  for (size_t i = 0; i < a.size(); ++i) {
    Check(a[i].name == b[i].name && a[i].comment == b[i].comment &&
              a[i].rightComment == b[i].rightComment,
          "section changed by saving", a[i].name);
    Check(SameItems(a[i].items, b[i].items), "entries changed by saving", a[i].name);
  }
}

// The writer drops the blanks around "=" and inside brackets and puts one blank before a
// right comment, so a delimiter of several bytes with white space, "=", "[" or "]" in it
// can form anew across those places (delimiter "=v" and the line "k= v"). That is a limit
// of the format, not of the reader.
bool WriterKeepsDelimiter(const std::string& delimiter) {
  return delimiter.size() <= 1 || std::none_of(delimiter.begin(), delimiter.end(), [](char c) {
           return IsSpace(c) || c == '=' || c == '[' || c == ']';
         });
}

void CheckRoundTrip(inifile::IniFile* doc, const std::string& delimiter,
                    const std::vector<Section>& sections) {
  const std::string first = fuzz::ScratchPath("first.ini");
  const std::string second = fuzz::ScratchPath("second.ini");
  // A first line that only trimming made begin like a byte-order mark cannot be written
  // first: the next load would take it for one. Nothing else may stop the save.
  int saved = doc->SaveTo(first);
  const std::string mark = "begins like a byte-order mark";
  const std::string& message = doc->GetErrMsg();
  bool likeMark = saved == inifile::InvalidText && message.size() >= mark.size() &&
                  message.compare(message.size() - mark.size(), mark.size(), mark) == 0;
  if (likeMark) return;
  Check(saved == inifile::Ok, "save fails", message);
  inifile::IniFile again;
  again.SetCommentDelimiter(delimiter);
  int code = again.Load(first);
  Check(code == inifile::Ok, "saved file does not load", again.GetErrMsg());
  CheckSameDocument(sections, fuzz::Walk(&again));
  Check(again.SaveTo(second) == inifile::Ok, "second save fails", again.GetErrMsg());
  Check(fuzz::ReadFile(first) == fuzz::ReadFile(second), "second save differs");
}

}  // namespace

// Inputs whose first byte has the bit 0x40 (and picks no delimiter of its own) are read
// behind blanks that end a little before 64, 128 or 256 KiB, so that their lines cross
// the boundaries of the blocks the reader reads in. The blanks trim away.
std::string Padding(uint8_t first, fuzz::Input* in) {
  if ((first & 0x40) == 0 || first >= 0xf0) return std::string();
  size_t boundary = size_t{64 * 1024} << (in->Byte() % 3);
  size_t before = 1 + ((size_t{in->Byte()} << 8 | in->Byte()) % 4096);
  return std::string(boundary - before, ' ');
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::string delimiter = fuzz::PickDelimiter(&in, true);
  std::string padding = Padding(size > 0 ? data[0] : 0, &in);
  const std::string input = fuzz::ScratchPath("input.ini");
  fuzz::WriteFile(input, padding + in.Rest());

  inifile::IniFile doc;
  doc.SetCommentDelimiter(delimiter);
  int code = doc.Load(input);
  Check(
      code == inifile::Ok || (code >= inifile::NoClosingBracket && code <= inifile::MalformedLine),
      "unexpected load code", doc.GetErrMsg());
  if (code != inifile::Ok) {
    Check(!doc.GetErrMsg().empty(), "failure without message");
    return 0;
  }
  std::vector<Section> sections = fuzz::Walk(&doc);
  CheckLoadedForm(sections);
  CheckLookups(&doc, sections);
  if (WriterKeepsDelimiter(delimiter)) CheckRoundTrip(&doc, delimiter, sections);
  return 0;
}
