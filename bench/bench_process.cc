// Fresh processes of the bench program itself, through fork and exec of /proc/self/exe, and
// the small files and statistics around them.
#include "bench_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace bench {

// Draining the pipe to its end before waitpid matters: a child that prints more than the pipe
// holds would otherwise block while the parent waits for it. What is read is appended to `output`,
// never cleared first.
bool RunSelf(const char* name, const std::vector<std::string>& args, std::string* output) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(name));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    // Reached only when execv fails. _exit skips flushing the stdio buffers copied from the
    // parent, and 127 makes the parent return false.
    _exit(127);
  }
  // While the parent held this write end, read would never report the end of the output.
  close(pipeEnds[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) output->append(buffer, got);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first so that the file is closed even after a short write; buffered bytes may
  // also fail only here.
  return std::fclose(file) == 0 && ok;
}

std::string LookupLines(const Lookups& lookups) {
  std::string lines;
  for (const auto& pair : lookups) lines += pair.first + "\t" + pair.second + "\n";
  return lines;
}

Lookups ReadLookups(const std::string& path) {
  Lookups lookups;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first tab, so a key may hold tabs but a section may not.
    size_t tab = line.find('\t');
    if (tab != std::string::npos) lookups.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return lookups;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace bench
