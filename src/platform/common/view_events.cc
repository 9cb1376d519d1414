// The events of the layer's views: handlers kept per view, and each backend report raised
// to them from the message loop (never from inside the backend's own callback), as
// WebView2 raises its events on the UI thread; a process gone is ProcessFailed.
#include "platform/common/view_events.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "platform/common/com.h"
#include "platform/common/core.h"
#include "platform/common/no_destructor.h"

namespace platform {
namespace {

// Maps a backend view id to the one ViewEvents that serves it. The constructor adds the entry and
// the destructor takes it out, so a missing entry means the view object is gone. Backend reports
// carry only the id, and this lookup is how a posted task finds its handlers.
std::map<backend::ViewId, ViewEvents*>& Registry() {
  static NoDestructor<std::map<backend::ViewId, ViewEvents*>> registry;
  return *registry.get();
}

class StartingArgs final
    : public LayerObject<StartingArgs, ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit StartingArgs(UINT64 id)
      : LayerObject("ICoreWebView2NavigationStartingEventArgs",
                    IID_ICoreWebView2NavigationStartingEventArgs),
        id(id) {}

  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override { return GiveOut(id, out); }

 private:
  friend ComObject;
  ~StartingArgs() = default;
  UINT64 id;
};

// Succeeded and Failed both give UNKNOWN, so the status alone can't tell success from an unnamed
// failure; get_IsSuccess answers that from `end` itself. The return after the switch catches a
// value outside the enumerators.
COREWEBVIEW2_WEB_ERROR_STATUS StatusOf(core::NavigationEnd end) {
  switch (end) {
    case core::NavigationEnd::Succeeded:
    case core::NavigationEnd::Failed:
      return COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    case core::NavigationEnd::Cancelled:
      return COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
    case core::NavigationEnd::CannotConnect:
      return COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT;
    case core::NavigationEnd::HostNotFound:
      return COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED;
    case core::NavigationEnd::TimedOut:
      return COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT;
  }
  return COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
}

class CompletedArgs final
    : public LayerObject<CompletedArgs, ICoreWebView2NavigationCompletedEventArgs> {
 public:
  CompletedArgs(UINT64 id, core::NavigationEnd end)
      : LayerObject("ICoreWebView2NavigationCompletedEventArgs",
                    IID_ICoreWebView2NavigationCompletedEventArgs),
        id(id),
        end(end) {}

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) override {
    return GiveOut(end == core::NavigationEnd::Succeeded ? TRUE : FALSE, out);
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* out) override {
    return GiveOut(StatusOf(end), out);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override { return GiveOut(id, out); }

 private:
  friend ComObject;
  ~CompletedArgs() = default;
  UINT64 id;
  core::NavigationEnd end;
};

class ProcessFailedArgs final
    : public LayerObject<ProcessFailedArgs, ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
      : LayerObject("ICoreWebView2ProcessFailedEventArgs", IID_ICoreWebView2ProcessFailedEventArgs),
        kind(kind) {}

  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
    return GiveOut(kind, out);
  }

 private:
  friend ComObject;
  ~ProcessFailedArgs() = default;

  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
};

// A copy of `text` that the caller frees with CoTaskMemFree.
HRESULT GiveOutText(const std::wstring& text, LPWSTR* out) {
  // On E_POINTER nothing is allocated. On S_OK the caller owns a buffer of its own, so it may
  // outlive this object.
  if (out == nullptr) return E_POINTER;
  // One unit more than the text, because the copy below takes the terminator of c_str() along:
  // "abc" needs 4 units, and an empty text still gets 1.
  std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(std::malloc(bytes));
  if (*out == nullptr) return static_cast<HRESULT>(0x8007000E);  // E_OUTOFMEMORY
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

// Takes both letter cases and gives 0 to 15, or -1 for any other character, which the caller must
// test before it adds the digit in.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The text of a JSON string (quotes and escapes undone), as UTF-16 code units; false when
// `json` is anything but one string.
bool JsonStringText(const std::wstring& json, std::wstring* text) {
  // The size test comes first: a lone quote would pass as both front and back, and front() needs a
  // string that isn't empty. On a false result `text` may hold nothing or a part, so callers read
  // it only after true.
  if (json.size() < 2 || json.front() != L'"' || json.back() != L'"') return false;
  text->clear();
  // Walks what lies between the outer quotes; the bound i + 1 keeps the closing quote out.
  for (std::size_t i = 1; i + 1 < json.size(); ++i) {
    wchar_t c = json[i];
    // A bare quote here means the first string ended early: "a","b" starts and ends with quotes
    // but isn't one string.
    if (c == L'"') return false;
    if (c != L'\\') {
      text->push_back(c);
      continue;
    }
    // Steps onto the escaped character. If that is the last one, the backslash has escaped the
    // closing quote and the string never ends: in the four characters "a\" the backslash is at 2,
    // i becomes 3, and 3 + 1 >= 4 refuses it.
    if (++i + 1 >= json.size()) return false;
    // The two strings pair up by position: n is at index 5 of the first, and index 5 of the second
    // is the line feed. An entry added to one needs its partner at the same place in the other.
    static const std::wstring kEscaped = L"\"\\/bfnrt";
    static const std::wstring kMeant = L"\"\\/\b\f\n\r\t";
    std::size_t which = kEscaped.find(json[i]);
    if (which != std::wstring::npos) {
      text->push_back(kMeant[which]);
      continue;
    }
    if (json[i] != L'u' || i + 5 >= json.size()) return false;
    int unit = 0;
    for (std::size_t k = 1; k <= 4; ++k) {
      int digit = HexDigit(json[i + k]);
      if (digit < 0) return false;
      // Builds the value from the highest digit down: 0041 goes 0, 0, 4, then 4 * 16 + 5 for 0045,
      // or 65 (the letter A) for 0041.
      unit = unit * 16 + digit;
    }
    text->push_back(static_cast<wchar_t>(unit));
    // Skips the four digits; the loop's own ++i then moves past the last of them.
    i += 4;
  }
  return true;
}

class WebMessageArgs final
    : public LayerObject<WebMessageArgs, ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageArgs(std::wstring source, std::wstring json)
      : LayerObject("ICoreWebView2WebMessageReceivedEventArgs",
                    IID_ICoreWebView2WebMessageReceivedEventArgs),
        source(std::move(source)),
        json(std::move(json)) {}

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return GiveOutText(source, out); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
    return GiveOutText(json, out);
  }
  // Gives the message only when the page sent a string. A number, an object or any other JSON
  // gives E_INVALIDARG, with `*out` already null so the caller has nothing to free;
  // get_WebMessageAsJson serves those.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    std::wstring text;
    if (!JsonStringText(json, &text)) return E_INVALIDARG;
    return GiveOutText(text, out);
  }

 private:
  friend ComObject;
  ~WebMessageArgs() = default;

  std::wstring source;
  std::wstring json;
};

// Keeps a reference to `handler` in `handlers` under the next token.
template <class List, class Handler>
HRESULT Keep(List* handlers, Handler* handler, INT64* nextToken, EventRegistrationToken* token) {
  // Refused before anything changes: no entry is added and no token number is used up.
  if (handler == nullptr || token == nullptr) return E_POINTER;
  handlers->emplace_back();
  // The counter belongs to the view and is shared by its event kinds, so a token is unique within
  // the view: if the first handler added is for NavigationStarting it gets 1, and a
  // WebMessageReceived handler added next gets 2.
  handlers->back().token = token->value = (*nextToken)++;
  handlers->back().handler = handler;
  return S_OK;
}

template <class List, class Handler>
HRESULT AddTo(List* handlers, Handler* handler, INT64* nextToken, EventRegistrationToken* token,
              const char* event) {
  // Told before Keep checks its arguments, so a refused add is recorded too.
  Observer().OnCall((std::string("add_") + event).c_str());
  return Keep(handlers, handler, nextToken, token);
}

// Raises to a copy of the list: a handler may add or remove others, or drop the last
// reference to the view (the copy and `sender` keep both alive until the raise is over).
template <class List, class Args>
void InvokeAll(List handlers, ICoreWebView2* sender, Args* args) {
  // Handlers run in the order they were added, and what Invoke returns is not looked at. Since the
  // list is a copy, a handler removed by an earlier one still hears this event, and one added
  // during the raise first hears the next.
  for (auto& registered : handlers) registered.handler->Invoke(sender, args);
}

}  // namespace

// What every report does: find the view's events once the loop runs the task, if the
// view is still there, and raise one event to its handlers.
struct ViewEventRaiser {
  template <class Raise>
  static void Post(backend::ViewId view, std::string detail, Raise raise) {
    // The task takes the view's id and not a pointer to its ViewEvents, because the view may be
    // destroyed between the report and the moment the loop runs this.
    PostCompletion([view, detail = std::move(detail), raise]() {
      auto found = Registry().find(view);
      if (found == Registry().end()) return;
      ViewEvents* events = found->second;
      // This reference must be held before the raise: `events` is a member of the view, so if a
      // handler dropped the last outside reference, `events` would go in the middle of the call.
      ComRef<ICoreWebView2> sender;
      sender = events->sender;
      // Recorded for each raise that finds its view, even when no handler is registered.
      Observer().OnCall(("raise " + detail).c_str());
      raise(events);
    });
  }

  static void Starting(backend::ViewId view, std::uint64_t navigationId) {
    Post(view, "NavigationStarting id=" + std::to_string(navigationId),
         [navigationId](ViewEvents* events) {
           // The new object starts with one reference, given up after the handlers ran. A handler
           // that wants the arguments for longer has to take its own.
           auto* args = new StartingArgs(navigationId);
           InvokeAll(events->starting, events->sender, args);
           args->Release();
         });
  }

  static void Completed(backend::ViewId view, std::uint64_t navigationId, core::NavigationEnd end) {
    // The text ends in the word success or failure because StatusOf gives Succeeded and Failed the
    // same number.
    std::string detail = "NavigationCompleted id=" + std::to_string(navigationId) +
                         " status=" + std::to_string(static_cast<int>(StatusOf(end))) +
                         (end == core::NavigationEnd::Succeeded ? " success" : " failure");
    Post(view, detail, [navigationId, end](ViewEvents* events) {
      auto* args = new CompletedArgs(navigationId, end);
      InvokeAll(events->completed, events->sender, args);
      args->Release();
    });
  }

  static void CloseRequested(backend::ViewId view) {
    Post(view, "WindowCloseRequested", [](ViewEvents* events) {
      // This event has no arguments, so handlers get a null pointer; the cast gives InvokeAll a
      // pointer type to deduce.
      InvokeAll(events->closeRequested, events->sender, static_cast<IUnknown*>(nullptr));
    });
  }

  // The property changes when the event is raised, so a handler reads the new value.
  static void FullScreen(backend::ViewId view, bool contains) {
    Post(view, std::string("ContainsFullScreenElementChanged ") + (contains ? "1" : "0"),
         [contains](ViewEvents* events) {
           BOOL now = contains ? TRUE : FALSE;
           // Only a change reaches the handlers. The property starts as FALSE, so a first report
           // of false raises nothing, and of two queued reports of true only the first does. The
           // observer's "raise" line is written in either case.
           if (events->containsFullScreen == now) return;
           events->containsFullScreen = now;
           InvokeAll(events->fullScreen, events->sender, static_cast<IUnknown*>(nullptr));
         });
  }

  static void ProcessFailed(backend::ViewId view, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    Post(view, "ProcessFailed kind=" + std::to_string(kind), [kind](ViewEvents* events) {
      auto* args = new ProcessFailedArgs(kind);
      InvokeAll(events->processFailed, events->sender, args);
      args->Release();
    });
  }

  static void WebMessage(backend::ViewId view, std::wstring source, std::wstring json) {
    // The strings are copied into the task, which runs after the backend's call has returned. The
    // observer's line holds just the event's name, not the message.
    Post(view, "WebMessageReceived", [source, json](ViewEvents* events) {
      auto* args = new WebMessageArgs(source, json);
      InvokeAll(events->webMessages, events->sender, args);
      args->Release();
    });
  }

  // Every view hears of it: the browser process is the one of them all.
  static void ProcessFailedEverywhere(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    // Posting runs no handler, so the registry can't change under this loop. Views made after the
    // report don't hear of it, and those gone before their task runs are skipped by Post.
    for (const auto& entry : Registry()) ProcessFailed(entry.first, kind);
  }
};

// `sender` is stored as a plain pointer: the view owns this object, and a counted reference back
// to it would keep both alive for good. The view passes itself while still being constructed, so
// it is only stored here, not called.
ViewEvents::ViewEvents(backend::ViewId view, ICoreWebView2* sender) : view(view), sender(sender) {
  Registry()[view] = this;
}

ViewEvents::~ViewEvents() {
  auto found = Registry().find(view);
  // Erases the entry only if it is still this object's. If a newer object has registered under the
  // same id, its entry must stay.
  if (found != Registry().end() && found->second == this) Registry().erase(found);
}

HRESULT ViewEvents::Add(ICoreWebView2NavigationStartingEventHandler* handler,
                        EventRegistrationToken* token) {
  // The handler's type picks the overload, and with it the list and the recorded name; these Add
  // methods differ in nothing else.
  return AddTo(&starting, handler, &nextToken, token, "NavigationStarting");
}
HRESULT ViewEvents::Add(ICoreWebView2NavigationCompletedEventHandler* handler,
                        EventRegistrationToken* token) {
  return AddTo(&completed, handler, &nextToken, token, "NavigationCompleted");
}
HRESULT ViewEvents::Add(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                        EventRegistrationToken* token) {
  return AddTo(&closeRequested, handler, &nextToken, token, "WindowCloseRequested");
}
HRESULT ViewEvents::Add(ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
                        EventRegistrationToken* token) {
  return AddTo(&fullScreen, handler, &nextToken, token, "ContainsFullScreenElementChanged");
}
HRESULT ViewEvents::Add(ICoreWebView2ProcessFailedEventHandler* handler,
                        EventRegistrationToken* token) {
  // Told through its own observer method, with the token this handler will get, so it goes
  // straight to Keep and writes no "add_" line. It must come before Keep, which moves the counter
  // on.
  Observer().OnAddProcessFailed(handler != nullptr, nextToken);
  return Keep(&processFailed, handler, &nextToken, token);
}

HRESULT ViewEvents::Add(ICoreWebView2WebMessageReceivedEventHandler* handler,
                        EventRegistrationToken* token) {
  return AddTo(&webMessages, handler, &nextToken, token, "WebMessageReceived");
}

// Searches the ProcessFailed list alone. A token given for another event of this view matches
// nothing here, since numbers aren't reused between the lists, and takes the not-found path.
HRESULT ViewEvents::RemoveProcessFailed(EventRegistrationToken token) {
  for (auto it = processFailed.begin(); it != processFailed.end(); ++it) {
    if (it->token != token.value) continue;
    Observer().OnRemoveProcessFailed(token.value, true);
    // Erasing drops the kept reference to the handler. It also invalidates `it`, so the method has
    // to return without another step of the loop.
    processFailed.erase(it);
    return S_OK;
  }
  Observer().OnRemoveProcessFailed(token.value, false);
  return S_OK;
}

}  // namespace platform

using platform::ViewEventRaiser;

// The core::On... functions below are where the backend reports in. Each only queues a task and
// returns before any handler has run, which lets the backend call them from its own callbacks.
void core::OnNavigationStarting(backend::ViewId view, std::uint64_t navigationId) {
  ViewEventRaiser::Starting(view, navigationId);
}

void core::OnNavigationCompleted(backend::ViewId view, std::uint64_t navigationId,
                                 NavigationEnd end) {
  ViewEventRaiser::Completed(view, navigationId, end);
}

void core::OnViewCloseRequested(backend::ViewId view) { ViewEventRaiser::CloseRequested(view); }

void core::OnFullScreenElementChanged(backend::ViewId view, bool contains) {
  ViewEventRaiser::FullScreen(view, contains);
}

// Both strings are copied on the way into WebMessage, so the backend's originals need to last only
// for this call.
void core::OnWebMessage(backend::ViewId view, const std::wstring& source,
                        const std::wstring& json) {
  ViewEventRaiser::WebMessage(view, source, json);
}

void core::OnRenderProcessExited(backend::ViewId view) {
  ViewEventRaiser::ProcessFailed(view, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
}

void core::OnRenderProcessUnresponsive(backend::ViewId view) {
  ViewEventRaiser::ProcessFailed(view,
                                 COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
}

// Carries no view id: one report becomes a separate ProcessFailed event for each registered view.
void core::OnBrowserProcessExited() {
  ViewEventRaiser::ProcessFailedEverywhere(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
}
