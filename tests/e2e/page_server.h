// The local web server of the end-to-end tests (server.py on 127.0.0.1, a free port):
// started per test, its report lines read with deadlines.
#ifndef QUELVANE_TESTS_E2E_PAGE_SERVER_H_
#define QUELVANE_TESTS_E2E_PAGE_SERVER_H_

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace e2e {

class PageServer {
 public:
  // Starts the script with the arguments (a port, --tls CERT KEY); see server.py.
  bool Start(const std::string& script, const std::vector<std::string>& args = {});
  int port() const { return port_; }
  std::string EntryUrl() const;                    // http://127.0.0.1:<port>/btw/entry_client.php
  std::string Url(const std::string& path) const;  // http://127.0.0.1:<port><path>

  // Waits for the next report line that starts with the prefix; earlier lines are kept.
  bool WaitFor(const std::string& prefix, testsupport::milliseconds timeout, std::string* line);
  // True when some report line seen so far, or available now, starts with the prefix.
  bool SeenNow(const std::string& prefix);
  // Waits for a report line with the prefix, the earliest of all lines seen so far included,
  // whatever WaitFor has passed over. Does not move WaitFor's place.
  bool WaitForAny(const std::string& prefix, testsupport::milliseconds timeout, std::string* line);
  // How many report lines seen so far, or available now, start with the prefix.
  int CountNow(const std::string& prefix);

 private:
  testsupport::Process process_;
  std::unique_ptr<testsupport::LineReader> reader_;
  std::vector<std::string> seen_;
  std::size_t consumed_ = 0;  // lines of seen_ already returned by WaitFor
  int port_ = 0;
};

// The value of name=value in a report line, or "" when it has none.
std::string Field(const std::string& line, const std::string& name);

}  // namespace e2e

#endif  // QUELVANE_TESTS_E2E_PAGE_SERVER_H_
