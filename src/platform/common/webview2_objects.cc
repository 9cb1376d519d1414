// The WebView2 objects of the layer (environment, controller, view, settings) over the
// backend's web view, and environment creation with its completion posted to the queue.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/com_ref.h"
#include "platform/common/com.h"
#include "platform/common/core.h"
#include "platform/common/no_destructor.h"
#include "platform/common/observer.h"
#include "platform/common/view_events.h"

namespace platform {
namespace {

// Views whose controller still exists, with their parent window. The backend hears of a
// view only while both are there (a window takes its views along when it is destroyed).
std::map<backend::ViewId, HWND>& LiveViews() {
  // The Controller constructor adds a view and DropView removes it. The map is never destroyed,
  // since a controller may be released as late as static destruction and still has to erase its
  // entry.
  static NoDestructor<std::map<backend::ViewId, HWND>> views;
  return *views.get();
}

// Destroying the parent window leaves the entry in the map, so finding the id isn't enough: the
// window must still have a backend window too. Check this before handing an id to the backend, as
// the objects here can outlive the web view.
bool IsLive(backend::ViewId view) {
  auto found = LiveViews().find(view);
  return found != LiveViews().end() && BackendWindowOf(found->second) != 0;
}

// The layer's reference to a completion handler while its completion waits in the queue.
// Released once Invoke ran; a completion that never ran (the loop ended first) releases it
// when the queue is dropped at exit.
template <class Interface>
class PendingHandler {
 public:
  // The member is written through `this->` because the parameter has the same name. Assigning it
  // takes the layer's own reference, so the caller may release its own as soon as the create call
  // returns.
  PendingHandler(Interface* handler, const char* name) : name(name) { this->handler = handler; }
  ~PendingHandler() {
    // Reports false for "invoked", as this is reached with a handler only when ReleaseAfterInvoke
    // didn't run. An emptied holder says nothing, so a release isn't told twice.
    if (handler) Observer().OnHandlerReleased(name, false, handler.Reset());
  }
  // std::function accepts only copyable callables, so the lambdas that carry this holder need it
  // to be copyable, even though posting moves it.
  PendingHandler(const PendingHandler&) = default;
  PendingHandler& operator=(const PendingHandler&) = default;
  PendingHandler(PendingHandler&&) noexcept = default;
  PendingHandler& operator=(PendingHandler&&) noexcept = default;

  Interface* operator->() const { return handler.Get(); }
  // Call it once, after Invoke: it empties the holder, and operator-> has nothing to give
  // afterwards.
  void ReleaseAfterInvoke() { Observer().OnHandlerReleased(name, true, handler.Reset()); }

 private:
  ComRef<Interface> handler;
  const char* name;
};

using EnvironmentHandler =
    PendingHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>;
using ControllerHandler = PendingHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>;

// Moves the maker's reference of a new object into `ref`.
template <class T, class Made>
void Adopt(ComRef<T>* ref, Made* made) {
  *ref = made;
  // The assignment took a second reference, so this leaves one, held by `ref`: 1 from new, 2 after
  // the assignment, 1 here.
  made->Release();
}

// The getters answer from values kept here and don't ask the backend, so they work the same after
// the view is gone.
class Settings final : public LayerObject<Settings, ICoreWebView2Settings> {
 public:
  explicit Settings(backend::ViewId view)
      : LayerObject("ICoreWebView2Settings", IID_ICoreWebView2Settings), view(view) {}

  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* enabled) override {
    return GiveOut(script, enabled);
  }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL enabled) override {
    return Put("put_IsScriptEnabled", enabled, &script, backend::SetScriptEnabled);
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* enabled) override {
    return GiveOut(dialogs, enabled);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL enabled) override {
    return Put("put_AreDefaultScriptDialogsEnabled", enabled, &dialogs,
               backend::SetDefaultScriptDialogsEnabled);
  }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* enabled) override {
    return GiveOut(messages, enabled);
  }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) override {
    return Put("put_IsWebMessageEnabled", enabled, &messages, backend::SetWebMessageEnabled);
  }

 private:
  friend ComObject;
  ~Settings() = default;

  // Keeps the setting and hands it to the backend's view while that is there.
  HRESULT Put(const char* property, BOOL enabled, BOOL* setting,
              void (*apply)(backend::ViewId, bool)) {
    // The observer gets the value as passed, while the setting is stored as TRUE or FALSE: a 5 is
    // recorded as 5 and read back as TRUE.
    Observer().OnPut(property, enabled);
    *setting = enabled ? TRUE : FALSE;
    // Without a live view the value is still kept and the answer is still S_OK; only the backend
    // call is left out.
    if (IsLive(view)) apply(view, *setting != FALSE);
    return S_OK;
  }

  backend::ViewId view;
  // What the backend's view starts with until the program says otherwise.
  BOOL script = backend::kNewViewSettings.script ? TRUE : FALSE;
  BOOL dialogs = backend::kNewViewSettings.defaultScriptDialogs ? TRUE : FALSE;
  BOOL messages = backend::kNewViewSettings.webMessages ? TRUE : FALSE;
};

class View final : public LayerObject<View, ICoreWebView2> {
 public:
  // Making `events` registers this view under its id, so from here on backend reports for the id
  // find its handlers. It is given `this` before the object is complete, which works because it
  // just stores the pointer.
  explicit View(backend::ViewId view)
      : LayerObject("ICoreWebView2", IID_ICoreWebView2), view(view), events(view, this) {}

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    Observer().OnGet("get_Settings");
    if (out == nullptr) return E_POINTER;
    // Made on the first call and kept, so later calls give the same object and settings changed
    // through it are seen by each holder.
    if (!settings) Adopt(&settings, new Settings(view));
    // This reference is the caller's to release; the view keeps its own in `settings`.
    settings->AddRef();
    *out = settings.Get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    Observer().OnNavigate(uri);
    // The observer was told first, so it must accept a null uri.
    if (uri == nullptr) return E_INVALIDARG;
    // A caller may hold this object after its controller closed or the parent window was
    // destroyed; Navigate, Reload and AddScriptToExecuteOnDocumentCreated then answer E_FAIL.
    if (!IsLive(view)) return E_FAIL;
    backend::Navigate(view, uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    Observer().OnCall("Reload");
    if (!IsLive(view)) return E_FAIL;
    backend::Reload(view);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    // The add_ methods don't ask whether the view is live: handlers may be registered at any time,
    // and the overload of Add is picked by the handler's type.
    return events.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override {
    return events.RemoveProcessFailed(token);
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) override {
    return events.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                          EventRegistrationToken* token) override {
    return events.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                           EventRegistrationToken* token) override {
    return events.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
      EventRegistrationToken* token) override {
    return events.Add(handler, token);
  }
  // The script is in place at once; the handler hears so from the loop, with the id.
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    Observer().OnCall("AddScriptToExecuteOnDocumentCreated");
    if (javaScript == nullptr) return E_INVALIDARG;
    if (!IsLive(view)) return E_FAIL;
    backend::AddDocumentScript(view, javaScript);
    if (handler != nullptr) {
      // Ids count up from "1" within this view, and the number moves on only for calls that pass a
      // handler.
      std::wstring id = std::to_wstring(++scripts);
      ComRef<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> held;
      held = handler;
      // The task holds the handler and the id but nothing of the view, so the answer still comes
      // if the view goes first. The id's text lives in the task: a handler that needs it after
      // Invoke must copy it.
      PostCompletion([held, id]() {
        Observer().OnHandlerInvoke("ScriptCompletedHandler", S_OK, "id", true);
        held->Invoke(S_OK, id.c_str());
      });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return events.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) override {
    Observer().OnGet("get_ContainsFullScreenElement");
    if (contains == nullptr) return E_POINTER;
    *contains = events.ContainsFullScreenElement();
    return S_OK;
  }

 private:
  friend ComObject;
  ~View() = default;

  backend::ViewId view;
  ComRef<ICoreWebView2Settings> settings;
  ViewEvents events;
  int scripts = 0;
};

class Controller final : public LayerObject<Controller, ICoreWebView2Controller2> {
 public:
  Controller(backend::ViewId view, HWND parent)
      : LayerObject("ICoreWebView2Controller", IID_ICoreWebView2Controller), view(view) {
    // Marks the view as live under its parent window. Until this entry exists IsLive is false, and
    // calls through the new objects would not reach the backend.
    LiveViews()[view] = parent;
    Adopt(&coreView, new View(view));
  }

  // One object answers both controller ids, as WebView2's does.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // Only the Controller2 id is answered here. A null `object` and all other ids go to the base,
    // which was constructed with the plain controller id.
    if (object == nullptr || !IsEqualIID(riid, IID_ICoreWebView2Controller2)) {
      return LayerObject::QueryInterface(riid, object);
    }
    AddRef();
    *object = static_cast<ICoreWebView2Controller2*>(this);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override { return GiveOut(bounds, out); }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT rect) override {
    Observer().OnPutBounds(rect);
    // The setters refuse a closed controller before they store anything, while get_Bounds,
    // get_IsVisible and get_DefaultBackgroundColor go on giving the last values.
    if (closed) return kClosed;
    bounds = rect;
    backend::Rect placed;
    placed.left = static_cast<int>(rect.left);
    placed.top = static_cast<int>(rect.top);
    placed.right = static_cast<int>(rect.right);
    placed.bottom = static_cast<int>(rect.bottom);
    // With the parent window gone but the controller not closed, the bounds are kept and the
    // answer is S_OK, but nothing is sent to the backend. Visibility, focus and background colour
    // follow the same rule.
    if (IsLive(view)) backend::SetViewBounds(view, placed);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    Observer().OnGet("get_CoreWebView2");
    if (out == nullptr) return E_POINTER;
    if (closed) return kClosed;
    // The caller's own reference. The view object can thus outlive this controller, which is why
    // its methods test IsLive.
    coreView->AddRef();
    *out = coreView.Get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* out) override { return GiveOut(visible, out); }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override {
    Observer().OnPut("put_IsVisible", isVisible);
    if (closed) return kClosed;
    visible = isVisible ? TRUE : FALSE;
    if (IsLive(view)) backend::SetWebViewVisible(view, visible != FALSE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    // The reason goes to the observer only; the backend is told just which view to focus.
    Observer().OnMoveFocus(reason);
    if (closed) return kClosed;
    if (IsLive(view)) backend::FocusWebView(view);
    return S_OK;
  }
  // The backend's popups (lists, input methods) follow their window by themselves.
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    Observer().OnCall("NotifyParentWindowPositionChanged");
    return closed ? kClosed : S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* out) override {
    return GiveOut(background, out);
  }
  // Only opaque or fully transparent colours, as WebView2 takes them.
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override {
    // Written as alpha, red, green, blue: opaque white gives "put_DefaultBackgroundColor
    // 255,255,255,255". A refused colour is recorded too.
    Observer().OnCall(("put_DefaultBackgroundColor " + std::to_string(colour.A) + "," +
                       std::to_string(colour.R) + "," + std::to_string(colour.G) + "," +
                       std::to_string(colour.B))
                          .c_str());
    if (closed) return kClosed;
    // Comes before the colour is stored, so after an alpha of 128 the getter still gives the
    // previous colour.
    if (colour.A != 0 && colour.A != 255) return E_INVALIDARG;
    background = colour;
    backend::Colour given;
    given.alpha = colour.A;
    given.red = colour.R;
    given.green = colour.G;
    given.blue = colour.B;
    if (IsLive(view)) backend::SetViewBackground(view, given);
    return S_OK;
  }
  // The web view goes at once; the objects stay until their last reference.
  HRESULT STDMETHODCALLTYPE Close() override {
    Observer().OnCall("Close");
    if (closed) return S_OK;
    // Set before the view is dropped, so that neither a second Close nor the destructor destroys
    // the same web view again.
    closed = true;
    DropView();
    return S_OK;
  }

 private:
  friend ComObject;
  // What a closed controller answers, as WebView2 does.
  static constexpr HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

  // The web view goes with its controller; the view object may outlive both.
  ~Controller() {
    // Covers a controller released without Close; after Close the view is already gone.
    if (!closed) DropView();
  }

  void DropView() {
    // The entry goes first, so that IsLive is already false for anything that runs while the
    // backend takes the view down.
    LiveViews().erase(view);
    backend::DestroyWebView(view);
  }

  backend::ViewId view;
  // The bounds, visibility and background are what the getters answer until a setter is called;
  // the constructor doesn't send them to the backend.
  RECT bounds{};
  BOOL visible = TRUE;
  COREWEBVIEW2_COLOR background = {255, 255, 255, 255};
  bool closed = false;
  ComRef<ICoreWebView2> coreView;
};

// Runs from the message loop, by which time the parent window may have been destroyed. The window
// is therefore looked up now: a missing one and a web view that couldn't be made both end as view
// 0, and the handler gets E_FAIL and no controller.
void InvokeController(ControllerHandler& handler, HWND parent) {
  backend::WindowId window = BackendWindowOf(parent);
  backend::ViewId view = window != 0 ? backend::CreateWebView(window) : 0;
  if (view == 0) {
    Observer().OnHandlerInvoke("ControllerCompletedHandler", E_FAIL, "controller", false);
    handler->Invoke(E_FAIL, nullptr);
  } else {
    Controller* controller = new Controller(view, parent);
    Observer().OnHandlerInvoke("ControllerCompletedHandler", S_OK, "controller", true);
    handler->Invoke(S_OK, controller);
    // Gives up the maker's reference. Unless the handler took one of its own, the controller is
    // destroyed here and its web view goes with it.
    controller->Release();
  }
  // Needed on both paths: without it the holder's destructor would report a handler that did run
  // as never invoked.
  handler.ReleaseAfterInvoke();
}

class Environment final : public LayerObject<Environment, ICoreWebView2Environment> {
 public:
  Environment() : LayerObject("ICoreWebView2Environment", IID_ICoreWebView2Environment) {}

  // Returns at once; the controller is made and handed over from DispatchMessageW.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    Observer().OnCreateController(parentWindow != nullptr);
    if (handler == nullptr) return E_POINTER;
    ControllerHandler pending(handler, "ControllerCompletedHandler");
    // The lambda is mutable because InvokeController empties the holder it is given. The window is
    // passed on as a bare handle and isn't checked until then, so a bad parent shows up in the
    // handler and not in this call's result.
    PostCompletion([pending = std::move(pending), parentWindow]() mutable {
      InvokeController(pending, parentWindow);
    });
    return S_OK;
  }

 private:
  friend ComObject;
  ~Environment() = default;
};

// Mirrors InvokeController: the handler is invoked exactly once, with either the backend's code
// and null or S_OK and a new environment, and is then released.
void InvokeEnvironment(EnvironmentHandler& handler) {
  HRESULT code = static_cast<HRESULT>(backend::CreateBrowserEnvironment());
  if (code != S_OK) {
    Observer().OnHandlerInvoke("EnvironmentCompletedHandler", code, "environment", false);
    handler->Invoke(code, nullptr);
  } else {
    Environment* environment = new Environment;
    Observer().OnHandlerInvoke("EnvironmentCompletedHandler", S_OK, "environment", true);
    handler->Invoke(S_OK, environment);
    // The environment lives on only if the handler took a reference during Invoke.
    environment->Release();
  }
  handler.ReleaseAfterInvoke();
}

}  // namespace
}  // namespace platform

HRESULT GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* versionInfo) {
  if (versionInfo == nullptr) return E_POINTER;
  *versionInfo = nullptr;
  std::wstring version = backend::EngineVersion();
  platform::Observer().OnCall(version.empty()
                                  ? "GetAvailableCoreWebView2BrowserVersionString -> none"
                                  : "GetAvailableCoreWebView2BrowserVersionString");
  // An empty version is how the backend says it has no engine. `*versionInfo` is already null by
  // then, so the caller has nothing to free.
  if (version.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // Counts the terminator, which the copy below takes along from c_str().
  std::size_t bytes = (version.size() + 1) * sizeof(wchar_t);
  *versionInfo = static_cast<LPWSTR>(std::malloc(bytes));
  if (*versionInfo == nullptr) return static_cast<HRESULT>(0x8007000E);  // E_OUTOFMEMORY
  std::memcpy(*versionInfo, version.c_str(), bytes);
  return S_OK;
}

// Folders and options are the platform's own choice on Linux: the profile lives in the
// user's XDG folders whatever is passed.
HRESULT CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  // Only whether each argument was given is recorded, and before the null check, so a refused call
  // is seen as well.
  platform::Observer().OnCreateEnvironment(browserExecutableFolder != nullptr,
                                           userDataFolder != nullptr, environmentOptions != nullptr,
                                           environmentCreatedHandler != nullptr);
  // Without a handler there would be nobody to give the environment to, so nothing is queued.
  if (environmentCreatedHandler == nullptr) return E_POINTER;
  platform::EnvironmentHandler pending(environmentCreatedHandler, "EnvironmentCompletedHandler");
  // The backend's environment is made when the loop runs this task. S_OK from here means only that
  // the request is queued; a failure to make it reaches the handler as its code.
  platform::PostCompletion(
      [pending = std::move(pending)]() mutable { platform::InvokeEnvironment(pending); });
  return S_OK;
}
