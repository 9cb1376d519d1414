// What the core tells an observer about each call it serves, with the call's arguments and
// where it matters its answer. The real client installs none; the headless backend installs
// a recorder so that tests can read every call in order.
#ifndef QUELVANE_PLATFORM_COMMON_OBSERVER_H_
#define QUELVANE_PLATFORM_COMMON_OBSERVER_H_

#include <cstdint>

#include "platform/webview2.h"
#include "platform/win32.h"

namespace platform {

// Every method does nothing by default. Each is called on the UI thread, at the moment
// named, and must not call back into the layer.
class CallObserver {
 public:
  virtual ~CallObserver() = default;

  // Windows. `wcex` is null-safe only when `valid` is false.
  virtual void OnRegisterClassExW(const WNDCLASSEXW* /*wcex*/, bool /*valid*/) {}
  virtual void OnCreateWindowExW(DWORD /*exStyle*/, LPCWSTR /*className*/, LPCWSTR /*windowName*/,
                                 DWORD /*style*/, int /*x*/, int /*y*/, int /*width*/,
                                 int /*height*/, HWND /*parent*/, HMENU /*menu*/,
                                 HINSTANCE /*instance*/, LPVOID /*param*/) {}
  virtual void OnDestroyWindow() {}
  virtual void OnShowWindow(int /*showCommand*/) {}
  virtual void OnUpdateWindow() {}
  // `rect` is the answer, null when the call failed.
  virtual void OnGetClientRect(const RECT* /*rect*/) {}
  // A message about to reach a window procedure through SendMessageW.
  virtual void OnSendMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {}

  // The message queue.
  virtual void OnGetMessageW(bool /*filtered*/) {}
  virtual void OnQuitMessageRead(int /*exitCode*/) {}
  virtual void OnTranslateMessage(UINT /*message*/) {}
  virtual void OnDispatchMessageW(UINT /*message*/) {}
  virtual void OnPostQuitMessage(int /*exitCode*/) {}

  // Resources and dialogs.
  virtual void OnLoadIconW(LPCWSTR /*name*/, bool /*found*/) {}
  virtual void OnLoadCursorW(bool /*found*/) {}
  virtual void OnMessageBoxW(HWND /*owner*/, LPCWSTR /*text*/, LPCWSTR /*caption*/, UINT /*type*/) {
  }

  // The layer's COM objects: `type` names the interface; `live` counts the objects alive
  // after the change, `left` the references left.
  virtual void OnObjectCreated(const char* /*type*/, int /*live*/) {}
  virtual void OnObjectDestroyed(const char* /*type*/, int /*live*/) {}
  virtual void OnObjectReleased(const char* /*type*/, ULONG /*left*/) {}
  // The layer let go of a completion handler: after Invoke, or unrun at exit.
  virtual void OnHandlerReleased(const char* /*handler*/, bool /*invoked*/, ULONG /*left*/) {}
  // A completion handler about to be invoked; `object` names what it gets, "no <object>"
  // is to be read when `made` is false.
  virtual void OnHandlerInvoke(const char* /*handler*/, HRESULT /*code*/, const char* /*object*/,
                               bool /*made*/) {}

  // WebView2 calls. `property` is the setter's or getter's name as in the interface.
  virtual void OnCreateEnvironment(bool /*folder*/, bool /*userData*/, bool /*options*/,
                                   bool /*handler*/) {}
  virtual void OnCreateController(bool /*parent*/) {}
  virtual void OnGet(const char* /*property*/) {}
  virtual void OnPut(const char* /*property*/, BOOL /*value*/) {}
  virtual void OnPutBounds(const RECT& /*bounds*/) {}
  virtual void OnNavigate(LPCWSTR /*uri*/) {}

  // A call told by one line, its name first: without arguments worth more than its name
  // ("Close", "Reload", "CoUninitialize"), or of the page's own controls (events, timers,
  // the window's frame), as "add_NavigationCompleted" or "SetTimer 7 5000".
  virtual void OnCall(const char* /*line*/) {}
  virtual void OnMoveFocus(int /*reason*/) {}
  virtual void OnCoInitializeEx(DWORD /*coInit*/) {}
  virtual void OnAddProcessFailed(bool /*handler*/, std::int64_t /*token*/) {}
  virtual void OnRemoveProcessFailed(std::int64_t /*token*/, bool /*found*/) {}
};

// The observer of every later call; null installs none. The observer must outlive the
// process's static destruction (objects are still released then).
void SetCallObserver(CallObserver* observer);

// The installed observer, or one that does nothing.
CallObserver& Observer();

}  // namespace platform

#endif  // QUELVANE_PLATFORM_COMMON_OBSERVER_H_
