// Generates the benchmark INI files from a seed: the same seed always gives the same bytes,
// so every library and every run sees the same input.
#ifndef QUELVANE_BENCH_INI_GENERATOR_H_
#define QUELVANE_BENCH_INI_GENERATOR_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

enum class Shape { Config, Wide, OneSection };

struct GeneratedIni {
  std::string text;
  // Every (section, key) pair of the file, in file order; keys are unique per section.
  std::vector<std::pair<std::string, std::string>> pairs;
};

// Small, fast, portable generator; the standard distributions differ between libraries.
class SplitMix64 {
 public:
  explicit SplitMix64(uint64_t seed) : state(seed) {}
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  uint64_t Below(uint64_t bound) { return Next() % bound; }

 private:
  uint64_t state;
};

const char* ShapeName(Shape shape);
bool ParseShape(const std::string& name, Shape* shape);
// Names separated by commas ("config,wide"), replacing `*shapes`; false at an unknown one.
bool ParseShapes(const std::string& list, std::vector<Shape>* shapes);
GeneratedIni GenerateIni(Shape shape, uint64_t seed);
// `count` pairs drawn with replacement from `pairs` in a fixed random order.
std::vector<std::pair<std::string, std::string>> PickLookups(
    const std::vector<std::pair<std::string, std::string>>& pairs, size_t count, uint64_t seed);

}  // namespace bench

#endif  // QUELVANE_BENCH_INI_GENERATOR_H_
