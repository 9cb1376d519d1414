// The call record: a list kept for the life of the process (never destroyed, so that
// objects released during static destruction can still be recorded), optionally mirrored.
#include "platform/common/call_log.h"

#include <unistd.h>

#include <cstdio>

namespace platform {
namespace {

struct CallLogState {
  bool on = false;
  int mirrorFd = -1;
  std::vector<std::string> lines;
};

CallLogState& State() {
  static CallLogState* state = new CallLogState;  // outlives every static destructor
  return *state;
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void StartCallLog(int mirrorFd) {
  State().on = true;
  State().mirrorFd = mirrorFd;
}

bool CallLogOn() { return State().on; }

void LogCall(const std::string& line) {
  CallLogState& state = State();
  if (!state.on) return;
  state.lines.push_back(line);
  if (state.mirrorFd >= 0) WriteAll(state.mirrorFd, "@ " + line + "\n");
}

const std::vector<std::string>& CallLog() { return State().lines; }

std::string LogText(const wchar_t* text) {
  if (text == nullptr) return "(null)";
  return LogText(std::wstring(text));
}

std::string LogText(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out.push_back(static_cast<char>(c));
    } else {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

}  // namespace platform
