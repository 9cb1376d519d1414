// The stand-in's mode, chosen by the test through environment variables, read once: which
// runtime the machine has, which browser process fails after how long, and what the page's
// beforeunload answers.
#include <cstdlib>
#include <cstring>

#include "standin.h"

namespace standin {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Reads "kind:milliseconds:times". "hang:500:3" has its colons at 4 and 8, which gives hang,
// afterMs 500 and times 3. Another kind leaves both flags false, and the controller then fails the
// page's process. Without two colons the default failure is returned.
ProcessFailure ParseProcessFailure(const std::string& text) {
  ProcessFailure failure;
  std::size_t first = text.find(':');
  // With no first colon the search starts at npos and finds nothing; npos + 1 would wrap to 0 and
  // search from the start.
  std::size_t second = text.find(':', first == std::string::npos ? first : first + 1);
  if (first == std::string::npos || second == std::string::npos) return failure;
  failure.browser = text.compare(0, first, "browser") == 0;
  failure.hang = text.compare(0, first, "hang") == 0;
  failure.afterMs = std::strtoul(text.c_str() + first + 1, nullptr, 10);
  failure.times = std::atoi(text.c_str() + second + 1);
  return failure;
}

// Counts controllers over the whole process, while the `times` of the chosen failure stays as
// parsed.
int failuresLeft = ChosenProcessFailure().times;
bool stayed = false;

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

BeforeUnload ChosenBeforeUnload() {
  static const BeforeUnload answer = [] {
    std::string mode = Variable("QUELVANE_STANDIN_BEFOREUNLOAD");
    if (mode == "stay-once") return BeforeUnload::StaysOnce;
    if (mode == "no-answer") return BeforeUnload::NoAnswer;
    return BeforeUnload::Leaves;
  }();
  return answer;
}

bool TakeStay() {
  if (ChosenBeforeUnload() != BeforeUnload::StaysOnce || stayed) return false;
  stayed = true;
  return true;
}

// With 2 left it answers true, true, then false; a negative count is not used up and answers true
// each time.
bool TakeProcessFailure() {
  if (failuresLeft == 0) return false;
  if (failuresLeft > 0) --failuresLeft;
  return true;
}

}  // namespace standin
