// Writing a document back as INI text (SaveTo, Save) and the labelled diagnostic dump on
// standard output (Print). Neither changes the document.
#include <cstdio>

#include "inifile/file_replace.h"
#include "inifile/ini_file.h"

namespace inifile {
namespace {

bool EndsWithLineFeed(const std::string& text) { return !text.empty() && text.back() == '\n'; }

void EndLine(std::string* text) {
  if (!EndsWithLineFeed(*text)) text->push_back('\n');
}

// Right comments are stored bare; the current delimiter goes in front when written.
void AppendRightComment(const std::string& rightComment, const std::string& delimiter,
                        std::string* text) {
  if (rightComment.empty()) return;
  text->push_back(' ');
  text->append(delimiter);
  text->append(rightComment);
}

// The unnamed section has no header; a right comment of its own becomes a line by itself.
void AppendHeader(const IniSection& section, const std::string& delimiter, std::string* text) {
  size_t start = text->size();
  if (!section.name.empty()) {
    text->push_back('[');
    text->append(section.name);
    text->push_back(']');
  }
  AppendRightComment(section.rightComment, delimiter, text);
  if (text->size() != start) text->push_back('\n');
}

void AppendItem(const IniItem& item, const std::string& delimiter, std::string* text) {
  if (!item.comment.empty()) {
    text->append(item.comment);
    EndLine(text);
  }
  text->append(item.key);
  text->push_back('=');
  text->append(item.value);
  AppendRightComment(item.rightComment, delimiter, text);
  EndLine(text);
}

// A section's comment is written exactly as stored, with no line break added.
void AppendSection(const IniSection& section, const std::string& delimiter, std::string* text) {
  text->append(section.comment);
  AppendHeader(section, delimiter, text);
  for (const IniItem& item : section.items) AppendItem(item, delimiter, text);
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

int IniFile::SaveTo(const std::string& path) {
  size_t size = 0;
  for (const auto& section : sections) size += SavedSizeOf(*section, commentDelimiter.size());
  std::string text;
  text.reserve(size);
  for (const auto& section : sections) AppendSection(*section, commentDelimiter, &text);
  return ReplaceFileContent(path, text, &errMsg);
}

int IniFile::Save() { return SaveTo(filePath); }

// Built whole and written with fwrite, so texts holding NUL bytes are not cut short;
// flushed so the dump keeps its place among other output on stdout and std::cout.
void IniFile::Print() const {
  std::string dump = "############ print start ############\n";
  AppendLabelled("filePath:[", filePath, "]\n", &dump);
  AppendLabelled("commentDelimiter:[", commentDelimiter, "]\n", &dump);
  for (const auto& section : sections) AppendSectionDump(*section, &dump);
  dump.append("############ print end ############\n");
  std::fwrite(dump.data(), 1, dump.size(), stdout);
  std::fflush(stdout);
}

}  // namespace inifile
