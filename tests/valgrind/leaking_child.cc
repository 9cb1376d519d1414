// Run under the memcheck command only: a forked child leaks and exits with 1, as the shell
// tests' failure runs do; the run passes only if memcheck changed that exit code.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Must match --error-exitcode in CMakeLists.txt.
constexpr int kMemcheckErrorCode = 99;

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
  return WEXITSTATUS(status) == kMemcheckErrorCode ? 0 : 1;
}
