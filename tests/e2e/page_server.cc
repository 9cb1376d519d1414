// The local web server of the end-to-end tests: server.py started with python3, the
// port read from its first line, then one line per request it answered.
#include "tests/e2e/page_server.h"

#include <sstream>

namespace e2e {

using testsupport::Clock;
using testsupport::Launch;
using testsupport::LineReader;
using testsupport::milliseconds;

namespace {

// Runs a python3 server as a child process and turns the lines it prints into a growing log that
// tests can search. Start launches it and takes the port from its first line; the searching
// methods need the reader Start creates, so they come after it. They all append what they read to
// seen_, so a line read by one remains there for the others. WaitFor alone moves consumed_, its
// place in that log, while the others search from the beginning.
bool StartsWith(const std::string& text, const std::string& prefix) {
  // A text shorter than the prefix does not match, because compare stops at its end; an empty
  // prefix matches every text.
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool PageServer::Start(const std::string& script, const std::vector<std::string>& args) {
  Launch launch;
  // With -u python does not buffer its output, so the port line and later reports reach the pipe
  // as they are printed.
  launch.argv = {"python3", "-u", script};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.captureStdout = true;
  if (!process_.Start(launch)) return false;
  reader_ = std::make_unique<LineReader>(process_.stdoutFd());
  std::string first;
  if (!reader_->NextLine(Clock::now() + milliseconds(10000), &first)) return false;
  if (!StartsWith(first, "PORT ")) return false;
  // Skips the five characters of "PORT ", so "PORT 8123" gives 8123.
  port_ = std::stoi(first.substr(5));
  return port_ > 0;
}

std::string PageServer::EntryUrl() const { return Url("/btw/entry_client.php"); }

std::string PageServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Every line looked at is passed over, matching or not. With A, B, C in seen_ and consumed_ at 0,
// waiting for B leaves consumed_ at 2, and a later wait for A needs a new A.
bool PageServer::WaitFor(const std::string& prefix, milliseconds timeout, std::string* line) {
  // One deadline covers the whole call, so lines that do not match cannot prolong the wait.
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    while (consumed_ < seen_.size()) {
      const std::string& next = seen_[consumed_++];
      if (StartsWith(next, prefix)) {
        *line = next;
        return true;
      }
    }
    std::string fresh;
    if (!reader_->NextLine(deadline, &fresh)) return false;
    seen_.push_back(fresh);
  }
}

bool PageServer::SeenNow(const std::string& prefix) {
  // Lines taken from the reader must go into seen_, or a later WaitFor would miss them.
  for (std::string& line : reader_->LinesNow()) seen_.push_back(line);
  for (const std::string& line : seen_) {
    if (StartsWith(line, prefix)) return true;
  }
  return false;
}

bool PageServer::WaitForAny(const std::string& prefix, milliseconds timeout, std::string* line) {
  Clock::time_point deadline = Clock::now() + timeout;
  // Has its own index instead of consumed_, and reads from the pipe only once every stored line
  // has been checked.
  for (std::size_t checked = 0;; ++checked) {
    while (checked == seen_.size()) {
      std::string fresh;
      if (!reader_->NextLine(deadline, &fresh)) return false;
      seen_.push_back(fresh);
    }
    if (StartsWith(seen_[checked], prefix)) {
      *line = seen_[checked];
      return true;
    }
  }
}

int PageServer::CountNow(const std::string& prefix) {
  for (std::string& line : reader_->LinesNow()) seen_.push_back(line);
  int count = 0;
  for (const std::string& line : seen_) count += StartsWith(line, prefix) ? 1 : 0;
  return count;
}

std::string Field(const std::string& line, const std::string& name) {
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    // The word must begin with the name, so "id" does not match "grid=3". Words end at white
    // space, and so does the value.
    if (StartsWith(word, name + "=")) return word.substr(name.size() + 1);
  }
  return "";
}

}  // namespace e2e
