// The platform's record of calls: off in the real client, switched on by the headless
// backend so that tests can read every call with its arguments, in order.
#ifndef QUELVANE_PLATFORM_COMMON_CALL_LOG_H_
#define QUELVANE_PLATFORM_COMMON_CALL_LOG_H_

#include <string>
#include <vector>

namespace platform {

// From now on calls are recorded; each line is also written at once to mirrorFd when it
// is not negative, so that a record survives up to the very end of a process.
void StartCallLog(int mirrorFd);
bool CallLogOn();
void LogCall(const std::string& line);
const std::vector<std::string>& CallLog();

// Wide text for the log: ASCII as it is, every other code unit as \u{hex}.
std::string LogText(const wchar_t* text);
std::string LogText(const std::wstring& text);

}  // namespace platform

#endif  // QUELVANE_PLATFORM_COMMON_CALL_LOG_H_
