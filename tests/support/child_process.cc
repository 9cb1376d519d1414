// Child processes for tests: fork/exec with pipes, exits waited for on a
// pidfd with poll() (no sleeping), and cleanup of the child and its descendants by pidfd.
#include "tests/support/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

namespace testsupport {
namespace {

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

std::vector<char*> CStrings(std::vector<std::string>* strings) {
  std::vector<char*> out;
  for (std::string& s : *strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::vector<std::string> ChildEnvironment(const Launch& launch) {
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    auto eq = text.find('=');
    if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (const std::string& name : launch.unsetEnv) env.erase(name);
  for (const auto& [name, value] : launch.setEnv) env[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// The parent of every live process, read from /proc.
std::map<pid_t, pid_t> ParentsOfAll() {
  std::map<pid_t, pid_t> parents;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return parents;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');  // the command name may hold spaces and parentheses
    if (close == std::string::npos || close + 4 >= line.size()) continue;
    parents[pid] = static_cast<pid_t>(atoi(line.c_str() + close + 4));
  }
  closedir(proc);
  return parents;
}

void ReadAvailable(int fd, std::string* out) {
  if (fd < 0) return;
  char chunk[4096];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return;
    out->append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace

Process::~Process() {
  Stop();
  if (stdout_ >= 0) close(stdout_);
  if (stderr_ >= 0) close(stderr_);
}

bool Process::Start(const Launch& launch) {
  Stop();  // a Process may be started again once the last one is over
  for (int* fd : {&stdout_, &stderr_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  pid_ = -1;
  exited_ = false;
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (launch.captureStdout && pipe2(outPipe, O_CLOEXEC) != 0) return false;
  if (launch.captureStderr && pipe2(errPipe, O_CLOEXEC) != 0) return false;
  std::vector<std::string> argv = launch.argv;
  std::vector<std::string> env = ChildEnvironment(launch);
  std::vector<char*> argvC = CStrings(&argv);
  std::vector<char*> envC = CStrings(&env);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setpgid(0, 0);  // its own group: a terminal's signals for the test runner stay there
    int null = launch.discardOutput ? open("/dev/null", O_WRONLY) : -1;
    if (outPipe[1] >= 0)
      dup2(outPipe[1], STDOUT_FILENO);
    else if (null >= 0)
      dup2(null, STDOUT_FILENO);
    if (errPipe[1] >= 0)
      dup2(errPipe[1], STDERR_FILENO);
    else if (null >= 0)
      dup2(null, STDERR_FILENO);
    if (launch.passFd >= 0) fcntl(launch.passFd, F_SETFD, 0);
    if (!launch.workingDir.empty() && chdir(launch.workingDir.c_str()) != 0) _exit(126);
    execvpe(argvC[0], argvC.data(), envC.data());
    _exit(127);
  }
  pid_ = pid;
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (outPipe[1] >= 0) close(outPipe[1]);
  if (errPipe[1] >= 0) close(errPipe[1]);
  stdout_ = outPipe[0];
  stderr_ = errPipe[0];
  if (stdout_ >= 0) fcntl(stdout_, F_SETFL, O_NONBLOCK);
  if (stderr_ >= 0) fcntl(stderr_, F_SETFL, O_NONBLOCK);
  return true;
}

bool Process::Running() {
  if (pid_ < 0 || exited_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  exited_ = true;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

bool Process::WaitForExit(milliseconds timeout, int* exitCode) {
  Clock::time_point deadline = Clock::now() + timeout;
  while (Running()) {
    int left = RemainingMs(deadline);
    if (left == 0) return false;
    if (pidfd_ < 0) return false;
    pollfd wait = {pidfd_, POLLIN, 0};
    poll(&wait, 1, left);  // readable once the process has exited
  }
  if (pid_ < 0) return false;
  *exitCode = exitCode_;
  return true;
}

// Once waited for, its PID may be another process's.
void Process::NoteDescendants() {
  if (pid_ < 0 || exited_) return;
  std::map<pid_t, pid_t> parents = ParentsOfAll();
  std::set<pid_t> family = {pid_};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if (family.count(parent) != 0 && family.insert(pid).second) grew = true;
    }
  }
  for (pid_t pid : family) {
    if (pid == pid_ || descendants_.count(pid) != 0) continue;
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) descendants_[pid] = fd;
  }
}

bool Process::ExitedWithin(milliseconds timeout) {
  if (pidfd_ < 0) return false;
  pollfd wait = {pidfd_, POLLIN, 0};
  return poll(&wait, 1, static_cast<int>(timeout.count())) > 0;  // readable once it exited
}

void Process::Stop() {
  if (pid_ < 0) return;
  // Helpers it started (WebKit's web and network processes) end with it; make sure: those
  // noted while it ran, and any still in the process group made for it at start. The group
  // only while the child is not waited for: until then its number is no one else's.
  if (!exited_) {
    NoteDescendants();
    kill(pid_, SIGTERM);
    if (!ExitedWithin(milliseconds(3000))) {
      kill(pid_, SIGKILL);
      ExitedWithin(milliseconds(3000));
    }
    kill(-pid_, SIGKILL);  // fails quietly (ESRCH) when the group is already empty
    int code = 0;
    WaitForExit(milliseconds(3000), &code);
  }
  // They end on their own once the client has gone; WebKit's network process writes a page's
  // last storage out as it goes, so it is given a moment before it is killed (a next start
  // would otherwise miss what the page stored when it was closed).
  Clock::time_point deadline = Clock::now() + milliseconds(2000);
  for (const auto& [pid, fd] : descendants_) {
    pollfd wait = {fd, POLLIN, 0};
    poll(&wait, 1, RemainingMs(deadline));  // readable once it exited
  }
  for (const auto& [pid, fd] : descendants_) {
    syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);  // fails quietly once it ended
    close(fd);
  }
  descendants_.clear();
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
}

void Process::DrainStdout(std::string* out) { ReadAvailable(stdout_, out); }
void Process::DrainStderr(std::string* out) { ReadAvailable(stderr_, out); }

bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    poll(nullptr, 0, 50);
  }
}

bool RunToEnd(Launch launch, milliseconds timeout, std::string* out, int* exitCode) {
  Process process;
  launch.captureStdout = true;
  if (!process.Start(launch)) return false;
  Clock::time_point deadline = Clock::now() + timeout;
  out->clear();
  // Read while it runs, so that a full pipe cannot stall it.
  while (process.Running() && RemainingMs(deadline) > 0) {
    pollfd wait = {process.stdoutFd(), POLLIN, 0};
    poll(&wait, 1, std::min(RemainingMs(deadline), 100));
    process.DrainStdout(out);
  }
  if (!process.WaitForExit(milliseconds(0), exitCode)) return false;
  process.DrainStdout(out);
  return true;
}

bool RunCommand(const std::vector<std::string>& argv, const std::string& display,
                milliseconds timeout, std::string* out, int* exitCode) {
  Launch launch;
  launch.argv = argv;
  launch.setEnv["DISPLAY"] = display;
  return RunToEnd(launch, timeout, out, exitCode);
}

CommandResult RunShell(const std::string& command) {
  constexpr milliseconds kLimit(10 * 60 * 1000);
  Launch launch;
  launch.argv = {"/bin/sh", "-c", command};
  CommandResult result;
  int code = -1;
  if (RunToEnd(launch, kLimit, &result.output, &code)) result.exitCode = code;
  return result;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

bool LineReader::FillOnce(int timeoutMs) {
  if (closed_) return false;
  pollfd wait = {fd_, POLLIN, 0};
  if (poll(&wait, 1, timeoutMs) <= 0) return false;
  char chunk[4096];
  ssize_t got = read(fd_, chunk, sizeof chunk);
  if (got == 0) closed_ = true;
  if (got <= 0) return false;
  buffer_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

bool LineReader::NextLine(Clock::time_point deadline, std::string* line) {
  for (;;) {
    auto end = buffer_.find('\n');
    if (end != std::string::npos) {
      *line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    if (closed_ || RemainingMs(deadline) == 0) return false;
    FillOnce(RemainingMs(deadline));
  }
}

std::vector<std::string> LineReader::LinesNow() {
  while (FillOnce(0)) {
  }
  std::vector<std::string> lines;
  std::string line;
  while (NextLine(Clock::now(), &line)) lines.push_back(line);
  return lines;
}

}  // namespace testsupport
