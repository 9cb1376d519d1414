// The stand-in's mode, chosen by the test through two environment variables, read once:
// which runtime the machine has, and which browser process fails after how long.
#include <cstdlib>
#include <cstring>

#include "standin.h"

namespace standin {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

ProcessFailure ParseProcessFailure(const std::string& text) {
  ProcessFailure failure;
  std::size_t first = text.find(':');
  std::size_t second = text.find(':', first == std::string::npos ? first : first + 1);
  if (first == std::string::npos || second == std::string::npos) return failure;
  failure.browser = text.compare(0, first, "browser") == 0;
  failure.afterMs = std::strtoul(text.c_str() + first + 1, nullptr, 10);
  failure.times = std::atoi(text.c_str() + second + 1);
  return failure;
}

int failuresLeft = ChosenProcessFailure().times;

}  // namespace

Runtime ChosenRuntime() {
  static const Runtime runtime = [] {
    std::string mode = Variable("QUELVANE_STANDIN_MODE");
    if (mode == "no-runtime") return Runtime::Missing;
    if (mode == "environment-fails") return Runtime::EnvironmentFails;
    if (mode == "controller-fails") return Runtime::ControllerFails;
    return Runtime::Installed;
  }();
  return runtime;
}

ProcessFailure ChosenProcessFailure() {
  static const ProcessFailure failure =
      ParseProcessFailure(Variable("QUELVANE_STANDIN_PROCESS_FAILURE"));
  return failure;
}

bool TakeProcessFailure() {
  if (failuresLeft == 0) return false;
  if (failuresLeft > 0) --failuresLeft;
  return true;
}

}  // namespace standin
