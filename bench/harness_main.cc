// The side-by-side harness: generates the three shapes, then measures every library on each,
// interleaved, each measurement in a fresh process, and prints medians and ratios ours/peer.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "harness_libraries.h"
#include "ini_generator.h"

namespace {

// The table headings say "100k lookups" in plain text, so they have to change together with this
// count.
constexpr size_t kLookupCount = 100000;
// Fixed seeds let repeated starts of one build measure the same files and the same lookups.
constexpr uint64_t kFileSeed = 20261220;
constexpr uint64_t kLookupSeed = 7;

struct Options {
  int runs = 5;
  std::string dir;
  std::vector<bench::Shape> shapes = {bench::Shape::Config, bench::Shape::Wide,
                                      bench::Shape::OneSection};
};

// The generating child, the measuring runs and the clean-up each work out these paths afresh from
// the directory and the shape's name, so nothing but the options has to pass between the
// processes.
std::string IniPath(const Options& options, bench::Shape shape) {
  return options.dir + "/" + bench::ShapeName(shape) + ".ini";
}
std::string LookupPath(const Options& options, bench::Shape shape) {
  return options.dir + "/" + bench::ShapeName(shape) + ".lookups";
}

bool GenerateInputs(const Options& options) {
  for (bench::Shape shape : options.shapes) {
    bench::GeneratedIni ini = bench::GenerateIni(shape, kFileSeed);
    std::string lookups =
        bench::LookupLines(bench::PickLookups(ini.pairs, kLookupCount, kLookupSeed));
    // The order counts: WriteModelFile loads the INI file that the first call has just written.
    // The first failure stops the chain and the whole generation.
    if (!bench::WriteFile(IniPath(options, shape), ini.text) ||
        !bench::WriteFile(LookupPath(options, shape), lookups) ||
        !bench::WriteModelFile(IniPath(options, shape))) {
      std::fprintf(stderr, "cannot write the inputs into %s\n", options.dir.c_str());
      return false;
    }
    std::printf("%-12s %8.1f MB, %zu entries\n", bench::ShapeName(shape), ini.text.size() / 1e6,
                ini.pairs.size());
  }
  return true;
}

// In the child: one measurement, printed as one line for the parent.
int RunChild(char** argv) {
  // main passes argv + 1, so argv[0] is "--child" here, followed by the library, the INI path, the
  // lookups path and the save path.
  bench::Lookups lookups = bench::ReadLookups(argv[3]);
  bench::Measurement m;
  if (!bench::MeasureLibrary(argv[1], argv[2], lookups, argv[4], &m)) return 2;
  // MeasureInChild reads these five fields back by position, so both sides must keep the same
  // order. A phase that was not measured travels as -1.000000.
  std::printf("%.6f %.6f %.6f %ld %llu\n", m.loadMs, m.lookupMs, m.saveMs, m.peakKb, m.checksum);
  return 0;
}

bool MeasureInChild(const std::string& library, const std::string& ini, const std::string& lookups,
                    const std::string& save, bench::Measurement* result) {
  std::string output;
  // A non-zero exit, such as the 2 that RunChild returns for a failed load, ends here before any
  // parsing.
  if (!bench::RunSelf("ini_harness", {"--child", library, ini, lookups, save}, &output))
    return false;
  std::istringstream in(output);
  in >> result->loadMs >> result->lookupMs >> result->saveMs >> result->peakKb >> result->checksum;
  return !in.fail();
}

struct Samples {
  std::vector<double> load, lookup, save, peakMb;
};

struct Medians {
  double load, lookup, save, peakMb;
};

// Median gives -1 for an empty list, so a phase without samples reaches Cell as a negative number
// and is shown as a dash.
Medians MediansOf(const Samples& samples) {
  return {bench::Median(samples.load), bench::Median(samples.lookup), bench::Median(samples.save),
          bench::Median(samples.peakMb)};
}

std::string Cell(double value, const char* format) {
  if (value < 0) return "—";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Below 1 ours needed less: 6 ms against 8 ms gives 0.75. A peer of 0 is refused along with a
// missing one, since it cannot be divided by.
std::string Ratio(double ours, double peer) {
  if (ours < 0 || peer <= 0) return "—";
  return Cell(ours / peer, "%.2f");
}

// The median of each run's own ratio. Within a run the two were measured seconds apart, so a
// drift of the machine's speed from run to run cancels out of it.
std::string PairedRatio(const std::vector<double>& ours, const std::vector<double>& peer) {
  // Index i must mean the same run in both lists. With ours 10, 20, 30 and peer 10, 10, 20 the
  // ratios are 1, 2 and 1.5, so the cell shows 1.50, where the ratio of the medians would be 20 /
  // 10 = 2.00.
  if (ours.empty() || ours.size() != peer.size()) return "—";
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (ours[i] >= 0 && peer[i] > 0) ratios.push_back(ours[i] / peer[i]);
  }
  return ratios.empty() ? "—" : Cell(bench::Median(ratios), "%.2f");
}

// One table of ratios ours/peer for every shape and peer, each cell `ratio` of the two
// libraries' samples of one phase.
template <typename RatioOf>
void PrintRatios(const char* title, const Options& options,
                 std::map<std::string, std::map<std::string, Samples>>& samples, RatioOf ratio) {
  std::printf("\n%s\n\n", title);
  std::printf("| shape | peer | load | 100k lookups | save | peak |\n");
  std::printf("|---|---|---:|---:|---:|---:|\n");
  for (bench::Shape shape : options.shapes) {
    // operator[] may insert an empty entry, which is why the map is passed as non-const. Inserting
    // into a std::map leaves references to other elements valid, so `ours` survives the peer
    // look-ups below.
    auto& shapeSamples = samples[bench::ShapeName(shape)];
    const Samples& ours = shapeSamples["ours"];
    for (const std::string& peer : bench::LibraryNames()) {
      if (peer == "ours") continue;
      const Samples& m = shapeSamples[peer];
      // The floor keeps nothing of the file it reads, so its peak is no basis for a ratio and gets
      // a dash.
      std::printf("| %s | %s | %s | %s | %s | %s |\n", bench::ShapeName(shape), peer.c_str(),
                  ratio(ours.load, m.load).c_str(), ratio(ours.lookup, m.lookup).c_str(),
                  ratio(ours.save, m.save).c_str(),
                  peer == "floor" ? "—" : ratio(ours.peakMb, m.peakMb).c_str());
    }
  }
}

void PrintTables(const Options& options,
                 std::map<std::string, std::map<std::string, Samples>>& samples) {
  std::printf("\nMedians over %d runs (ms; peak = growth of the peak RSS over the load, MB)\n\n",
              options.runs);
  std::printf("| shape | library | load | 100k lookups | save | peak MB |\n");
  std::printf("|---|---|---:|---:|---:|---:|\n");
  for (bench::Shape shape : options.shapes) {
    for (const std::string& library : bench::LibraryNames()) {
      // inih and the floor never set their lookup and save times, and the model never sets its
      // save time; those cells come out as dashes.
      Medians m = MediansOf(samples[bench::ShapeName(shape)][library]);
      std::printf("| %s | %s | %s | %s | %s | %s |\n", bench::ShapeName(shape), library.c_str(),
                  Cell(m.load, "%.1f").c_str(), Cell(m.lookup, "%.2f").c_str(),
                  Cell(m.save, "%.1f").c_str(), Cell(m.peakMb, "%.1f").c_str());
    }
  }
  PrintRatios("Ratios ours/peer (medians)", options, samples,
              [](const std::vector<double>& ours, const std::vector<double>& peer) {
                return Ratio(bench::Median(ours), bench::Median(peer));
              });
  PrintRatios("Ratios ours/peer, the median of each run's own ratio", options, samples,
              PairedRatio);
  // The model's lookups search nothing: what a goal against SimpleIni leaves above them is the
  // search's.
  std::string line;
  for (bench::Shape shape : options.shapes) {
    auto& shapeSamples = samples[bench::ShapeName(shape)];
    const std::vector<double>& model = shapeSamples["model"].lookup;
    const std::vector<double>& simpleIni = shapeSamples["simpleini"].lookup;
    // Each shape adds its name, the ratio of medians and the paired ratio, as in " config 0.50;
    // 0.48, wide 0.61; 0.60". The leading space separates the first shape from the colon in the
    // format below.
    line += (line.empty() ? " " : ", ") + std::string(bench::ShapeName(shape)) + " " +
            Ratio(bench::Median(model), bench::Median(simpleIni)) + "; " +
            PairedRatio(model, simpleIni);
  }
  std::printf(
      "\nLookups, model/simpleini (medians; each run's own: the answers read with no search):%s\n",
      line.c_str());
}

// A library that lacks a phase adds nothing to that list, so each list has one sample per run or
// stays empty, as PairedRatio needs. The peak is added unconditionally because a growth of 0 is a
// real result; 2048 KB becomes 2.0 MB.
void AddSample(Samples* samples, const bench::Measurement& m) {
  if (m.loadMs >= 0) samples->load.push_back(m.loadMs);
  if (m.lookupMs >= 0) samples->lookup.push_back(m.lookupMs);
  if (m.saveMs >= 0) samples->save.push_back(m.saveMs);
  samples->peakMb.push_back(m.peakKb / 1024.0);
}

// Every run measures each shape with every library; the order of the libraries rotates
// from run to run so that no library always goes first.
bool RunAll(const Options& options) {
  std::map<std::string, std::map<std::string, Samples>> samples;
  const std::vector<std::string>& libraries = bench::LibraryNames();
  for (int run = 0; run < options.runs; ++run) {
    std::printf("run %d of %d\n", run + 1, options.runs);
    // Stdout may be buffered in full when it is not a terminal; flushing shows the progress before
    // the long measurements start.
    std::fflush(stdout);
    for (bench::Shape shape : options.shapes) {
      for (size_t i = 0; i < libraries.size(); ++i) {
        // Run 0 starts with "ours" and run 1 with "inih", which puts "ours" last. With six
        // libraries the order repeats after six runs.
        const std::string& library = libraries[(i + run) % libraries.size()];
        std::string save = options.dir + "/saved-" + library + ".ini";
        bench::Measurement m;
        if (!MeasureInChild(library, IniPath(options, shape), LookupPath(options, shape), save,
                            &m)) {
          std::fprintf(stderr, "%s failed on %s\n", library.c_str(), bench::ShapeName(shape));
          // One failed measurement ends the harness without tables, so medians never come from
          // incomplete runs.
          return false;
        }
        AddSample(&samples[bench::ShapeName(shape)][library], m);
        // Libraries that do not save leave no file here, so the result of remove is ignored.
        std::remove(save.c_str());
      }
    }
  }
  PrintTables(options, samples);
  return true;
}

std::string ShapeList(const Options& options) {
  std::string list;
  for (bench::Shape shape : options.shapes) {
    list += (list.empty() ? "" : ",") + std::string(bench::ShapeName(shape));
  }
  return list;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      // atoi yields 0 for text that is no number, and max lifts that and negative counts to one
      // run.
      options->runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--dir" && i + 1 < argc) {
      options->dir = argv[++i];
    } else if (arg == "--shapes" && i + 1 < argc) {
      // ParseShapes clears the list first, so the given shapes replace the defaults instead of
      // adding to them.
      if (!bench::ParseShapes(argv[++i], &options->shapes)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Six arguments are the program's name, "--child" and the four values that MeasureInChild
  // passes. This is checked before the options, which do not know "--child".
  if (argc == 6 && std::strcmp(argv[1], "--child") == 0) return RunChild(argv + 1);
  Options options;
  bool generateOnly = argc > 1 && std::strcmp(argv[1], "--generate") == 0;
  // The flag counts as 0 or 1: with --generate both the count and the pointer move by one, and the
  // parser, which skips its first element, starts at the option after it.
  if (!ParseOptions(argc - generateOnly, argv + generateOnly, &options)) {
    std::fprintf(stderr,
                 "usage: ini_harness [--runs N] [--dir DIR] [--shapes config,wide,one-section]\n");
    return 2;
  }
  bool ownDir = options.dir.empty();
  if (ownDir) {
    // mkdtemp writes the final name over the X's, so this has to be a modifiable array.
    char pattern[] = "/tmp/quelvane-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    options.dir = pattern;
  }
  if (generateOnly) return GenerateInputs(options) ? 0 : 1;
  std::string sizes;
  // Generating in a child keeps the large texts out of this process, whose size would otherwise
  // show in the peak of every measuring child. ShapeList turns the shapes back into the form that
  // ParseShapes reads.
  bool ok = bench::RunSelf(
      "ini_harness", {"--generate", "--dir", options.dir, "--shapes", ShapeList(options)}, &sizes);
  std::fputs(sizes.c_str(), stdout);
  ok = ok && RunAll(options);
  // Only a directory made here is cleared, even after a failure; one given with --dir keeps its
  // inputs. The files go first because rmdir removes only an empty directory.
  if (ownDir) {
    for (bench::Shape shape : options.shapes) {
      std::remove(IniPath(options, shape).c_str());
      std::remove(LookupPath(options, shape).c_str());
      std::remove(bench::ModelPath(IniPath(options, shape)).c_str());
    }
    rmdir(options.dir.c_str());
  }
  return ok ? 0 : 1;
}
