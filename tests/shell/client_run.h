// Runs the client (or any body) in a child process over the headless platform, in a
// temporary working directory, and hands back what it printed and the platform's record.
#ifndef QUELVANE_TESTS_SHELL_CLIENT_RUN_H_
#define QUELVANE_TESTS_SHELL_CLIENT_RUN_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

// What stands at ./config.ini while the client runs.
struct ConfigFile {
  enum Kind { Missing, Text, Folder };
  Kind kind = Missing;
  std::string text;

  static ConfigFile None() { return ConfigFile{}; }
  static ConfigFile WithText(const std::string& text) { return ConfigFile{Text, text}; }
  static ConfigFile AFolder() { return ConfigFile{Folder, ""}; }
};

struct ClientRun {
  bool exited = false;  // false: killed by a signal (crash, abort, the time limit)
  int exitCode = -1;
  std::vector<std::string> out;  // standard output, line by line
  std::vector<std::string> log;  // the platform's call log, up to the end of the process
  std::string err;               // standard error
};

// The child's process-wide state (globals of the shell, the platform's tables) starts fresh
// for every run, and static destruction at its exit is recorded too.
// `script` runs in the child before `body`; by default `body` is WinMain as main() calls it.
ClientRun RunClient(
    const ConfigFile& config, const headless::Setup& setup,
    const std::function<void()>& script = [] {}, const std::function<int()>& body = nullptr);

// The log lines of the core alone: no backend calls, no object counts.
std::vector<std::string> CoreCalls(const std::vector<std::string>& log);

// Lines that start with `prefix`, in order.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix);

// Index of the first line starting with `prefix` at or after `from`; -1 when there is none.
int IndexOf(const std::vector<std::string>& lines, const std::string& prefix, int from = 0);

// The address the client opens by default.
std::string DefaultUrl();

#endif  // QUELVANE_TESTS_SHELL_CLIENT_RUN_H_
