// Fuzz target for the editor and writer: a sequence of operations decoded from the input.
// Lookups must agree with the document's contents, and saved files must load back.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "fuzz_support.h"

namespace {

using fuzz::Check;
using fuzz::Input;
using fuzz::Section;
using inifile::IniFile;

// Texts that collide with each other and with the format's own characters (every
// delimiter in use, "=", the brackets, blanks, tabs, non-ASCII UTF-8, the empty text), so
// that sequences reach existing sections and keys; otherwise a few raw bytes.
std::string Text(Input* in) {
  static const char* const kPool[] = {"",
                                      "a",
                                      "b",
                                      "window",
                                      " a ",
                                      "[x",
                                      "k=v",
                                      "#c",
                                      ";c",
                                      "//c",
                                      "x\ny",
                                      "]",
                                      "1",
                                      "TRUE",
                                      "-7e3",
                                      "#c\n",
                                      "\n",
                                      "#a\n\n#b\n",
                                      " ",
                                      "\t",
                                      "=",
                                      "[",
                                      "x y",
                                      "//",
                                      "\xc3\xa9",
                                      "a\t",
                                      "#",
                                      "# c\n",
                                      "\xe2\x82\xac\n",
                                      ";"};
  constexpr unsigned kPoolSize = sizeof kPool / sizeof kPool[0];
  uint8_t pick = in->Byte();
  if (pick < 0xc0) return kPool[pick % kPoolSize];
  return in->Bytes(pick - 0xc0);
}

// The number setters' text: printf's, cut to 63 characters as a 64-byte buffer holds it.
template <typename Number>
std::string Printed(const char* format, Number number) {
  char text[64] = {};
  std::snprintf(text, sizeof text, format, number);
  return text;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Carriage returns count as line breaks too: text mode on Windows turns CR LF into one.
bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Lines that each, trimmed, are blank or start with the delimiter: what any comment must be.
bool IsCommentBlock(const std::string& comment, const std::string& delimiter) {
  size_t start = 0;
  while (start < comment.size()) {
    size_t end = std::min(comment.find('\n', start), comment.size());
    std::string line = Trim(comment.substr(start, end - start));
    if (!line.empty() && line.compare(0, delimiter.size(), delimiter) != 0) return false;
    start = end + 1;
  }
  return true;
}

// With asWritten, an entry's comment gets the line feed that the writer puts after it.
bool SameItems(const std::vector<inifile::IniItem>& a, const std::vector<inifile::IniItem>& b,
               bool asWritten) {
  auto written = [asWritten](const std::string& comment) {
    return !asWritten || comment.empty() || comment.back() == '\n' ? comment : comment + "\n";
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](const inifile::IniItem& x, const inifile::IniItem& y) {
                      return x.key == y.key && x.value == y.value &&
                             written(x.comment) == y.comment && x.rightComment == y.rightComment;
                    });
}

bool SameSections(const std::vector<Section>& a, const std::vector<Section>& b,
                  bool asWritten = false) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(), [&](const Section& x, const Section& y) {
        return x.name == y.name && x.comment == y.comment && x.rightComment == y.rightComment &&
               SameItems(x.items, y.items, asWritten);
      });
}

// What a save accepted comes back whole from a load: every section in order with its
// comments, and every entry. A load adds the unnamed section where there was none.
void CheckGivenBack(const std::vector<Section>& saved, std::vector<Section> loaded) {
  bool addedUnnamed = (saved.empty() || !saved.front().name.empty()) && !loaded.empty() &&
                      loaded.front().name.empty() && loaded.front().items.empty();
  if (addedUnnamed) loaded.erase(loaded.begin());
  Check(SameSections(saved, loaded, true), "saved document not given back",
        saved.empty() ? "" : saved.front().name);
}

class Session {
 public:
  explicit Session(Input* in) : in_(in) {}
  void Run();

 private:
  void Step(uint8_t op);
  void SetOne(uint8_t kind);
  void SetCommentOf(bool right);
  void SaveAndReload();
  void LoadRaw();
  void CheckLookup();
  void EditItemsDirectly();
  void ReadAnyway();

  Input* in_;
  IniFile doc_;
  std::string delimiter_ = "#";
  const std::string saved_ = fuzz::ScratchPath("saved.ini");
  const std::string raw_ = fuzz::ScratchPath("raw.ini");
};

void Session::Run() {
  fuzz::WriteFile(saved_, "");
  for (int steps = 0; steps < 200 && !in_->Empty(); ++steps) Step(in_->Byte());
  SaveAndReload();
}

void Session::Step(uint8_t op) {
  switch (op % 16) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
      SetOne(op % 16);
      break;
    case 5:
      SetCommentOf(false);
      break;
    case 6:
      SetCommentOf(true);
      break;
    case 7:
      delimiter_ = fuzz::PickDelimiter(in_, false);
      doc_.SetCommentDelimiter(delimiter_);
      break;
    case 8: {
      std::string section = Text(in_);
      doc_.RemoveKey(section, Text(in_));
    } break;
    case 9:
      doc_.RemoveSection(Text(in_));
      break;
    case 10:
      SaveAndReload();
      break;
    case 11:
      doc_.Load(saved_);
      break;
    case 12:
      LoadRaw();
      break;
    case 13:
      CheckLookup();
      break;
    case 14:
      EditItemsDirectly();
      break;
    default:
      ReadAnyway();
      break;
  }
}

void Session::SetOne(uint8_t kind) {
  const std::vector<Section> before = fuzz::Walk(&doc_);
  std::string section = Text(in_);
  std::string key = Text(in_);
  std::string value;  // the text the setter must store
  std::string comment;
  int code = inifile::Ok;
  switch (kind) {
    case 0:
      value = Text(in_);
      comment = Text(in_);
      code = doc_.SetValue(section, key, value, comment);
      break;
    case 1:
      value = Text(in_);
      code = doc_.SetStringValue(section, key, value);
      break;
    case 2: {
      int number = in_->Int();
      value = Printed("%d", number);
      code = doc_.SetIntValue(section, key, number);
    } break;
    case 3: {
      double number = in_->Double();
      value = Printed("%f", number);
      code = doc_.SetDoubleValue(section, key, number);
    } break;
    default: {
      bool flag = in_->Byte() & 1;
      value = flag ? "true" : "false";
      code = doc_.SetBoolValue(section, key, flag);
    } break;
  }
  // A refused text changes nothing; a line break is always refused.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || HasLineBreak(comment)) {
    Check(code == inifile::InvalidText, "line break accepted", doc_.GetErrMsg());
  }
  Check(code == inifile::Ok || code == inifile::InvalidText, "setter result wrong",
        doc_.GetErrMsg());
  if (code == inifile::InvalidText) {
    Check(SameSections(before, fuzz::Walk(&doc_)), "refused setter changed the document",
          doc_.GetErrMsg());
    return;
  }
  std::string stored;
  Check(doc_.GetStringValue(section, key, &stored) == inifile::Ok && stored == value,
        "setter stored another text", stored);
}

void Session::SetCommentOf(bool right) {
  const std::vector<Section> before = fuzz::Walk(&doc_);
  std::string section = Text(in_);
  std::string key = Text(in_);
  std::string comment = Text(in_);
  int code =
      right ? doc_.SetRightComment(section, key, comment) : doc_.SetComment(section, key, comment);
  if (code == inifile::InvalidText) {
    Check(SameSections(before, fuzz::Walk(&doc_)), "refused comment changed the document");
    return;
  }
  int expected = !doc_.HasSection(section)                    ? inifile::SectionNotFound
                 : !key.empty() && !doc_.HasKey(section, key) ? inifile::KeyNotFound
                                                              : inifile::Ok;
  Check(code == expected, "comment setter result wrong", doc_.GetErrMsg());
  if (code != inifile::Ok) return;
  // Right comments are one line; whole-line comments must read back as comment lines.
  Check(right ? !HasLineBreak(comment) : IsCommentBlock(comment, delimiter_),
        "comment accepted that cannot come back", comment);
  if (!key.empty()) {
    std::string stored;
    int got = right ? doc_.GetRightComment(section, key, &stored)
                    : doc_.GetComment(section, key, &stored);
    Check(got == inifile::Ok && stored == comment, "comment not stored", comment);
  }
}

// Saves, then loads the file into a second document: what the save accepted must come
// back, and a save that fails must leave the old file as it was.
void Session::SaveAndReload() {
  std::vector<Section> sections = fuzz::Walk(&doc_);
  std::string before = fuzz::ReadFile(saved_);
  int code = doc_.SaveTo(saved_);
  if (code != inifile::Ok) {
    Check(code == inifile::InvalidText, "saving fails otherwise than by a text", doc_.GetErrMsg());
    Check(fuzz::ReadFile(saved_) == before, "failed save changed the file");
    return;
  }
  IniFile again;
  again.SetCommentDelimiter(delimiter_);
  int loaded = again.Load(saved_);
  Check(loaded == inifile::Ok, "saved file does not load", again.GetErrMsg());
  CheckGivenBack(sections, fuzz::Walk(&again));
}

void Session::LoadRaw() {
  fuzz::WriteFile(raw_, in_->Bytes(in_->Byte()));
  int code = doc_.Load(raw_);
  Check(
      code == inifile::Ok || (code >= inifile::NoClosingBracket && code <= inifile::MalformedLine),
      "unexpected load code", doc_.GetErrMsg());
}

// The lookups answer from the first entry of the first section with that name.
void Session::CheckLookup() {
  std::string section = Text(in_);
  std::string key = Text(in_);
  std::vector<Section> sections = fuzz::Walk(&doc_);
  auto s = std::find_if(sections.begin(), sections.end(),
                        [&](const Section& x) { return x.name == section; });
  std::string value = "untouched";
  int code = doc_.GetStringValue(section, key, &value);
  if (s == sections.end()) {
    Check(code == inifile::SectionNotFound && value == "untouched", "missing section found");
    return;
  }
  auto item = std::find_if(s->items.begin(), s->items.end(),
                           [&](const inifile::IniItem& x) { return x.key == key; });
  if (item == s->items.end()) {
    Check(code == inifile::KeyNotFound && value == "untouched", "missing key found", key);
  } else {
    Check(code == inifile::Ok && value == item->value, "lookup gives another entry", key);
  }
}

// Callers may change a section that FindSection handed out in any way; lookups must follow.
void Session::EditItemsDirectly() {
  inifile::IniSection* section = doc_.FindSection(Text(in_));
  if (section == nullptr) return;
  std::vector<inifile::IniItem>& items = section->items;
  uint8_t how = in_->Byte();
  size_t at = items.empty() ? 0 : in_->Byte() % items.size();
  size_t other = items.empty() ? 0 : in_->Byte() % items.size();
  switch (how % 8) {
    case 0: {
      inifile::IniItem item;
      item.key = Text(in_);
      item.value = Text(in_);
      items.insert(items.begin() + (items.empty() ? 0 : at), item);
    } break;
    case 1:
      if (!items.empty()) items.erase(items.begin() + at);
      break;
    case 2:
      if (!items.empty()) std::swap(items[at], items[other]);
      break;
    case 3:
      std::stable_sort(
          items.begin(), items.end(),
          [](const inifile::IniItem& a, const inifile::IniItem& b) { return a.key < b.key; });
      break;
    case 4:
      if (!items.empty()) items[at].key = Text(in_);
      break;
    case 5:
      if (!items.empty()) items[at].value = Text(in_);
      break;
    case 6:
      items.clear();
      break;
    default:
      section->name = Text(in_);
      break;
  }
}

// Operations that only read; they must not crash on any state.
void Session::ReadAnyway() {
  std::string section = Text(in_);
  std::string key = Text(in_);
  std::string text;
  int number = 0;
  bool flag = false;
  double real = 0;
  std::vector<std::string> values, comments;
  doc_.GetStringValueOrDefault(section, key, &text, "d");
  doc_.GetIntValueOrDefault(section, key, &number, 3);
  doc_.GetBoolValueOrDefault(section, key, &flag, true);
  doc_.GetDoubleValueOrDefault(section, key, &real, 0.5);
  doc_.GetAllValues(section, key, &values, &comments);
  Check(values.size() == comments.size(), "values and comments differ in number");
  doc_.GetSectionNames(&values);
  IniFile::EqualsIgnoreCase(section, key);
  doc_.Print();
  doc_.Save();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The dump goes to standard output; keep libFuzzer's own report on standard error.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) fuzz::Fail("no /dev/null", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  Session(&in).Run();
  return 0;
}
