// The reader's quick reading of common lines against the line rules, and the byte search it
// uses, on random blocks: the quick reading must decide exactly the blank, comment and entry
// lines, each as the rules read it, and leave every other line to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inifile/line_rules.h"
#include "inifile/text.h"

namespace {

using inifile::ByteFinder;
using inifile::CommonReading;
using inifile::LineFinders;
using inifile::LineReading;

// Same text at the same place; empty texts only need to be empty.
void ExpectSameView(std::string_view quick, std::string_view rules, const char* field,
                    const std::string& line) {
  if (rules.empty()) {
    EXPECT_TRUE(quick.empty()) << field << " of \"" << line << "\"";
    return;
  }
  EXPECT_EQ(quick.data(), rules.data()) << field << " of \"" << line << "\"";
  EXPECT_EQ(quick, rules) << field << " of \"" << line << "\"";
}

// Lines of bytes that matter to the rules: white space, "=", "[", "]", delimiters, letters.
std::string RandomBlock(std::mt19937* random, char delimiter) {
  const std::string bytes = std::string(" \t\r\v\f=[]ab;#") + delimiter;
  std::uniform_int_distribution<int> lineCount(1, 40), lineSize(0, 90), pick(0, bytes.size() - 1);
  std::string block;
  for (int lines = lineCount(*random); lines > 0; --lines) {
    for (int size = lineSize(*random); size > 0; --size) block += bytes[pick(*random)];
    block += '\n';
  }
  return block;
}

TEST(CommonLines, ReadAsTheLineRulesReadThem) {
  std::mt19937 random(25);
  for (char delimiter : {'#', ';', ']', 'a'}) {
    ASSERT_TRUE(inifile::IsCommonDelimiter(std::string_view(&delimiter, 1)));
    std::string_view delimiterText(&delimiter, 1);
    for (int trial = 0; trial < 3000; ++trial) {
      std::string block = RandomBlock(&random, delimiter);
      const char* end = block.data() + block.size();
      ByteFinder lineFeeds('\n');
      LineFinders finders(delimiter);
      lineFeeds.Reset(block.data(), end);
      finders.Reset(block.data(), end);
      for (const char* next = block.data(); next < end;) {
        const char* lineFeed = lineFeeds.Next(next);
        ASSERT_EQ(lineFeed, std::find(next, end, '\n'));
        std::string_view line(next, lineFeed - next);
        std::string text(line);
        LineReading rules = inifile::ReadLine(line, delimiterText);
        CommonReading quick;
        bool decided = inifile::ReadCommonLine(next, lineFeed, delimiter, &finders, &quick);
        bool common = rules.kind == LineReading::kBlank || rules.kind == LineReading::kComment ||
                      rules.kind == LineReading::kEntry;
        ASSERT_EQ(decided, common) << "\"" << text << "\"";
        if (decided) {
          EXPECT_EQ(quick.kind, rules.kind) << "\"" << text << "\"";
          ExpectSameView(quick.line, rules.line, "line", text);
          ExpectSameView(quick.name, rules.name, "key", text);
          ExpectSameView(quick.value, rules.value, "value", text);
          ExpectSameView(quick.rightComment, rules.rightComment, "right comment", text);
        }
        next = lineFeed + 1;
      }
    }
  }
}

TEST(WhiteSpace, IsExactlyTheSixAsciiBytes) {
  for (int byte = 0; byte < 256; ++byte) {
    bool space =
        byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
    EXPECT_EQ(inifile::IsSpace(static_cast<char>(byte)), space) << byte;
  }
}

TEST(CommonLines, OnlyOneByteDelimitersThatTrimmingCannotReach) {
  for (const char* delimiter : {"#", ";", "//", "", " ", "\t", "=", "["}) {
    std::string_view text(delimiter);
    bool common = text == "#" || text == ";";
    EXPECT_EQ(inifile::IsCommonDelimiter(text), common) << "\"" << delimiter << "\"";
  }
}

// Every length through the short cases and past them, equal and with one byte changed at each
// place (in its low or its high bit), against memcmp. Each text is its own block of exactly its
// size, so the sanitizer build sees any read past either end.
TEST(SameText, AgreesWithMemcmpAtEveryLengthAndPlace) {
  for (size_t size = 0; size <= 20; ++size) {
    std::vector<char> a(size), b(size);
    for (size_t i = 0; i < size; ++i) a[i] = b[i] = static_cast<char>('a' + i);
    std::string_view x(a.data(), size), y(b.data(), size);
    EXPECT_TRUE(inifile::SameText(x, y)) << size;
    for (size_t at = 0; at < size; ++at) {
      for (char flip : {'\x01', '\x80'}) {
        b[at] ^= flip;
        bool same = std::memcmp(a.data(), b.data(), size) == 0;
        EXPECT_FALSE(same);
        EXPECT_EQ(inifile::SameText(x, y), same) << size << " at " << at;
        b[at] ^= flip;
      }
    }
    if (size > 0) {
      std::string_view shorter(b.data(), size - 1);
      EXPECT_FALSE(inifile::SameText(x, shorter)) << size;
      EXPECT_EQ(inifile::SameText(shorter, std::string_view(a.data(), size - 1)),
                shorter == std::string_view(a.data(), size - 1))
          << size;
    }
  }
}

// Every block size around the finder's 64-byte window, searches from rising places.
TEST(ByteFinder, FindsWhatASearchFromThePlaceFinds) {
  std::mt19937 random(64);
  std::uniform_int_distribution<int> size(1, 300), byte(0, 7), step(0, 70);
  for (int trial = 0; trial < 5000; ++trial) {
    std::string block(size(random), 'x');
    for (char& c : block) c = byte(random) == 0 ? '\n' : 'a' + byte(random);
    const char* begin = block.data();
    const char* end = begin + block.size();
    ByteFinder finder('\n');
    finder.Reset(begin, end);
    for (const char* from = begin; from < end; from += step(random)) {
      ASSERT_EQ(finder.Next(from), std::find(from, end, '\n')) << block << " from " << from - begin;
    }
  }
}

// Blocks of every size around the 64-byte windows, lines of every length across them: each
// line as a search for its line feed splits them, in order, and none after a stop.
TEST(ForEachLineIn, HandsTheLinesInOrderUntilStopped) {
  std::mt19937 random(65);
  std::uniform_int_distribution<int> size(0, 300), byte(0, 9);
  for (int trial = 0; trial < 5000; ++trial) {
    std::string block(size(random), 'x');
    for (char& c : block) c = byte(random) == 0 ? '\n' : 'a' + byte(random);
    block += '\n';
    const char* end = block.data() + block.size();
    std::vector<std::pair<const char*, const char*>> expected;
    for (const char* next = block.data(); next < end;) {
      const char* lineFeed = std::find(next, end, '\n');
      expected.emplace_back(next, lineFeed);
      next = lineFeed + 1;
    }
    // Stopped by the line numbered stopAt from 1, or never when that is past the last.
    size_t stopAt = std::uniform_int_distribution<size_t>(1, expected.size() + 1)(random);
    std::vector<std::pair<const char*, const char*>> handed;
    bool whole = inifile::ForEachLineIn(block.data(), end, [&](const char* line, const char* lf) {
      handed.emplace_back(line, lf);
      return handed.size() != stopAt;
    });
    ASSERT_EQ(whole, stopAt > expected.size());
    if (!whole) expected.resize(stopAt);
    ASSERT_EQ(handed, expected) << block;
  }
}

}  // namespace
