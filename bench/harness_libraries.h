// One measurement of one INI library on one file: load, lookups, save, and the memory the
// load left resident. Each runs in a process of its own so that peaks do not mix.
#ifndef QUELVANE_BENCH_HARNESS_LIBRARIES_H_
#define QUELVANE_BENCH_HARNESS_LIBRARIES_H_

#include <string>
#include <vector>

#include "bench_process.h"

namespace bench {

struct Measurement {
  double loadMs = -1, lookupMs = -1, saveMs = -1;  // -1: the library has no such phase
  long peakKb = 0;                                 // growth of the peak RSS over the load
  unsigned long long checksum = 0;                 // keeps the work from being optimised away
  bool loaded = true;                              // the library read the file without error
};

// Writes beside `iniPath` (at ModelPath) the texts of the document our library loads from
// it, laid out for the "model" measurement. False when it cannot be loaded or written.
bool WriteModelFile(const std::string& iniPath);
std::string ModelPath(const std::string& iniPath);

// The names accepted by MeasureLibrary, in table order.
const std::vector<std::string>& LibraryNames();
bool MeasureLibrary(const std::string& library, const std::string& iniPath, const Lookups& lookups,
                    const std::string& savePath, Measurement* result);

}  // namespace bench

#endif  // QUELVANE_BENCH_HARNESS_LIBRARIES_H_
