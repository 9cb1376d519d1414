// The section list's changes, each made to the list and reported to the index in one step,
// and the access to the texts that no lookup reads.
#include "inifile/section_list.h"

#include "inifile/prefault.h"

namespace inifile {

IniSection* SectionList::HandOut(size_t position) {
  index.HandOut(position);
  return sections[position].get();
}

// The item is one the list handed out as const; its place gives the list's own.
std::string* SectionList::ItemValue(size_t position, const IniItem* item) {
  std::vector<IniItem>& items = sections[position]->items;
  return &items[item - items.data()].value;
}

std::string* SectionList::ItemComment(size_t position, const IniItem* item, CommentField which) {
  std::vector<IniItem>& items = sections[position]->items;
  IniItem& own = items[item - items.data()];
  return which == CommentField::kLines ? &own.comment : &own.rightComment;
}

std::string* SectionList::SectionComment(size_t position, CommentField which) {
  IniSection& section = *sections[position];
  return which == CommentField::kLines ? &section.comment : &section.rightComment;
}

void SectionList::Insert(size_t position, std::unique_ptr<IniSection> section) {
  sections.insert(sections.begin() + position, std::move(section));
  index.SectionInserted(position);
}

void SectionList::Erase(size_t position) {
  sections.erase(sections.begin() + position);
  index.SectionErased(position);
}

void SectionList::Clear() {
  sections.clear();
  index.Cleared();
}

void SectionList::EraseItem(size_t position, const IniItem* item) {
  std::vector<IniItem>& items = sections[position]->items;
  items.erase(items.begin() + (item - items.data()));
  index.ItemErased(position);
}

void SectionList::StartLoading(size_t position, size_t expected) {
  std::vector<IniItem>& items = sections[position]->items;
  items.reserve(expected);
  PrefaultForWrite(items.data(), items.capacity() * sizeof(IniItem));
  index.StartLoading(position, expected);
}

}  // namespace inifile
