// Run under memcheck or built with the sanitizers: a forked child leaks and exits with 1, as
// the shell tests' failure runs do; the run passes only if the checker made that code 99.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Must match memcheck's --error-exitcode (valgrind/) and sanitizer_exit_code.cc.
constexpr int kCheckerErrorCode = 99;

int* volatile lost;

[[noreturn]] void LeakAndExitWithOne() {
  lost = new int[8];
  lost = nullptr;
  std::exit(1);
}

}  // namespace

int main() {
  pid_t child = fork();
  if (child == 0) LeakAndExitWithOne();
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status) == kCheckerErrorCode ? 0 : 1;
}
