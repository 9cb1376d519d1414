// The plumbing that the bench programs measuring in fresh processes share: running the program
// itself in a child, the input files written for the children, medians of what they report.
#ifndef QUELVANE_BENCH_BENCH_PROCESS_H_
#define QUELVANE_BENCH_BENCH_PROCESS_H_

#include <string>
#include <utility>
#include <vector>

namespace bench {

using Lookups = std::vector<std::pair<std::string, std::string>>;

// Runs this program again with `args` (its name shown as `name`) in a fresh process and
// collects what it prints. True when it ended with 0. The parent should stay small: a child's
// peak RSS starts from its parent's at the exec.
bool RunSelf(const char* name, const std::vector<std::string>& args, std::string* output);

// Writes `text` to `path` whole; false on any failure.
bool WriteFile(const std::string& path, const std::string& text);

// Lookups as one "section\tkey" line each.
std::string LookupLines(const Lookups& lookups);
Lookups ReadLookups(const std::string& path);

// The middle value (the mean of the two middle ones for an even count), -1 for none.
double Median(std::vector<double> values);

}  // namespace bench

#endif  // QUELVANE_BENCH_BENCH_PROCESS_H_
