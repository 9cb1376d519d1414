// The headless backend's record of calls: every call the core reports and every backend
// call, as one line each, in order, optionally mirrored to a file descriptor at once.
#ifndef QUELVANE_PLATFORM_HEADLESS_RECORDER_H_
#define QUELVANE_PLATFORM_HEADLESS_RECORDER_H_

#include <string>
#include <vector>

#include "platform/common/observer.h"

namespace headless {

// Wide text for a record line: ASCII as it is, every other code unit as \u{hex}; a null
// pointer as "(null)".
std::string LogText(const wchar_t* text);
std::string LogText(const std::wstring& text);

// A rectangle for a record line: "left,top,right,bottom".
std::string RectText(long left, long top, long right, long bottom);

// Writes the core's calls as record lines ("CreateWindowExW Quelvane ..."), each line
// mirrored as "@ <line>\n" to the descriptor given to Start when it is not negative.
class Recorder final : public platform::CallObserver {
 public:
  // From now on lines are kept and mirrored to `mirrorFd` (not mirrored when negative).
  void Start(int mirrorFd);

  // Adds one line (when started).
  void Add(const std::string& line);

  const std::vector<std::string>& Lines() const { return lines; }

  void OnRegisterClassExW(const WNDCLASSEXW* wcex, bool valid) override;
  void OnCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                         int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                         LPVOID param) override;
  void OnDestroyWindow() override;
  void OnShowWindow(int showCommand) override;
  void OnUpdateWindow() override;
  void OnGetClientRect(const RECT* rect) override;
  void OnSendMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnGetMessageW(bool filtered) override;
  void OnQuitMessageRead(int exitCode) override;
  void OnTranslateMessage(UINT message) override;
  void OnDispatchMessageW(UINT message) override;
  void OnPostQuitMessage(int exitCode) override;
  void OnLoadIconW(LPCWSTR name, bool found) override;
  void OnLoadCursorW(bool found) override;
  void OnMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) override;
  void OnObjectCreated(const char* type, int live) override;
  void OnObjectDestroyed(const char* type, int live) override;
  void OnObjectReleased(const char* type, ULONG left) override;
  void OnHandlerReleased(const char* handler, bool invoked, ULONG left) override;
  void OnHandlerInvoke(const char* handler, HRESULT code, const char* object, bool made) override;
  void OnCreateEnvironment(bool folder, bool userData, bool options, bool handler) override;
  void OnCreateController(bool parent) override;
  void OnGet(const char* property) override;
  void OnPut(const char* property, BOOL value) override;
  void OnPutBounds(const RECT& bounds) override;
  void OnNavigate(LPCWSTR uri) override;
  void OnCall(const char* line) override;
  void OnMoveFocus(int reason) override;
  void OnCoInitializeEx(DWORD coInit) override;
  void OnAddProcessFailed(bool handler, std::int64_t token) override;
  void OnRemoveProcessFailed(std::int64_t token, bool found) override;

 private:
  bool on = false;
  int mirrorFd = -1;
  std::vector<std::string> lines;
};

}  // namespace headless

#endif  // QUELVANE_PLATFORM_HEADLESS_RECORDER_H_
