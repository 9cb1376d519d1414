// The child-process runner of the shell tests: fresh process-wide state per run, output
// and call log captured in files of the run's own working directory.
#include "client_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "platform/common/module.h"
#include "platform/win32.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A hung child is ended by the alarm rather than hanging the test.
constexpr unsigned kChildSecondsLimit = 60;

// Missing writes nothing, so the client finds no config.ini. Folder puts a directory where the
// file would be.
void PlaceConfig(const fs::path& work, const ConfigFile& config) {
  if (config.kind == ConfigFile::Text) {
    testsupport::WriteFile(work / "config.ini", config.text);
  } else if (config.kind == ConfigFile::Folder) {
    fs::create_directory(work / "config.ini");
  }
}

// The command line is a writable array because WinMain takes a plain char pointer, which a string
// literal cannot be passed to.
int RunWinMain() {
  char commandLine[] = "";
  return WinMain(platform::ModuleInstance(), nullptr, commandLine, SW_SHOWDEFAULT);
}

// Runs in the forked child and does not return: the parent's half of RunClient must not run here
// too.
[[noreturn]] void BeChild(const fs::path& dir, const headless::Setup& setup,
                          const std::function<void()>& script, const std::function<int()>& body) {
  // The alarm's default action kills the process, so a run that hits the limit comes back with
  // exited false and exitCode -1.
  alarm(kChildSecondsLimit);
  int out = open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // _exit leaves at once, without flushing buffers or running destructors inherited from the
  // parent. A failed step here still counts as a normal exit, with code 120, or 121 for the
  // directory change.
  if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(120);
  // The output files are opened before this and lie beside work, so the client's working directory
  // holds only what PlaceConfig put there.
  if (chdir((dir / "work").c_str()) != 0) _exit(121);
  headless::Start(setup, 1);  // log lines go to standard output too, marked, in order
  // Runs after Start, on a platform already set up, and before the body, so its hooks are in place
  // when the client makes its first call.
  script();
  int code = body ? body() : RunWinMain();
  std::cout.flush();
  std::exit(code);  // runs the static destructors, whose releases are recorded
}

// Undoes the marking of the shared stream: "@ WM_SIZE 1 0x0" goes to log as "WM_SIZE 1 0x0", and a
// line without the "@ " prefix goes to out unchanged. Each list keeps its own order, but the order
// between the two is lost.
void SplitOutput(const std::string& text, ClientRun* run) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, 2, "@ ") == 0) {
      run->log.push_back(line.substr(2));
    } else {
      run->out.push_back(line);
    }
  }
}

}  // namespace

// When no temporary directory can be had or the fork fails, the result says exited false and
// exitCode -1, so a test should assert exited before it reads the rest.
ClientRun RunClient(const ConfigFile& config, const headless::Setup& setup,
                    const std::function<void()>& script, const std::function<int()>& body) {
  ClientRun run;
  testsupport::TempDir folder;
  fs::path dir = folder.path();
  if (dir.empty()) return run;
  fs::create_directory(dir / "work");
  PlaceConfig(dir / "work", config);
  // The child inherits a copy of unwritten buffers. Without these flushes the test's own pending
  // output would be written a second time, into out.txt.
  std::cout.flush();
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) BeChild(dir, setup, script, body);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) {
    run.exited = WIFEXITED(status);
    // The exit status is defined only for a normal exit, and it keeps just the low eight bits: a
    // body returning -1 would show as 255.
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
  }
  SplitOutput(testsupport::ReadFile(dir / "out.txt"), &run);
  run.err = testsupport::ReadFile(dir / "err.txt");
  return run;
}

std::vector<std::string> CoreCalls(const std::vector<std::string>& log) {
  std::vector<std::string> calls;
  for (const std::string& line : log) {
    // Object counts are found anywhere in the line, since a class name comes before them; backend
    // calls are known by their first eight characters.
    bool counted = line.find(" created, live ") != std::string::npos ||
                   line.find(" destroyed, live ") != std::string::npos ||
                   line.find("::Release -> ") != std::string::npos;
    if (line.compare(0, 8, "backend ") != 0 && !counted) calls.push_back(line);
  }
  return calls;
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
  }
  return found;
}

// A negative start counts as 0, so the -1 of an earlier failed search makes this one cover the
// whole list. Tests therefore assert that a marker was found before they search from it.
int IndexOf(const std::vector<std::string>& lines, const std::string& prefix, int from) {
  for (int i = from < 0 ? 0 : from; i < static_cast<int>(lines.size()); ++i) {
    if (lines[i].compare(0, prefix.size(), prefix) == 0) return i;
  }
  return -1;
}

std::string DefaultUrl() {
  return std::string("http://") + QUELVANE_GAME_HOST + "/btw/entry_client.php";
}
