// The sections of a document with their lookup index, as one owner: every change to the list
// or to an entry list goes through here, so the index hears of each. Not public interface.
#ifndef QUELVANE_INIFILE_SECTION_LIST_H_
#define QUELVANE_INIFILE_SECTION_LIST_H_

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inifile/ini_file.h"
#include "inifile/lookup_index.h"

namespace inifile {

// Which comment of a section or an entry: its comment lines, or the one on its own line.
enum class CommentField : int { kLines, kRight };

// Hands out sections only as const, except through HandOut, after which the index no longer
// relies on what it knew of that section (see LookupIndex). The texts that no lookup reads
// (values and comments) may be changed in place through the accessors below; names and keys
// only by the operations that tell the index. Lookups are const, but build the index lazily:
// like the document, a list is used by one thread at a time.
class SectionList {
 public:
  // Iterates the sections in order, each as const.
  class ConstIterator {
   public:
    explicit ConstIterator(SectionVector::const_iterator at) : at(at) {}
    const IniSection& operator*() const { return **at; }
    ConstIterator& operator++() {
      ++at;
      return *this;
    }
    bool operator!=(const ConstIterator& other) const { return at != other.at; }

   private:
    SectionVector::const_iterator at;
  };

  SectionList() : index(&sections) {}
  SectionList(const SectionList&) = delete;
  SectionList& operator=(const SectionList&) = delete;

  size_t size() const { return sections.size(); }
  const IniSection& operator[](size_t position) const { return *sections[position]; }
  ConstIterator begin() const { return ConstIterator(sections.begin()); }
  ConstIterator end() const { return ConstIterator(sections.end()); }

  // The first section named `name`: true with its place in the list, else false.
  bool Find(const std::string& name, size_t* position) const {
    return index.FindSection(name, position);
  }
  // The first entry with `key` in the section at `position`, or null.
  const IniItem* FindItem(size_t position, const std::string& key) const {
    return index.FindItem(position, key);
  }
  // The first entry with `key` in the first section named `name`: Ok with it in `*item`, else
  // SectionNotFound or KeyNotFound.
  QUELVANE_ALWAYS_INLINE int FindEntry(const std::string& name, const std::string& key,
                                       const IniItem** item) const {
    return index.FindEntry(name, key, item);
  }
  // FindEntry's answer where the index can tell it at once, else kUnsettled.
  QUELVANE_ALWAYS_INLINE int FindEntryAtOnce(const std::string& name, const std::string& key,
                                             const IniItem** item) const {
    return index.FindEntryAtOnce(name, key, item);
  }
  static constexpr int kUnsettled = LookupIndex::kUnsettled;
  // The section at `position`, for its holder to change in any way.
  IniSection* HandOut(size_t position);

  // The value of `item`, an entry of the section at `position`, to be changed in place.
  std::string* ItemValue(size_t position, const IniItem* item);
  // A comment of `item`, an entry of the section at `position`, to be changed in place.
  std::string* ItemComment(size_t position, const IniItem* item, CommentField which);
  // A comment of the section at `position`, to be changed in place.
  std::string* SectionComment(size_t position, CommentField which);

  // Inserts `section`, entries and all, at `position`.
  void Insert(size_t position, std::unique_ptr<IniSection> section);
  // Destroys the section at `position`.
  void Erase(size_t position);
  // Destroys every section.
  void Clear();
  // Appends an entry built from `entry` to the section at `position`.
  template <typename Entry>
  void AppendItem(size_t position, Entry&& entry) {
    sections[position]->items.emplace_back(std::forward<Entry>(entry));
    index.ItemAppended(position);
  }
  // Removes `item`, an entry of the section at `position`.
  void EraseItem(size_t position, const IniItem* item);

  // The reader's side: about `expected` entries are coming for the section at `position`, the
  // list's last, through AppendItem; room for them is made (faulted in at once when large) and
  // their keys are indexed as they come. FinishLoading ends that; a count that falls short
  // costs a rebuild, nothing else.
  void StartLoading(size_t position, size_t expected);
  void FinishLoading() { index.FinishLoading(); }

 private:
  // First, at the owner's own address, which saves a step on every lookup; it keeps only
  // the list's address until the list is built.
  mutable LookupIndex index;  // built lazily by the const lookups
  SectionVector sections;
};

}  // namespace inifile

#endif  // QUELVANE_INIFILE_SECTION_LIST_H_
