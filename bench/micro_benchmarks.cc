// Micro-benchmarks of the library's hot paths: trimming, loading (line splitting) beside the
// floor of reading, lookups in small and large sections, number formatting, saving, and the
// machine's miss latency.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ini_generator.h"
#include "inifile/ini_file.h"

namespace {

std::string TempPath(const char* name) {
  return "/tmp/quelvane-micro-" + std::to_string(getpid()) + "-" + name;
}

// A generated shape written once to a temporary file, removed at exit.
class ShapeFile {
 public:
  explicit ShapeFile(bench::Shape shape) : path(TempPath(bench::ShapeName(shape))) {
    generated = bench::GenerateIni(shape, 1);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr) {
      std::fwrite(generated.text.data(), 1, generated.text.size(), file);
      std::fclose(file);
    }
  }
  ~ShapeFile() { std::remove(path.c_str()); }
  std::string path;
  bench::GeneratedIni generated;
};

// Each shape is generated on first use only: wide takes a while and 53 MB.
const ShapeFile& File(bench::Shape shape) {
  if (shape == bench::Shape::Config) {
    static ShapeFile config(bench::Shape::Config);
    return config;
  }
  if (shape == bench::Shape::Wide) {
    static ShapeFile wide(bench::Shape::Wide);
    return wide;
  }
  static ShapeFile oneSection(bench::Shape::OneSection);
  return oneSection;
}

void BM_TrimSpaces(benchmark::State& state) {
  const std::string padded = "   \t some_key_name_with_length \r ";
  for (auto _ : state) {
    std::string text = padded;
    inifile::TrimSpaces(&text);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_TrimSpaces);

void BM_Load(benchmark::State& state) {
  const ShapeFile& file = File(static_cast<bench::Shape>(state.range(0)));
  for (auto _ : state) {
    inifile::IniFile ini;
    benchmark::DoNotOptimize(ini.Load(file.path));
  }
  state.SetBytesProcessed(state.iterations() * file.generated.text.size());
}
BENCHMARK(BM_Load)
    ->Arg(static_cast<int>(bench::Shape::Config))
    ->Arg(static_cast<int>(bench::Shape::OneSection))
    ->Arg(static_cast<int>(bench::Shape::Wide))
    ->Unit(benchmark::kMillisecond);

// The floor of loading, as the side-by-side harness has it: reading the file in large blocks
// and counting its line feeds.
void BM_ReadFloor(benchmark::State& state) {
  const ShapeFile& file = File(static_cast<bench::Shape>(state.range(0)));
  std::vector<char> block(256 * 1024);
  for (auto _ : state) {
    std::FILE* in = std::fopen(file.path.c_str(), "rb");
    size_t lines = 0, got;
    while (in != nullptr && (got = std::fread(block.data(), 1, block.size(), in)) > 0)
      lines += std::count(block.data(), block.data() + got, '\n');
    if (in != nullptr) std::fclose(in);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * file.generated.text.size());
}
BENCHMARK(BM_ReadFloor)
    ->Arg(static_cast<int>(bench::Shape::Config))
    ->Arg(static_cast<int>(bench::Shape::OneSection))
    ->Arg(static_cast<int>(bench::Shape::Wide))
    ->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State& state) {
  const ShapeFile& file = File(static_cast<bench::Shape>(state.range(0)));
  inifile::IniFile ini;
  ini.Load(file.path);
  auto lookups = bench::PickLookups(file.generated.pairs, 4096, 3);
  std::string value;
  size_t next = 0;
  for (auto _ : state) {
    const auto& pair = lookups[next++ % lookups.size()];
    benchmark::DoNotOptimize(ini.GetStringValue(pair.first, pair.second, &value));
  }
}
BENCHMARK(BM_Lookup)
    ->Arg(static_cast<int>(bench::Shape::Config))
    ->Arg(static_cast<int>(bench::Shape::OneSection));

// A section just below and just above the size where the index takes over from the scan.
void BM_LookupSmallSection(benchmark::State& state) {
  inifile::IniFile ini;
  int keys = static_cast<int>(state.range(0));
  for (int k = 0; k < keys; ++k) ini.SetStringValue("s", "key_" + std::to_string(k), "v");
  std::string value;
  int next = 0;
  for (auto _ : state) {
    std::string key = "key_" + std::to_string(next++ % keys);
    benchmark::DoNotOptimize(ini.GetStringValue("s", key, &value));
  }
}
BENCHMARK(BM_LookupSmallSection)->Arg(8)->Arg(23)->Arg(24)->Arg(64);

void BM_SetIntValue(benchmark::State& state) {
  inifile::IniFile ini;
  int next = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ini.SetIntValue("s", "k", next++ * 7919));
}
BENCHMARK(BM_SetIntValue);

void BM_SetDoubleValue(benchmark::State& state) {
  inifile::IniFile ini;
  double next = 0.5;
  for (auto _ : state) {
    next *= 1.0001;
    benchmark::DoNotOptimize(ini.SetDoubleValue("s", "k", next));
  }
}
BENCHMARK(BM_SetDoubleValue);

void BM_Save(benchmark::State& state) {
  const ShapeFile& file = File(static_cast<bench::Shape>(state.range(0)));
  inifile::IniFile ini;
  ini.Load(file.path);
  std::string out = TempPath("saved.ini");
  for (auto _ : state) benchmark::DoNotOptimize(ini.SaveTo(out));
  std::remove(out.c_str());
  state.SetBytesProcessed(state.iterations() * file.generated.text.size());
}
BENCHMARK(BM_Save)
    ->Arg(static_cast<int>(bench::Shape::Config))
    ->Arg(static_cast<int>(bench::Shape::OneSection))
    ->Unit(benchmark::kMillisecond);

// The machine's miss latency beside the figures: reads each depending on the one before, one
// 64-byte line a read in a random cycle through a block of `state.range(0)` MB, so that once
// the block outgrows the caches each read waits a whole miss (the documents of config,
// one-section and wide take about 1, 73 and 634 MB).
void BM_DependentRead(benchmark::State& state) {
  struct alignas(64) Line {
    size_t next;
  };
  std::vector<Line> block(static_cast<size_t>(state.range(0)) * (1 << 20) / sizeof(Line));
  for (size_t i = 0; i < block.size(); ++i) block[i].next = i;
  // Sattolo's shuffle: the lines form one cycle, so the walk never settles in a short loop.
  bench::SplitMix64 random(11);
  for (size_t i = block.size() - 1; i > 0; --i)
    std::swap(block[i].next, block[random.Below(i)].next);
  size_t at = 0;
  for (auto _ : state) {
    at = block[at].next;
    benchmark::DoNotOptimize(at);
  }
}
BENCHMARK(BM_DependentRead)->ArgName("MB")->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Arg(640);

}  // namespace

BENCHMARK_MAIN();
