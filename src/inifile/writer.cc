// Writing a document back as INI text (SaveTo, Save) and the labelled diagnostic dump on
// standard output (Print). Neither changes the document.
#include <cstdio>

#include "inifile/file_replace.h"
#include "inifile/ini_file.h"
#include "inifile/messages.h"
#include "inifile/round_trip.h"
#include "inifile/section_list.h"
#include "inifile/text.h"

namespace inifile {
namespace {

// Each line is checked as it is written, by reading it back as the reader would; the
// first that would come back otherwise stops the save before any file is opened.
// The common entry is passed by a quick test under a plain delimiter, the rest read back.
TextFault AppendItem(const IniItem& item, const std::string& delimiter, bool plainDelimiter,
                     std::string* text) {
  if (!item.comment.empty()) {
    if (!plainDelimiter || !PlainCommentLines(item.comment, delimiter.front())) {
      if (TextFault fault = CheckCommentLines(item.comment, delimiter, false)) return fault;
    }
    text->append(item.comment);
    if (item.comment.back() != '\n') text->push_back('\n');
  }
  size_t start = text->size();
  AppendEntryLine(item.key, item.value, item.rightComment, delimiter, text);
  if (!plainDelimiter ||
      !PlainEntryComesBack(item.key, item.value, item.rightComment, delimiter.front())) {
    std::string_view line = std::string_view(*text).substr(start);
    TextFault fault = CheckWrittenEntry(line, item.key, item.value, item.rightComment, delimiter);
    if (fault) return fault;
  }
  text->push_back('\n');
  return {};
}

// A section's comment is written exactly as stored, with no line break added. The unnamed
// section has no header line; `*faulty` is the entry whose text fails, if one does.
TextFault AppendSection(const IniSection& section, const std::string& delimiter,
                        bool plainDelimiter, std::string* text, const IniItem** faulty) {
  if (section.name.empty()) {
    if (TextFault fault = CheckUnnamedSection(section.comment, section.rightComment)) return fault;
  } else {
    if (TextFault fault = CheckCommentLines(section.comment, delimiter, true)) return fault;
    text->append(section.comment);
    size_t start = text->size();
    AppendHeaderLine(section.name, section.rightComment, delimiter, text);
    std::string_view line = std::string_view(*text).substr(start);
    if (TextFault fault = CheckWrittenHeader(line, section.name, section.rightComment, delimiter))
      return fault;
    text->push_back('\n');
  }
  for (const IniItem& item : section.items) {
    if (TextFault fault = AppendItem(item, delimiter, plainDelimiter, text)) {
      *faulty = &item;
      return fault;
    }
  }
  return {};
}

// A load keeps the first of two sections of one name and stops at the second; entries of
// an unnamed section after another would load into that one.
TextFault PlaceFault(const IniSection& section, size_t position, size_t firstOfName) {
  if (firstOfName != position) return {"section name", "a section of that name comes before"};
  if (section.name.empty() && position != 0) return {"section name", "unnamed section not first"};
  return {};
}

// Where a save's text begins with what a load takes for a byte-order mark: the first text
// written, from a section that its setters did not check (as a key changed in place).
TextFault MarkFault(const IniSection& section, const IniItem** faulty) {
  if (!section.comment.empty()) return LikeByteOrderMark("comment");
  if (!section.name.empty()) return LikeByteOrderMark("section name");
  *faulty = &section.items.front();
  return LikeByteOrderMark(section.items.front().comment.empty() ? "key" : "comment");
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

int SaveRefused(const TextFault& fault, const IniSection& section, const IniItem* item,
                std::string* errMsg) {
  std::string text = InvalidTextIn(fault.field) + " of section " + Quoted(section.name);
  if (item != nullptr) text += ", key " + Quoted(item->key);
  return InvalidTextFailure(std::move(text), fault.reason, errMsg);
}

void AppendLabelled(const char* label, const std::string& field, const char* end,
                    std::string* dump) {
  dump->append(label);
  dump->append(field);
  dump->append(end);
}

void AppendSectionDump(const IniSection& section, std::string* dump) {
  AppendLabelled("comment :[\n", section.comment, "]\n", dump);
  AppendLabelled("section :\n[", section.name, "]\n", dump);
  // No line break after the section's right comment: the next label follows on its line.
  if (!section.rightComment.empty())
    AppendLabelled("rightComment:\n", section.rightComment, "", dump);
  for (const IniItem& item : section.items) {
    AppendLabelled("    comment :[\n", item.comment, "]\n", dump);
    dump->append("    parm    :");
    dump->append(item.key);
    AppendLabelled("=", item.value, "\n", dump);
    if (!item.rightComment.empty())
      AppendLabelled("    rcomment:[\n", item.rightComment, "]\n", dump);
  }
}

// At least the length of the text that AppendSection writes, so the text is allocated once.
size_t SavedSizeOf(const IniSection& section, size_t delimiterSize) {
  size_t size = section.comment.size() + section.name.size() + section.rightComment.size() +
                delimiterSize + 4;
  for (const IniItem& item : section.items) {
    size += item.comment.size() + item.key.size() + item.value.size() + item.rightComment.size() +
            delimiterSize + 4;
  }
  return size;
}

}  // namespace

// The whole text is built, and checked, before the file is opened.
int IniFile::SaveTo(const std::string& path) {
  size_t size = kUtf8ByteOrderMark.size();
  const SectionList& list = *sections;
  for (const IniSection& section : list) size += SavedSizeOf(section, commentDelimiter.size());
  std::string text;
  text.reserve(size);
  if (utf8ByteOrderMark) text.append(kUtf8ByteOrderMark);
  const size_t start = text.size();
  const bool plainDelimiter = IsPlainDelimiter(commentDelimiter);
  for (size_t i = 0; i < list.size(); ++i) {
    const IniSection& section = list[i];
    size_t first = i;
    list.Find(section.name, &first);
    const IniItem* faulty = nullptr;
    TextFault fault = PlaceFault(section, i, first);
    size_t before = text.size();
    if (!fault) fault = AppendSection(section, commentDelimiter, plainDelimiter, &text, &faulty);
    // A load skips one mark only: behind a mark written here, the text loads as it is.
    if (!fault && !utf8ByteOrderMark && before == start && text.size() > start &&
        BeginsLikeByteOrderMark(std::string_view(text).substr(start))) {
      fault = MarkFault(section, &faulty);
    }
    if (fault) return SaveRefused(fault, section, faulty, &errMsg);
  }
  return ReplaceFileContent(path, text, &errMsg);
}

int IniFile::Save() { return SaveTo(filePath); }

// Built whole and written with fwrite, so texts holding NUL bytes are not cut short;
// flushed so the dump keeps its place among other output on stdout and std::cout.
void IniFile::Print() const {
  std::string dump = "############ print start ############\n";
  AppendLabelled("filePath:[", filePath, "]\n", &dump);
  AppendLabelled("commentDelimiter:[", commentDelimiter, "]\n", &dump);
  for (const IniSection& section : *sections) AppendSectionDump(section, &dump);
  dump.append("############ print end ############\n");
  std::fwrite(dump.data(), 1, dump.size(), stdout);
  std::fflush(stdout);
}

}  // namespace inifile
