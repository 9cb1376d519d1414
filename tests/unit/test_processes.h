// Running part of a save test under other conditions: in a child process (as "nobody", in
// a mount namespace of its own, with standard output a pipe) or under a file size limit.
#ifndef QUELVANE_TESTS_UNIT_TEST_PROCESSES_H_
#define QUELVANE_TESTS_UNIT_TEST_PROCESSES_H_

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

namespace testprocesses {

constexpr uid_t kNobody = 65534;
constexpr int kSetupRefused = 100;

// Forks; the child runs `setup`, then `body`, and exits with body's result. Returns that
// result, or -1 when the setup was refused or the child did not exit.
inline int InChild(const std::function<bool()>& setup, const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) _exit(setup() ? body() : kSetupRefused);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == kSetupRefused ? -1 : WEXITSTATUS(status);
}

// Without root's groups too, which setgid alone keeps.
inline bool BecomeNobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// Runs `body` as "nobody" in a child, since root passes every permission check.
inline int AsNobody(const std::function<int()>& body) { return InChild(BecomeNobody, body); }

// Mounts made after this vanish with the child, and are not seen outside it. Source and
// type are ignored for these changes; valgrind wants them to be texts.
inline bool EnterOwnMountNamespace() {
  return unshare(CLONE_NEWNS) == 0 && mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs `body` in a child whose standard output is a pipe; returns everything the child
// wrote there, and body's result (or -1) in *code.
inline std::string OutputOfChild(const std::function<int()>& body, int* code) {
  int ends[2];
  *code = -1;
  if (pipe(ends) != 0) return "";
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    if (dup2(ends[1], STDOUT_FILENO) < 0) _exit(kSetupRefused);
    close(ends[1]);
    _exit(body());
  }
  close(ends[1]);
  std::string output;
  char block[4096];
  for (ssize_t got; (got = read(ends[0], block, sizeof block)) != 0;) {
    if (got > 0) output.append(block, got);
    if (got < 0 && errno != EINTR) break;
  }
  close(ends[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
      WEXITSTATUS(status) != kSetupRefused) {
    *code = WEXITSTATUS(status);
  }
  return output;
}

// Runs `body` with writes past `limit` bytes failing, as on a full disk; -1 when the limit
// cannot be set.
inline int UnderFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  struct rlimit before = {};
  if (getrlimit(RLIMIT_FSIZE, &before) != 0) return -1;
  struct rlimit small = before;
  small.rlim_cur = limit;
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  int code = setrlimit(RLIMIT_FSIZE, &small) == 0 ? body() : -1;
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  return code;
}

}  // namespace testprocesses

#endif  // QUELVANE_TESTS_UNIT_TEST_PROCESSES_H_
