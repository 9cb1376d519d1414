// The stand-in's WebView2 objects, every method of the SDK's ICoreWebView2Environment,
// ICoreWebView2Controller(2), ICoreWebView2 and ICoreWebView2Settings: those the client uses
// act on the browser's window and are recorded, events keep recorded registrations (and
// navigations, window.close() and full screen raise theirs as the runtime does), and
// everything else answers E_NOTIMPL (recorded too).
#include <cstring>
#include <cwchar>
#include <map>
#include <utility>

#include "platform/com_object.h"
#include "standin.h"

// A method the client does not use.
#define STANDIN_NOT_USED(Name, Params)             \
  HRESULT STDMETHODCALLTYPE Name Params override { \
    Record(#Name " -> E_NOTIMPL");                 \
    return E_NOTIMPL;                              \
  }

// An event: its handlers are kept (and raised where the stand-in raises it).
#define STANDIN_EVENT(Name, Handler)                                                               \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override { \
    return events.Of(#Name).Add(handler, token);                                                   \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {                 \
    return events.Of(#Name).Remove(token);                                                         \
  }

// A setting that the stand-in keeps and records.
#define STANDIN_SETTING(Name, Initial)                         \
 public:                                                       \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { \
    if (value == nullptr) return E_POINTER;                    \
    *value = Name;                                             \
    return S_OK;                                               \
  }                                                            \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {  \
    Record("put_" #Name " " + std::to_string(value));          \
    Name = value;                                              \
    return S_OK;                                               \
  }                                                            \
                                                               \
 private:                                                      \
  BOOL Name = Initial;

namespace standin {
namespace {

// What a closed controller answers.
const HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// Every event of an object, by name.
class Events {
 public:
  // Makes the entry on first use, so raising an event nobody registered for finds an empty list.
  // The name is the only link between add_, remove_ and Raise: a name spelled differently in Raise
  // would reach no handler and give no error. References stay valid as other events are added,
  // since a map does not move its elements.
  EventHandlers& Of(const char* name) {
    auto found = byName.find(name);
    if (found == byName.end()) found = byName.emplace(name, EventHandlers(name)).first;
    return found->second;
  }

 private:
  std::map<std::string, EventHandlers> byName;
};

// For an object fresh from `new`, which already carries one reference: the assignment makes it two
// and the Release brings it back to one, held by `ref`. Without the Release the object would never
// be freed.
template <class Made, class Interface>
void Adopt(ComRef<Interface>* ref, Made* made) {
  *ref = made;
  made->Release();
}

// Each setting is stored and given back, but only IsWebMessageEnabled changes what the view does:
// PostWebMessage asks for it before raising its event.
class Settings final : public ComObject<Settings, ICoreWebView2Settings> {
 public:
  Settings() : ComObject(IID_ICoreWebView2Settings) {}

  // The runtime's defaults.
  STANDIN_SETTING(IsScriptEnabled, TRUE)
  STANDIN_SETTING(IsWebMessageEnabled, TRUE)
  STANDIN_SETTING(AreDefaultScriptDialogsEnabled, TRUE)
  STANDIN_SETTING(IsStatusBarEnabled, TRUE)
  STANDIN_SETTING(AreDevToolsEnabled, TRUE)
  STANDIN_SETTING(AreDefaultContextMenusEnabled, TRUE)
  STANDIN_SETTING(AreHostObjectsAllowed, TRUE)
  STANDIN_SETTING(IsZoomControlEnabled, TRUE)
  STANDIN_SETTING(IsBuiltInErrorPageEnabled, TRUE)

 private:
  // The destructor is private, so the object can't be put on the stack or deleted by its users;
  // the base, as a friend, can still destroy it.
  friend ComObject;
  ~Settings() = default;
};

class ProcessFailedArgs final
    : public ComObject<ProcessFailedArgs, ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
      : ComObject(IID_ICoreWebView2ProcessFailedEventArgs), kind(kind) {}

  HRESULT STDMETHODCALLTYPE
  get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override {
    if (value == nullptr) return E_POINTER;
    *value = kind;
    return S_OK;
  }

 private:
  friend ComObject;
  ~ProcessFailedArgs() = default;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
};

// A copy of `text` for the caller to free with CoTaskMemFree.
HRESULT GiveText(const std::wstring& text, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  // One character more than the text, for the closing zero: "ab" takes 3 characters, 6 bytes with
  // Windows' two-byte wchar_t. c_str() supplies that zero for the copy.
  std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*value == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*value, text.c_str(), bytes);
  return S_OK;
}

// A string the page posted: its JSON is the string quoted (the stand-in's strings need no
// escapes), and it is a string, so TryGetWebMessageAsString gives it.
class WebMessageArgs final
    : public ComObject<WebMessageArgs, ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageArgs(std::wstring source, std::wstring text)
      : ComObject(IID_ICoreWebView2WebMessageReceivedEventArgs),
        source(std::move(source)),
        text(std::move(text)) {}

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override { return GiveText(source, value); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
    return GiveText(L"\"" + text + L"\"", value);
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
    return GiveText(text, value);
  }

 private:
  friend ComObject;
  ~WebMessageArgs() = default;
  std::wstring source;
  std::wstring text;
};

// One object goes to all the handlers of a navigation in turn, so they share `cancel` and the last
// put_Cancel decides. StartNavigation reads it through Cancelled() after the last handler has
// returned.
class NavigationStartingArgs final
    : public ComObject<NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(UINT64 id, std::wstring uri)
      : ComObject(IID_ICoreWebView2NavigationStartingEventArgs), id(id), uri(std::move(uri)) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override { return GiveText(uri, value); }
  // Navigations asked for through the API count as the user's.
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override { return Give(TRUE, value); }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override { return Give(FALSE, value); }
  STANDIN_NOT_USED(get_RequestHeaders, (ICoreWebView2HttpRequestHeaders**))
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override { return Give(cancel, value); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    Record("NavigationStarting put_Cancel " + std::to_string(value));
    cancel = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    if (value == nullptr) return E_POINTER;
    *value = id;
    return S_OK;
  }

  bool Cancelled() const { return cancel != FALSE; }

 private:
  friend ComObject;
  ~NavigationStartingArgs() = default;

  // The BOOL getters above share this null check.
  static HRESULT Give(BOOL given, BOOL* value) {
    if (value == nullptr) return E_POINTER;
    *value = given;
    return S_OK;
  }

  UINT64 id;
  std::wstring uri;
  BOOL cancel = FALSE;
};

class NavigationCompletedArgs final
    : public ComObject<NavigationCompletedArgs, ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(UINT64 id, COREWEBVIEW2_WEB_ERROR_STATUS status)
      : ComObject(IID_ICoreWebView2NavigationCompletedEventArgs), id(id), status(status) {}

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    // Success is derived from the status and not stored, so the two answers can't contradict each
    // other: UNKNOWN gives TRUE, OPERATION_CANCELED gives FALSE.
    if (value == nullptr) return E_POINTER;
    *value = status == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) override {
    if (value == nullptr) return E_POINTER;
    *value = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    if (value == nullptr) return E_POINTER;
    *value = id;
    return S_OK;
  }

 private:
  friend ComObject;
  ~NavigationCompletedArgs() = default;
  UINT64 id;
  COREWEBVIEW2_WEB_ERROR_STATUS status;  // UNKNOWN for a navigation that succeeded
};

// The page and its navigations. Navigate posts StartNavigation, which posts CompleteNavigation if
// nothing stops it; each posted task holds a reference, so the view outlives the client's release
// of it. The window belongs to the controller, and the view may remain after that window is
// destroyed.
class View final : public ComObject<View, ICoreWebView2> {
 public:
  explicit View(HWND window) : ComObject(IID_ICoreWebView2), window(window) {}

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    Record("get_Settings");
    if (settings == nullptr) return E_POINTER;
    // Made on the first request and kept, so each caller gets the same object and PostWebMessage
    // sees what the client set on it. The AddRef below is the caller's reference.
    if (!this->settings) Adopt(&this->settings, new Settings());
    this->settings->AddRef();
    *settings = this->settings.Get();
    return S_OK;
  }
  // The navigation starts later, from the loop, as the runtime's does.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    Record("Navigate " + Text(uri));
    if (uri == nullptr) return E_INVALIDARG;
    // As the runtime's: a script runs in documents only once its addition completed.
    if (scriptsInPlace < scripts.size()) {
      // Only recorded, the navigation goes on. Two scripts added and a Navigate in the same turn
      // of the loop give 2 - 0 = 2 here, since additions complete in later turns.
      Record("navigated with " + std::to_string(scripts.size() - scriptsInPlace) +
             " document scripts not in place");
    }
    // Numbered at the call, from 1, so a navigation that is later cancelled or never answered has
    // used up its number too.
    UINT64 id = ++navigations;
    // Copied because the task runs after this call has returned, when the caller's string may be
    // gone.
    std::wstring target = uri;
    ComRef<View> self;
    self = this;
    Post([self, id, target] { self->StartNavigation(id, target); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    Record("Reload");
    // Only the count painted in the window changes: a reload raises no navigation events and does
    // not ask beforeunload. The next navigation that goes through sets the count back to 0.
    SetBrowserWindowPage(window, address, ++reloads);
    return S_OK;
  }
  STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)

  void RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    ComRef<ICoreWebView2ProcessFailedEventArgs> args;
    Adopt(&args, new ProcessFailedArgs(kind));
    Raise<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", " kind=" + std::to_string(kind),
                                                  args.Get());
  }

  // What the page does when the test asks it to.
  void Answer(PageRequest request) {
    // The request arrives as a number cast from a window message; a value with no case here does
    // nothing.
    switch (request) {
      case kPageCallsWindowClose:
        // The null is cast because Raise deduces its Args type from this argument, which it can't
        // do from a bare nullptr.
        Raise<ICoreWebView2WindowCloseRequestedEventHandler>("WindowCloseRequested", "",
                                                             static_cast<IUnknown*>(nullptr));
        break;
      case kPageEntersFullScreen:
      case kPageLeavesFullScreen: {
        BOOL contains = request == kPageEntersFullScreen ? TRUE : FALSE;
        // The event tells of a change, so entering full screen twice raises it once.
        if (fullScreen == contains) break;
        // Set before the event is raised: the handlers get null arguments and have to ask
        // get_ContainsFullScreenElement, which must already give the new state.
        fullScreen = contains;
        Raise<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
            "ContainsFullScreenElementChanged", " " + std::to_string(contains),
            static_cast<IUnknown*>(nullptr));
        break;
      }
      case kPagePostsColour:
        PostWebMessage(kPageColourReport);
        break;
      case kPagePostsNoColour:
        PostWebMessage(kNoPageColourReport);
        break;
    }
  }

  // Raised only while the settings allow web messages, as the runtime does; then the
  // parent window's background is recorded as the handlers left it.
  void PostWebMessage(const std::wstring& text) {
    // Stays TRUE when the client never asked for the settings object, which matches the default in
    // Settings.
    BOOL enabled = TRUE;
    if (settings) settings->get_IsWebMessageEnabled(&enabled);
    if (!enabled) {
      Record("web message not sent: web messages are off");
      return;
    }
    ComRef<ICoreWebView2WebMessageReceivedEventArgs> args;
    Adopt(&args, new WebMessageArgs(address, text));
    Raise<ICoreWebView2WebMessageReceivedEventHandler>("WebMessageReceived", "", args.Get());
    // Raise calls the handlers directly, so a background they set during the event is already in
    // place here.
    RecordParentBackground();
  }

  void RecordParentBackground() {
    // The window class holds either a brush handle or a system colour's index plus one, so the
    // small values are sorted out first; they are not handles that GetObjectW could describe.
    // COLOR_WINDOW is 5: a class with COLOR_WINDOW + 1 holds 6 and is recorded as 5.
    auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(GetParent(window), GCLP_HBRBACKGROUND));
    LOGBRUSH described = {};
    if (reinterpret_cast<UINT_PTR>(brush) <= COLOR_MENUBAR + 1) {
      Record("window background system colour " +
             std::to_string(reinterpret_cast<UINT_PTR>(brush) - 1));
    } else if (GetObjectW(brush, sizeof described, &described) == sizeof described &&
               described.lbStyle == BS_SOLID) {
      // Written as red, green, blue in decimal: RGB(16, 32, 48) gives "16,32,48".
      Record("window background " + std::to_string(GetRValue(described.lbColor)) + "," +
             std::to_string(GetGValue(described.lbColor)) + "," +
             std::to_string(GetBValue(described.lbColor)));
    } else {
      Record("window background not a solid brush");
    }
  }

  STANDIN_NOT_USED(get_Source, (LPWSTR*))
  STANDIN_NOT_USED(NavigateToString, (LPCWSTR))
  STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STANDIN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
  STANDIN_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler)
  STANDIN_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  STANDIN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STANDIN_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STANDIN_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STANDIN_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  STANDIN_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
  // Kept for the documents to come; the handler hears the script's id from the loop.
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    // The length stands for the script, whose text would swamp the record; the null check keeps
    // wcslen away from a null pointer.
    Record("AddScriptToExecuteOnDocumentCreated " +
           std::to_string(javaScript != nullptr ? std::wcslen(javaScript) : 0) + " characters" +
           (handler != nullptr ? " handler" : " no handler"));
    if (javaScript == nullptr) return E_INVALIDARG;
    // The script counts as added from here but as in place only once the task below has run;
    // Navigate records the difference between the two.
    scripts.push_back(javaScript);
    ComRef<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> held;
    held = handler;
    // The id is the script's position, "1" for the first. It is fixed now, because more scripts
    // may be added before the task runs, and it stays unique as scripts are never removed.
    std::wstring id = std::to_wstring(scripts.size());
    ComRef<View> self;
    self = this;
    Post([self, held, id] {
      // Counted even without a handler, and before the handler is called: a client that navigates
      // from inside its handler finds this script in place.
      ++self->scriptsInPlace;
      if (!held) return;
      Record("invoke AddScriptToExecuteOnDocumentCreatedCompletedHandler " + HresultText(S_OK) +
             " id=" + Text(id.c_str()));
      held->Invoke(S_OK, id.c_str());
    });
    return S_OK;
  }
  STANDIN_NOT_USED(RemoveScriptToExecuteOnDocumentCreated, (LPCWSTR))
  STANDIN_NOT_USED(ExecuteScript, (LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*))
  STANDIN_NOT_USED(CapturePreview, (COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                    ICoreWebView2CapturePreviewCompletedHandler*))
  STANDIN_NOT_USED(PostWebMessageAsJson, (LPCWSTR))
  STANDIN_NOT_USED(PostWebMessageAsString, (LPCWSTR))
  STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  STANDIN_NOT_USED(CallDevToolsProtocolMethod,
                   (LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*))
  STANDIN_NOT_USED(get_BrowserProcessId, (UINT32*))
  STANDIN_NOT_USED(get_CanGoBack, (BOOL*))
  STANDIN_NOT_USED(get_CanGoForward, (BOOL*))
  STANDIN_NOT_USED(GoBack, ())
  STANDIN_NOT_USED(GoForward, ())
  STANDIN_NOT_USED(GetDevToolsProtocolEventReceiver,
                   (LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**))
  STANDIN_NOT_USED(Stop, ())
  STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  STANDIN_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
  STANDIN_NOT_USED(get_DocumentTitle, (LPWSTR*))
  STANDIN_NOT_USED(AddHostObjectToScript, (LPCWSTR, VARIANT*))
  STANDIN_NOT_USED(RemoveHostObjectFromScript, (LPCWSTR))
  STANDIN_NOT_USED(OpenDevToolsWindow, ())
  STANDIN_EVENT(ContainsFullScreenElementChanged,
                ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) override {
    Record("get_ContainsFullScreenElement -> " + std::to_string(fullScreen));
    if (contains == nullptr) return E_POINTER;
    *contains = fullScreen;
    return S_OK;
  }
  STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
  STANDIN_NOT_USED(AddWebResourceRequestedFilter,
                   (const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT))
  STANDIN_NOT_USED(RemoveWebResourceRequestedFilter,
                   (const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT))
  STANDIN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)

 private:
  friend ComObject;
  ~View() = default;

  // Invokes the handlers of `event` registered now, from the message loop; the view stays
  // alive through them even if they release it.
  template <class Handler, class Args>
  void Raise(const char* event, const std::string& detail, Args* args) {
    // The loop below walks this list instead of the registrations, which a handler may change by
    // adding or removing one while it runs.
    auto handlers = events.Of(event).Snapshot<Handler>();
    Record(std::string("raise ") + event + detail + " handlers=" + std::to_string(handlers.size()));
    ComRef<ICoreWebView2> self;
    self = this;
    for (auto& handler : handlers) handler->Invoke(this, args);
  }

  // A page on show is asked first (its beforeunload); once it lets go, NavigationStarting,
  // and NavigationCompleted from the loop after that.
  void StartNavigation(UINT64 id, const std::wstring& target) {
    // The navigation ends here with neither a starting nor a completed event, so a client waiting
    // for one keeps waiting. The first navigation gets through because no page is shown yet.
    if (pageShown && ChosenBeforeUnload() == BeforeUnload::NoAnswer) {
      Record("beforeunload does not answer navigation " + std::to_string(id));
      return;
    }
    // pageShown must be tested first: TakeStay uses up the single stay of the process, and the
    // first navigation, which has no page to leave, would otherwise spend it.
    if (pageShown && TakeStay()) {
      Record("beforeunload: the player stays");
      // Completed as cancelled without a NavigationStarting before it, so handlers can meet an id
      // here for the first time.
      CompleteNavigation(id, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
      return;
    }
    // Held as the concrete class because Cancelled() is not part of the interface. This reference
    // also keeps the arguments alive after the handlers are done with them.
    ComRef<NavigationStartingArgs> args;
    Adopt(&args, new NavigationStartingArgs(id, target));
    Raise<ICoreWebView2NavigationStartingEventHandler>(
        "NavigationStarting", " id=" + std::to_string(id) + " " + Text(target.c_str()), args.Get());
    if (args->Cancelled()) {
      // The address and the reload count are left alone, so the old page stays on show; the
      // completion is raised in this same turn of the loop.
      CompleteNavigation(id, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
      return;
    }
    // Set only once the navigation can no longer be stopped. Web messages give this address as
    // their source.
    address = target;
    reloads = 0;
    // A NavigationStarting handler may have closed the controller; the window is then no longer
    // known and this call does nothing.
    SetBrowserWindowPage(window, address, reloads);
    ComRef<View> self;
    self = this;
    Post([self, id] { self->CompleteNavigation(id, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN); });
  }

  void CompleteNavigation(UINT64 id, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    bool success = status == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    // Never set back: after the first success each later navigation asks the page first, and a
    // cancelled one leaves the page on show. The first success is recorded with "id=1 success=1".
    if (success) pageShown = true;
    ComRef<NavigationCompletedArgs> args;
    Adopt(&args, new NavigationCompletedArgs(id, status));
    Raise<ICoreWebView2NavigationCompletedEventHandler>("NavigationCompleted",
                                                        " id=" + std::to_string(id) +
                                                            " success=" + std::to_string(success) +
                                                            " status=" + std::to_string(status),
                                                        args.Get());
  }

  // Not owned: the controller destroys it, and the view may hold the handle for longer.
  HWND window;
  std::wstring address;
  int reloads = 0;
  UINT64 navigations = 0;
  bool pageShown = false;  // a navigation completed: leaving asks the page first
  BOOL fullScreen = FALSE;
  std::vector<std::wstring> scripts;
  std::size_t scriptsInPlace = 0;  // the additions that completed
  ComRef<ICoreWebView2Settings> settings;
  Events events;
};

// Owns the browser window and hands out the view. After Close the methods that act on the window
// or give out the view answer kClosed, while the simple getters still return the values last kept.
// Calls are recorded before that check, so the record shows late calls too.
class Controller final : public ComObject<Controller, ICoreWebView2Controller2> {
 public:
  Controller(HWND parent, HWND window)
      : ComObject(IID_ICoreWebView2Controller), parent(parent), window(window) {
    Adopt(&view, new View(window));
    // The callback holds the view, not the controller, so it does not keep the controller alive.
    // It is stored with the window's page and dropped when the window is destroyed, which gives
    // this reference back.
    ComRef<View> page;
    // The cast is sound because the line above put a View there; `view` is declared as the
    // interface since that is what clients receive.
    page = static_cast<View*>(view.Get());
    WhenPageAsks(window, [page](PageRequest request) { page->Answer(request); });
    // The window was created hidden and with no size. Showing it agrees with `visible` starting as
    // TRUE; it covers nothing until put_Bounds.
    ShowWindow(window, SW_SHOW);
  }

  // The browser process or the page's process fails after the test's time.
  void FailLater(const ProcessFailure& failure) {
    ComRef<View> failing;
    failing = static_cast<View*>(view.Get());
    // A hang is reported repeatedly and so takes its own path; an exit is raised once for this
    // controller.
    if (failure.hang) {
      ReportHang(window, failing, failure.afterMs, failure.times);
      return;
    }
    COREWEBVIEW2_PROCESS_FAILED_KIND kind =
        failure.browser ? COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
                        : COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
    // The timer belongs to the window: if the controller is closed before it fires, the task is
    // dropped with the window's page and no failure is raised.
    FailAfter(window, failure.afterMs, [failing, kind] { failing->RaiseProcessFailed(kind); });
  }

  // As the runtime does while a page hangs: reported again every afterMs, `reports` times.
  static void ReportHang(HWND window, const ComRef<View>& page, DWORD afterMs, int reports) {
    // Each report sets the timer for the next with one fewer to go: afterMs 500 and 3 reports give
    // roughly 500, 1000 and 1500 ms. A count of zero or less ends the chain.
    if (reports <= 0) return;
    FailAfter(window, afterMs, [window, page, afterMs, reports] {
      page->RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
      // If a handler closed the controller during the report, FailAfter no longer knows the window
      // and the chain stops here. The method is static so that the chain holds the view and not
      // the controller.
      ReportHang(window, page, afterMs, reports - 1);
    });
  }

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) override {
    if (isVisible == nullptr) return E_POINTER;
    *isVisible = visible;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override {
    Record("put_IsVisible " + std::to_string(isVisible));
    if (closed) return kClosed;
    // Any nonzero value becomes TRUE, so get_IsVisible answers with TRUE or FALSE only.
    visible = isVisible ? TRUE : FALSE;
    ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    if (bounds == nullptr) return E_POINTER;
    *bounds = this->bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    Record("put_Bounds " + RectText(bounds));
    if (closed) return kClosed;
    this->bounds = bounds;
    // The rectangle holds edges but SetWindowPos takes a size: left 10, top 20, right 110, bottom
    // 70 place a window of 100 by 50 at 10,20. With SWP_NOZORDER the null second argument is
    // ignored, and SWP_NOACTIVATE keeps a resize from activating the window.
    SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                 bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    Record("MoveFocus " + std::to_string(reason));
    if (closed) return kClosed;
    // The window records the focus it gets, so a successful move shows as a second line in the
    // record. The reason has no other effect than its number in the line above.
    SetFocus(window);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    RECT placed;
    GetWindowRect(parent, &placed);
    Record("NotifyParentWindowPositionChanged window at " + RectText(placed));
    return closed ? kClosed : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    Record("Close");
    // A second Close succeeds, unlike the other calls on a closed controller, and must not destroy
    // the window again.
    if (closed) return S_OK;
    // Set before the window goes, because DestroyWindow sends messages before it returns and a
    // call made from one of them must already find the controller closed.
    closed = true;
    // Destroying the window also erases its page entry, and with it the pending failure timers and
    // the callback that holds the view.
    DestroyWindow(window);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) override {
    Record("get_CoreWebView2");
    if (coreWebView2 == nullptr) return E_POINTER;
    // Refused after Close, but a view taken earlier stays valid for as long as its holder keeps
    // the reference.
    if (closed) return kClosed;
    view->AddRef();
    *coreWebView2 = view.Get();
    return S_OK;
  }

  STANDIN_NOT_USED(get_ZoomFactor, (double*))
  STANDIN_NOT_USED(put_ZoomFactor, (double))
  STANDIN_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler)
  STANDIN_NOT_USED(SetBoundsAndZoomFactor, (RECT, double))
  STANDIN_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler)
  STANDIN_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler)
  STANDIN_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler)
  STANDIN_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler)
  STANDIN_NOT_USED(get_ParentWindow, (HWND*))
  STANDIN_NOT_USED(put_ParentWindow, (HWND))

  // ICoreWebView2Controller2, which the same object answers.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // The base was given only the id of ICoreWebView2Controller, so the newer interface is matched
    // here; other ids and a null `object` are left to the base.
    if (object == nullptr || !IsEqualIID(riid, IID_ICoreWebView2Controller2)) {
      return ComObject::QueryInterface(riid, object);
    }
    AddRef();
    *object = static_cast<ICoreWebView2Controller2*>(this);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = background;
    return S_OK;
  }
  // Opaque or transparent only: other alpha values fail, as the SDK says.
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
    Record("put_DefaultBackgroundColor " + std::to_string(value.A) + "," + std::to_string(value.R) +
           "," + std::to_string(value.G) + "," + std::to_string(value.B));
    if (closed) return kClosed;
    // Alpha 128, for example, is refused and the earlier colour stays.
    if (value.A != 0 && value.A != 255) return E_INVALIDARG;
    background = value;
    return S_OK;
  }

 private:
  friend ComObject;
  // Released without Close, the browser goes all the same.
  ~Controller() {
    Record("controller released" + std::string(closed ? "" : " without Close"));
    if (!closed) DestroyWindow(window);
  }

  HWND parent;
  HWND window;
  RECT bounds = {};
  BOOL visible = TRUE;
  // The fields are in the order alpha, red, green, blue.
  COREWEBVIEW2_COLOR background = {255, 255, 255, 255};  // white, the runtime's default
  bool closed = false;
  ComRef<ICoreWebView2> view;
  Events events;
};

// Runs from the loop after CreateCoreWebView2Controller has returned, so each outcome, a bad
// parent included, reaches the client through the handler.
void InvokeController(ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler,
                      HWND parent) {
  // The parent is checked now and not at the call, since it may have been destroyed while the task
  // waited. A window that can't be created ends in the same failure as the chosen mode.
  HWND window = ChosenRuntime() == Runtime::ControllerFails || !IsWindow(parent)
                    ? nullptr
                    : CreateBrowserWindow(parent);
  if (window == nullptr) {
    Record("invoke ControllerCompletedHandler " + HresultText(E_FAIL) + " no controller");
    handler->Invoke(E_FAIL, nullptr);
    return;
  }
  ComRef<Controller> controller;
  Adopt(&controller, new Controller(parent, window));
  ProcessFailure failure = ChosenProcessFailure();
  // TakeProcessFailure spends one failure for each controller it grants. With times 1 the first
  // controller fails and one created to replace it does not. The wait starts before the client
  // receives the controller, but the failure itself comes from the loop, after this handler call.
  if (failure.times != 0 && TakeProcessFailure()) controller->FailLater(failure);
  Record("invoke ControllerCompletedHandler " + HresultText(S_OK) + " controller");
  handler->Invoke(S_OK, controller.Get());
}

// Makes controllers and keeps nothing about them: the posted task holds the handler and the parent
// window, so the environment may be released before the controller is ready.
class Environment final : public ComObject<Environment, ICoreWebView2Environment> {
 public:
  Environment() : ComObject(IID_ICoreWebView2Environment) {}

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    // Stays empty when GetClassNameW fails, as for an invalid window, so the line below always has
    // text to record.
    wchar_t className[64] = L"";
    GetClassNameW(parentWindow, className, 64);
    Record("CreateCoreWebView2Controller parent=" + Text(className));
    if (handler == nullptr) return E_POINTER;
    ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> held;
    held = handler;
    Post([held, parentWindow] { InvokeController(held, parentWindow); });
    return S_OK;
  }

  STANDIN_NOT_USED(CreateWebResourceResponse,
                   (IStream*, int, LPCWSTR, LPCWSTR, ICoreWebView2WebResourceResponse**))
  STANDIN_NOT_USED(get_BrowserVersionString, (LPWSTR*))
  STANDIN_EVENT(NewBrowserVersionAvailable, ICoreWebView2NewBrowserVersionAvailableEventHandler)

 private:
  friend ComObject;
  ~Environment() = default;
  Events events;
};

}  // namespace

// The caller receives the creation reference and must release it.
ICoreWebView2Environment* NewEnvironment() { return new Environment(); }

}  // namespace standin
