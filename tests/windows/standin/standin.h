// The stand-in WebView2 runtime's inner parts, shared by its files: the record of calls,
// the test's chosen mode, the queue that runs completions from the caller's message loop,
// the child window that stands for the browser, and event registrations.
#ifndef QUELVANE_TESTS_WINDOWS_STANDIN_STANDIN_H_
#define QUELVANE_TESTS_WINDOWS_STANDIN_STANDIN_H_

#include <WebView2.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "page_requests.h"
#include "platform/com_ref.h"

namespace standin {

// ---- The record (record.cc) ----------------------------------------------------------

// Appends "<apartment> <line>" to the file named by QUELVANE_STANDIN_LOG (nothing when it
// is unset); the apartment is the calling thread's now: STA, MTA, NA or none.
void Record(const std::string& line);

// The calling thread's apartment, as Record writes it.
std::string ApartmentName();

// Text for a record line: UTF-8 of the wide text, "(null)" for none.
std::string Text(const wchar_t* text);
std::string HresultText(HRESULT code);
std::string RectText(const RECT& rect);

// ---- The test's choices (mode.cc), read once from the environment --------------------

enum class Runtime {
  Installed,         // everything works
  Missing,           // no runtime: the loader finds no version and creates nothing
  EnvironmentFails,  // the environment handler gets E_ACCESSDENIED and no object
  ControllerFails,   // the controller handler gets E_FAIL and no object
};

struct ProcessFailure {
  bool browser = false;  // false: the render process fails
  bool hang = false;     // the first page stops answering: reported `times` times, afterMs apart
  DWORD afterMs = 0;     // after each controller's creation
  int times = 0;         // how many controllers fail in all; 0: none, -1: every one
};

// QUELVANE_STANDIN_MODE: installed (the default), no-runtime, environment-fails,
// controller-fails.
Runtime ChosenRuntime();

// What the page's beforeunload answers when a navigation would leave it.
enum class BeforeUnload {
  Leaves,     // lets go: NavigationStarting, then NavigationCompleted
  StaysOnce,  // the player says "Stay" the first time (the navigation completes cancelled
              // before it started), and lets go after that
  NoAnswer,   // never answers (a busy loop): no event comes
};

// QUELVANE_STANDIN_BEFOREUNLOAD: leave (the default), stay-once, no-answer.
BeforeUnload ChosenBeforeUnload();

// True for the one navigation that the player keeps the page for, under StaysOnce.
bool TakeStay();

// QUELVANE_STANDIN_PROCESS_FAILURE: "browser:MS:TIMES" or "render:MS:TIMES".
ProcessFailure ChosenProcessFailure();

// Takes one failure off the count; false when none is left.
bool TakeProcessFailure();

// ---- The queue (queue.cc) --------------------------------------------------------------

// Runs `task` later from the calling thread's message loop (a message to a window of the
// stand-in's own on that thread), never before this call has returned.
void Post(std::function<void()> task);

// ---- Events (events.cc) ----------------------------------------------------------------

// The handlers registered with one event, in the order of registration. Registration and
// removal are recorded as "add_<Name> token=N" and "remove_<Name> token=N".
class EventHandlers {
 public:
  explicit EventHandlers(const char* name) : name(name) {}

  HRESULT Add(IUnknown* handler, EventRegistrationToken* token);
  HRESULT Remove(EventRegistrationToken token);

  // The registered handlers as `Interface`, each with a reference of its own, so that a
  // handler may remove itself while the event is raised.
  template <class Interface>
  std::vector<ComRef<Interface>> Snapshot() const {
    std::vector<ComRef<Interface>> handlers;
    for (const Registration& registration : registrations) {
      handlers.emplace_back();
      handlers.back() = static_cast<Interface*>(registration.handler.Get());
    }
    return handlers;
  }

 private:
  struct Registration {
    std::int64_t token;
    ComRef<IUnknown> handler;
  };
  const char* name;
  std::vector<Registration> registrations;
};

// ---- The browser's window (child_window.cc) ------------------------------------------

// A child of `parent` that paints the address it was told to open and records the keys
// and the focus it gets. Not visible until shown. nullptr when it cannot be made.
HWND CreateBrowserWindow(HWND parent);

// What the window paints: the address and how often it was reloaded.
void SetBrowserWindowPage(HWND window, const std::wstring& address, int reloads);

// Calls `failed` from the message loop `afterMs` milliseconds from now, unless the window
// is destroyed first.
void FailAfter(HWND window, DWORD afterMs, std::function<void()> failed);

// Calls `asked` from the message loop for each kPageRequestMessage the window gets, while
// the window lives.
void WhenPageAsks(HWND window, std::function<void(PageRequest)> asked);

// ---- The objects (objects.cc) ----------------------------------------------------------

// Makes the environment the loader's creation hands over.
ICoreWebView2Environment* NewEnvironment();

}  // namespace standin

#endif  // QUELVANE_TESTS_WINDOWS_STANDIN_STANDIN_H_
