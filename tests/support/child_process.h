// Child processes for tests (Linux only): started with their own environment and working
// folder, waited for with a deadline, ended by their PID when a test is done; and short
// commands run to their end, with their output.
#ifndef QUELVANE_TESTS_SUPPORT_CHILD_PROCESS_H_
#define QUELVANE_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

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
  // SIGTERM, then SIGKILL if it lingers; also ends its descendants seen while it ran and,
  // when it had not been waited for, whatever is left in its process group (each child gets
  // a group of its own).
  void Stop();

  pid_t pid() const { return pid_; }
  int stdoutFd() const { return stdout_; }
  int stderrFd() const { return stderr_; }
  // Reads what is in the pipe now (no waiting) and appends it.
  void DrainStdout(std::string* out);
  void DrainStderr(std::string* out);
  // Remembers the process's current descendants, so that Stop can end them too; nothing
  // once it has been waited for.
  void NoteDescendants();

 private:
  // Whether it ended within the timeout, without waiting for it: it keeps its PID.
  bool ExitedWithin(milliseconds timeout);

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  bool exited_ = false;
  int exitCode_ = 0;
  // By pidfd: PIDs come round again within a minute on a busy machine, and one reused by
  // another test's process must never be hit.
  std::map<pid_t, int> descendants_;
};

// Checks the condition every 50 ms until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout);

// Runs the launch to its end, taking its standard output into `out` as it comes; false when
// it did not end in time (it is stopped then) or could not start.
bool RunToEnd(Launch launch, milliseconds timeout, std::string* out, int* exitCode);

// Runs a short command on the X display given to its end, as RunToEnd does.
bool RunCommand(const std::vector<std::string>& argv, const std::string& display,
                milliseconds timeout, std::string* out, int* exitCode);

struct CommandResult {
  int exitCode = -1;   // -1 when the command did not end in time or did not start
  std::string output;  // its standard output
};

// Runs the command line through /bin/sh, waiting up to ten minutes; add "2>&1" to take
// standard error as well. Quote every path put into the line.
CommandResult RunShell(const std::string& command);

// The text as one word for /bin/sh, whatever it holds.
std::string Quote(const std::string& text);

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

}  // namespace testsupport

#endif  // QUELVANE_TESTS_SUPPORT_CHILD_PROCESS_H_
