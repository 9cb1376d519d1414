// Child processes for the end-to-end tests: started with their own environment and
// working folder, waited for with a deadline, and ended by their PID when a test is done.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Launch {
  std::vector<std::string> argv;
  std::map<std::string, std::string> setEnv;  // added to (or replacing) the test's own
  std::vector<std::string> unsetEnv;
  std::string workingDir;  // empty: the test's own
  bool captureStdout = false;
  bool captureStderr = false;
  bool discardOutput = false;  // what is not captured goes to /dev/null, not the test log
  int passFd = -1;  // kept open in the child under the same number (e.g. Xvfb -displayfd)
};

class Process {
 public:
  Process() = default;
  ~Process();  // ends the process and every process it started that is still running
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Start(const Launch& launch);
  bool Running();
  // Waits up to the timeout for the exit; true with the exit code (128 + signal if killed).
  bool WaitForExit(milliseconds timeout, int* exitCode);
  // SIGTERM, then SIGKILL if it lingers; also ends its descendants seen while it ran and
  // whatever is left in its process group (each child gets a group of its own).
  void Stop();

  pid_t pid() const { return pid_; }
  int stdoutFd() const { return stdout_; }
  int stderrFd() const { return stderr_; }
  // Reads what is in the pipe now (no waiting) and appends it.
  void DrainStdout(std::string* out);
  void DrainStderr(std::string* out);
  // Remembers the process's current descendants, so that Stop can end them too.
  void NoteDescendants();

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  bool exited_ = false;
  int exitCode_ = 0;
  std::vector<pid_t> descendants_;
};

// Checks the condition every 50 ms until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout);

// Runs a short command to its end; false when it did not end in time or could not start.
bool RunCommand(const std::vector<std::string>& argv, const std::string& display,
                milliseconds timeout, std::string* out, int* exitCode);

// Reads a pipe line by line with deadlines.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line (without its line feed), waiting up to the deadline for it.
  bool NextLine(Clock::time_point deadline, std::string* line);
  // Every complete line available right now, without waiting.
  std::vector<std::string> LinesNow();

 private:
  bool FillOnce(int timeoutMs);
  int fd_;
  std::string buffer_;
  bool closed_ = false;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool WriteFile(const std::string& path, const std::string& text);

}  // namespace e2e
