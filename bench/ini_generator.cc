// The three benchmark shapes: a commented application config, a wide file of many large
// sections, and one huge section. Values mix numbers, words, paths and flags.
#include "ini_generator.h"

#include <cstdio>
#include <sstream>

namespace bench {
namespace {

// Changing, adding or reordering words changes the generated files even with the same seed.
const char* const kWords[] = {"alpha", "bravo",  "cache",  "delta",  "engine", "filter",
                              "green", "harbor", "input",  "jolly",  "kernel", "lumen",
                              "mode",  "north",  "output", "proxy",  "quota",  "render",
                              "scale", "timer",  "upper",  "vertex", "window", "zone"};
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

std::string Word(SplitMix64* random) { return kWords[random->Below(kWordCount)]; }

std::string Number(SplitMix64* random, uint64_t bound) {
  return std::to_string(random->Below(bound));
}

// A value as config files hold them: integers, flags, decimals, word lists and paths.
std::string ConfigValue(SplitMix64* random) {
  // The default takes the one remaining draw, 5. Some cases draw further numbers, so altering one
  // shifts all that is generated after it.
  switch (random->Below(6)) {
    case 0:
      return Number(random, 100000);
    case 1:
      return random->Below(2) ? "true" : "false";
    case 2:
      return Number(random, 1000) + "." + Number(random, 100);
    case 3:
      return Word(random) + " " + Word(random) + " " + Word(random);
    case 4:
      return "/usr/share/" + Word(random) + "/" + Word(random) + "_" + Number(random, 100) + ".dat";
    default:
      return Word(random);
  }
}

void AppendEntry(std::string* text, const std::string& key, const std::string& value) {
  text->append(key);
  text->append(" = ");
  text->append(value);
}

void GenerateConfig(SplitMix64* random, GeneratedIni* out) {
  out->text.append("# generated application settings\n\n");
  for (int s = 0; s < 200; ++s) {
    // Words repeat between sections; the running number keeps each section name unique, and the
    // one added to the keys below does the same within a section.
    std::string section = Word(random) + "_" + std::to_string(s);
    if (random->Below(3) == 0) out->text.append("# settings of the " + Word(random) + " part\n");
    out->text.append("[" + section + "]");
    if (random->Below(4) == 0) out->text.append("   # about " + Word(random));
    out->text.append("\n");
    // Gives 45 to 55 keys, so the 200 sections hold between 9,000 and 11,000 entries.
    int keys = 45 + static_cast<int>(random->Below(11));
    for (int k = 0; k < keys; ++k) {
      std::string key = Word(random) + "_" + Word(random) + "_" + std::to_string(k);
      // The number of comment lines, 0 to 3, is drawn once, in the loop's initialiser.
      for (uint64_t lines = random->Below(4); lines > 0; --lines) {
        out->text.append("# " + Word(random) + " " + Word(random) + ": sets how the " +
                         Word(random) + " " + Word(random) + " behaves\n");
      }
      if (random->Below(10) == 0) out->text.append("\n");
      AppendEntry(&out->text, key, ConfigValue(random));
      if (random->Below(3) == 0) out->text.append("   # " + Word(random) + " " + Word(random));
      out->text.append("\n");
      // Pairs record exactly what was written, so each lookup picked from them has an answer in
      // the file.
      out->pairs.emplace_back(section, key);
    }
    out->text.append("\n");
  }
}

void GenerateWide(SplitMix64* random, GeneratedIni* out) {
  for (int s = 0; s < 1000; ++s) {
    char section[16];
    std::snprintf(section, sizeof section, "s%04d", s);
    out->text.append("[").append(section).append("]\n");
    // 4900 to 5100 keys in each of 1000 sections, about 5 million entries in all.
    int keys = 4900 + static_cast<int>(random->Below(201));
    for (int k = 0; k < keys; ++k) {
      // Each section starts again at k0, so a key identifies an entry only together with its
      // section.
      std::string key = "k" + std::to_string(k);
      out->text.append(key).append("=").append(Number(random, 10000)).append("\n");
      out->pairs.emplace_back(section, key);
    }
  }
}

void GenerateOneSection(SplitMix64* random, GeneratedIni* out) {
  out->text.append("[all]\n");
  for (int k = 0; k < 500000; ++k) {
    char key[24];
    std::snprintf(key, sizeof key, "entry_%06d", k);
    // About half the values are two joined words and the rest come from ConfigValue; the next step
    // lengthens about half of both kinds by two more words.
    std::string value =
        random->Below(2) == 0 ? Word(random) + "_" + Word(random) : ConfigValue(random);
    if (random->Below(2) == 0) value += " " + Word(random) + " " + Word(random);
    AppendEntry(&out->text, key, value);
    // Draws 0 and 1 out of 0 to 4 pass, so about two entries in five get a right-hand comment.
    if (random->Below(5) < 2) out->text.append("   # " + Word(random));
    out->text.append("\n");
    out->pairs.emplace_back("all", key);
  }
}

}  // namespace

// These names serve in file names, in the tables and in --shapes, where a comma separates them, so
// none may contain a comma.
const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Config:
      return "config";
    case Shape::Wide:
      return "wide";
    default:
      return "one-section";
  }
}

// Compares with ShapeName's own results, so the two cannot drift apart, but a new shape must also
// join this list. `shape` stays untouched when nothing matches.
bool ParseShape(const std::string& name, Shape* shape) {
  for (Shape candidate : {Shape::Config, Shape::Wide, Shape::OneSection}) {
    if (name == ShapeName(candidate)) {
      *shape = candidate;
      return true;
    }
  }
  return false;
}

bool ParseShapes(const std::string& list, std::vector<Shape>* shapes) {
  shapes->clear();
  std::stringstream names(list);
  std::string name;
  Shape shape;
  while (std::getline(names, name, ',')) {
    // An unknown or empty name, as in "config,,wide", fails here and leaves the shapes before it
    // in the list. A wholly empty text never enters the loop and gives no shapes with true.
    if (!ParseShape(name, &shape)) return false;
    shapes->push_back(shape);
  }
  return true;
}

GeneratedIni GenerateIni(Shape shape, uint64_t seed) {
  SplitMix64 random(seed);
  GeneratedIni out;
  if (shape == Shape::Config) GenerateConfig(&random, &out);
  if (shape == Shape::Wide) GenerateWide(&random, &out);
  if (shape == Shape::OneSection) GenerateOneSection(&random, &out);
  return out;
}

std::vector<std::pair<std::string, std::string>> PickLookups(
    const std::vector<std::pair<std::string, std::string>>& pairs, size_t count, uint64_t seed) {
  SplitMix64 random(seed);
  std::vector<std::pair<std::string, std::string>> picked;
  picked.reserve(count);
  // Draws with replacement, so a pair can come up more than once. With no pairs the result is
  // empty, and Below is not called with 0.
  for (size_t i = 0; i < count && !pairs.empty(); ++i) {
    picked.push_back(pairs[random.Below(pairs.size())]);
  }
  return picked;
}

}  // namespace bench
