// The position table and its filler on their own: first positions kept, probing through
// collisions and around the end, a full table refusing, and a hash that every byte moves.
#include "inifile/position_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using inifile::PositionFiller;
using inifile::PositionTable;

// A list of texts and the table's view of it.
struct TextList {
  std::vector<std::string> texts;

  auto TextAt() const {
    return [this](uint32_t at) -> std::string_view { return texts[at]; };
  }
  auto Is(const std::string& text) const {
    return [this, text](uint32_t at) { return texts[at] == text; };
  }
  int FirstByScan(const std::string& text) const {
    for (size_t at = 0; at < texts.size(); ++at) {
      if (texts[at] == text) return static_cast<int>(at);
    }
    return -1;
  }
  // Where the table finds the text under `hash`, -1 for nowhere.
  int FoundAt(const PositionTable& table, uint32_t hash, const std::string& text) const {
    uint32_t position = 12345;
    if (!table.Find(hash, Is(text), &position)) {
      EXPECT_EQ(position, 12345u) << "written on a miss";
      return -1;
    }
    return static_cast<int>(position);
  }
};

TEST(PositionTable, KeepsTheFirstPositionOfEachText) {
  TextList list{{"a", "b", "a", "", "c", "b", ""}};
  PositionTable table;
  table.Reset(list.texts.size());
  for (uint32_t at = 0; at < list.texts.size(); ++at) {
    const std::string& text = list.texts[at];
    ASSERT_TRUE(table.Insert(PositionTable::Hash(text), at, list.Is(text)));
  }
  EXPECT_EQ(table.Count(), 4u);
  for (const std::string text : {"a", "b", "c", "", "d", "ab"}) {
    EXPECT_EQ(list.FoundAt(table, PositionTable::Hash(text), text), list.FirstByScan(text)) << text;
  }
}

// One hash for every text: all of them share one run of slots, which starts at the table's
// last slot for the highest hash and so wraps around to its first.
TEST(PositionTable, ProbesPastCollisionsAndAroundTheEnd) {
  for (uint32_t hash : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(hash);
    TextList list;
    for (int i = 0; i < 30; ++i) list.texts.push_back("t" + std::to_string(i % 20));
    PositionTable table;
    table.Reset(list.texts.size());
    for (uint32_t at = 0; at < list.texts.size(); ++at) {
      ASSERT_TRUE(table.Insert(hash, at, list.Is(list.texts[at])));
    }
    EXPECT_EQ(table.Count(), 20u);
    for (int i = 0; i < 22; ++i) {
      std::string text = "t" + std::to_string(i);
      EXPECT_EQ(list.FoundAt(table, hash, text), list.FirstByScan(text)) << text;
    }
  }
}

TEST(PositionTable, RefusesWhatItHasNoRoomForAndStaysUsable) {
  TextList list;
  for (int i = 0; i < 12; ++i) list.texts.push_back("x" + std::to_string(i));
  PositionTable table;
  table.Reset(8);
  for (uint32_t at = 0; at < 8; ++at) {
    ASSERT_TRUE(table.Insert(PositionTable::Hash(list.texts[at]), at, list.Is(list.texts[at])));
  }
  EXPECT_FALSE(table.Insert(PositionTable::Hash(list.texts[8]), 8, list.Is(list.texts[8])));
  EXPECT_EQ(table.Count(), 8u);
  EXPECT_EQ(list.FoundAt(table, PositionTable::Hash("x8"), "x8"), -1);
  // A text already there is no new entry, so a full table still accepts it.
  EXPECT_TRUE(table.Insert(PositionTable::Hash("x3"), 9, list.Is("x3")));
  EXPECT_EQ(list.FoundAt(table, PositionTable::Hash("x3"), "x3"), 3);

  table.Clear();
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(list.FoundAt(table, PositionTable::Hash("x3"), "x3"), -1);
  EXPECT_FALSE(table.Insert(PositionTable::Hash("x3"), 0, list.Is("x3")));
}

// A search reads several slots at once: wherever that group falls (across the table's end,
// in a table smaller than a group, in a run without an empty slot, on a tag that another
// text shares), the answer is the list's first position. Few hashes, so that texts share
// tags and runs; some of them start in the table's last slots.
TEST(PositionTable, FindsTheFirstPositionWhereverItsGroupOfSlotsFalls) {
  const uint32_t hashes[] = {0xFFFFFFFFu, 0xF8000000u, 0xFE000000u, 0x00000000u, 0x80000000u};
  for (size_t wanted : {4, 7, 24, 90}) {
    for (size_t filled : {wanted / 2, wanted}) {
      SCOPED_TRACE(testing::Message() << wanted << " positions, " << filled << " filled");
      TextList list;
      for (size_t i = 0; i < filled; ++i)
        list.texts.push_back("t" + std::to_string(i * 5 % 7 + i / 3));
      auto hashOfText = [&](const std::string& text) {
        return hashes[std::hash<std::string>()(text) % 5];
      };
      PositionTable table;
      table.Reset(wanted);
      for (uint32_t at = 0; at < list.texts.size(); ++at) {
        const std::string& text = list.texts[at];
        ASSERT_TRUE(table.Insert(hashOfText(text), at, list.Is(text)));
      }
      for (size_t i = 0; i < filled + 8; ++i) {
        std::string text = "t" + std::to_string(i);
        EXPECT_EQ(list.FoundAt(table, hashOfText(text), text), list.FirstByScan(text)) << text;
      }
    }
  }
}

// A search whose group of slots is full and holds none of its tag goes on right after the
// group: two tags share one long run from the middle of the table, first a block of one tag
// (shorter than a group, a group long, longer), then the other's, running across the table's
// end; every text of both is looked for, and some that are not there.
TEST(PositionTable, GoesOnRightAfterAFullGroupWithoutItsTag) {
  const uint32_t zeroTag = 0x80000000u, otherTag = 0x80000001u;  // the same first slot
  for (size_t block : {3, 8, 9, 40}) {
    SCOPED_TRACE(testing::Message() << block << " texts of the first tag");
    TextList list;
    for (size_t i = 0; i < 80; ++i)
      list.texts.push_back((i < block ? "a" : "b") + std::to_string(i));
    auto hashOfText = [&](const std::string& text) { return text[0] == 'a' ? zeroTag : otherTag; };
    PositionTable table;
    table.Reset(90);
    for (uint32_t at = 0; at < list.texts.size(); ++at)
      ASSERT_TRUE(table.Insert(hashOfText(list.texts[at]), at, list.Is(list.texts[at])));
    for (size_t i = 0; i < 90; ++i) {
      for (const char* first : {"a", "b"}) {
        std::string text = first + std::to_string(i);
        EXPECT_EQ(list.FoundAt(table, hashOfText(text), text), list.FirstByScan(text)) << text;
      }
    }
  }
}

// More texts than the waiting room holds, with repeats near and far apart.
TEST(PositionFiller, FillsAsTheFirstPositionsOfTheList) {
  for (size_t size : {0, 1, 15, 16, 17, 100, 5000}) {
    SCOPED_TRACE(size);
    TextList list;
    for (size_t i = 0; i < size; ++i) list.texts.push_back("key" + std::to_string(i * 7 % 61));
    PositionTable table;
    table.Reset(size);
    PositionFiller filler;
    filler.Start(&table);
    EXPECT_TRUE(filler.Filling());
    for (uint32_t at = 0; at < size; ++at) filler.Add(at, list.texts[at], list.TextAt());
    EXPECT_TRUE(filler.Finish(list.TextAt()));
    EXPECT_FALSE(filler.Filling());
    for (int i = 0; i < 64; ++i) {
      std::string text = "key" + std::to_string(i);
      ASSERT_EQ(list.FoundAt(table, PositionTable::Hash(text), text), list.FirstByScan(text))
          << text;
    }
  }
}

TEST(PositionFiller, TellsWhenTheListOutgrewTheRoom) {
  TextList list;
  for (int i = 0; i < 40; ++i) list.texts.push_back("k" + std::to_string(i));
  PositionTable table;
  table.Reset(20);
  PositionFiller filler;
  filler.Start(&table);
  for (uint32_t at = 0; at < list.texts.size(); ++at) filler.Add(at, list.texts[at], list.TextAt());
  EXPECT_FALSE(filler.Finish(list.TextAt()));
}

// Every length the hash reads differently (short, 4 to 7, 8 to 16, longer), and every byte
// of each: changing one byte changes the hash.
TEST(PositionTableHash, EveryByteCounts) {
  for (size_t size = 0; size <= 48; ++size) {
    std::string text(size, 'a');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    uint32_t base = PositionTable::Hash(text);
    EXPECT_NE(base, PositionTable::Hash(text + '\0')) << size;
    for (size_t at = 0; at < size; ++at) {
      std::string changed = text;
      changed[at] ^= 0x01;
      EXPECT_NE(PositionTable::Hash(changed), base) << "length " << size << ", byte " << at;
    }
  }
}

}  // namespace
