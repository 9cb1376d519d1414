// The WebView2 objects of the layer (environment, controller, view, settings) over the
// backend's web view, and environment creation with its completion posted to the queue.
#include <map>
#include <string>

#include "platform/common/call_log.h"
#include "platform/common/com.h"
#include "platform/common/core.h"

// Our own interface ids: the layer's objects answer these in QueryInterface.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ICoreWebView2Environment = {0x51756c01, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
const IID IID_ICoreWebView2Controller = {0x51756c01, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};
const IID IID_ICoreWebView2 = {0x51756c01, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 3}};
const IID IID_ICoreWebView2Settings = {0x51756c01, 0x0004, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 4}};
const IID IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler = {
    0x51756c01, 0x0005, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 5}};
const IID IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler = {
    0x51756c01, 0x0006, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 6}};

namespace platform {
namespace {

// Views whose controller still exists, with their parent window. The backend hears of a
// view only while both are there (a window takes its views along when it is destroyed).
std::map<backend::ViewId, HWND>& LiveViews() {
  static auto* views = new std::map<backend::ViewId, HWND>;  // outlives every static destructor
  return *views;
}

bool IsLive(backend::ViewId view) {
  auto found = LiveViews().find(view);
  return found != LiveViews().end() && BackendWindowOf(found->second) != 0;
}

template <class Interface>
HRESULT Answer(Interface* self, REFIID ownId, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, ownId)) {
    self->AddRef();
    *object = self;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

std::string BoolText(BOOL value) { return value ? "TRUE" : "FALSE"; }

// The layer's reference to a completion handler while its completion waits in the queue.
// Released once Invoke ran; a completion that never ran (the loop ended first) releases it
// when the queue is dropped at exit.
template <class Interface>
class PendingHandler {
 public:
  PendingHandler(Interface* handler, const char* name) : handler(handler), name(name) {}
  ~PendingHandler() {
    if (handler.get() != nullptr)
      LogCall(name + (" dropped -> " + std::to_string(handler.Reset())));
  }
  PendingHandler(const PendingHandler&) = default;
  PendingHandler& operator=(const PendingHandler&) = default;
  PendingHandler(PendingHandler&&) noexcept = default;
  PendingHandler& operator=(PendingHandler&&) noexcept = default;

  Interface* operator->() const { return handler.get(); }
  void ReleaseAfterInvoke() { LogCall(name + (" released -> " + std::to_string(handler.Reset()))); }

 private:
  Held<Interface> handler;
  std::string name;
};

using EnvironmentHandler =
    PendingHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>;
using ControllerHandler = PendingHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>;

class Settings final : public ICoreWebView2Settings {
 public:
  explicit Settings(backend::ViewId view) : view(view) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return Answer(this, IID_ICoreWebView2Settings, riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs.Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = refs.Drop();
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* enabled) override {
    return Get(script, enabled);
  }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL enabled) override {
    LogCall("put_IsScriptEnabled " + BoolText(enabled));
    script = enabled ? TRUE : FALSE;
    if (IsLive(view)) backend::SetScriptEnabled(view, script);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* enabled) override {
    return Get(dialogs, enabled);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL enabled) override {
    LogCall("put_AreDefaultScriptDialogsEnabled " + BoolText(enabled));
    dialogs = enabled ? TRUE : FALSE;
    if (IsLive(view)) backend::SetDefaultScriptDialogsEnabled(view, dialogs);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* enabled) override {
    return Get(messages, enabled);
  }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) override {
    LogCall("put_IsWebMessageEnabled " + BoolText(enabled));
    messages = enabled ? TRUE : FALSE;
    if (IsLive(view)) backend::SetWebMessageEnabled(view, messages);
    return S_OK;
  }

 private:
  ~Settings() = default;

  static HRESULT Get(BOOL value, BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }

  RefCount refs{"ICoreWebView2Settings"};
  backend::ViewId view;
  // What the backend's view starts with until the program says otherwise.
  BOOL script = TRUE;
  BOOL dialogs = TRUE;
  BOOL messages = TRUE;
};

class View final : public ICoreWebView2 {
 public:
  explicit View(backend::ViewId view) : view(view) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return Answer(this, IID_ICoreWebView2, riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs.Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = refs.Drop();
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    LogCall("get_Settings");
    if (out == nullptr) return E_POINTER;
    if (settings.get() == nullptr) {
      Settings* made = new Settings(view);
      settings = Held<ICoreWebView2Settings>(made);
      made->Release();  // the maker's count moves into `settings`
    }
    settings->AddRef();
    *out = settings.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    LogCall("Navigate " + LogText(uri));
    if (uri == nullptr) return E_INVALIDARG;
    if (!IsLive(view)) return E_FAIL;
    backend::Navigate(view, uri);
    return S_OK;
  }

 private:
  ~View() = default;

  RefCount refs{"ICoreWebView2"};
  backend::ViewId view;
  Held<ICoreWebView2Settings> settings;
};

class Controller final : public ICoreWebView2Controller {
 public:
  Controller(backend::ViewId view, HWND parent) : view(view) {
    LiveViews()[view] = parent;
    View* made = new View(view);
    coreView = Held<ICoreWebView2>(made);
    made->Release();  // the maker's count moves into `coreView`
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return Answer(this, IID_ICoreWebView2Controller, riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs.Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = refs.Drop();
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override {
    if (out == nullptr) return E_POINTER;
    *out = bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT rect) override {
    LogCall("put_Bounds " + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
            std::to_string(rect.right) + "," + std::to_string(rect.bottom));
    bounds = rect;
    backend::Rect placed;
    placed.left = static_cast<int>(rect.left);
    placed.top = static_cast<int>(rect.top);
    placed.right = static_cast<int>(rect.right);
    placed.bottom = static_cast<int>(rect.bottom);
    if (IsLive(view)) backend::SetViewBounds(view, placed);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    LogCall("get_CoreWebView2");
    if (out == nullptr) return E_POINTER;
    coreView->AddRef();
    *out = coreView.get();
    return S_OK;
  }

 private:
  // The web view goes with its controller; the view object may outlive both.
  ~Controller() {
    LiveViews().erase(view);
    backend::DestroyWebView(view);
  }

  RefCount refs{"ICoreWebView2Controller"};
  backend::ViewId view;
  RECT bounds{};
  Held<ICoreWebView2> coreView;
};

void InvokeController(ControllerHandler& handler, HWND parent) {
  backend::WindowId window = BackendWindowOf(parent);
  backend::ViewId view = window != 0 ? backend::CreateWebView(window) : 0;
  if (view == 0) {
    LogCall("Invoke ControllerCompletedHandler " + HresultText(E_FAIL) + " no controller");
    handler->Invoke(E_FAIL, nullptr);
  } else {
    Controller* controller = new Controller(view, parent);
    LogCall("Invoke ControllerCompletedHandler " + HresultText(S_OK) + " controller");
    handler->Invoke(S_OK, controller);
    controller->Release();
  }
  handler.ReleaseAfterInvoke();
}

class Environment final : public ICoreWebView2Environment {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return Answer(this, IID_ICoreWebView2Environment, riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs.Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = refs.Drop();
    if (left == 0) delete this;
    return left;
  }

  // Returns at once; the controller is made and handed over from DispatchMessageW.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    LogCall("CreateCoreWebView2Controller" + std::string(parentWindow ? " parent" : " no parent"));
    if (handler == nullptr) return E_POINTER;
    ControllerHandler pending(handler, "ControllerCompletedHandler");
    PostCompletion([pending = std::move(pending), parentWindow]() mutable {
      InvokeController(pending, parentWindow);
    });
    return S_OK;
  }

 private:
  ~Environment() = default;

  RefCount refs{"ICoreWebView2Environment"};
};

void InvokeEnvironment(EnvironmentHandler& handler) {
  HRESULT code = static_cast<HRESULT>(backend::CreateBrowserEnvironment());
  if (code != S_OK) {
    LogCall("Invoke EnvironmentCompletedHandler " + HresultText(code) + " no environment");
    handler->Invoke(code, nullptr);
  } else {
    Environment* environment = new Environment;
    LogCall("Invoke EnvironmentCompletedHandler " + HresultText(S_OK) + " environment");
    handler->Invoke(S_OK, environment);
    environment->Release();
  }
  handler.ReleaseAfterInvoke();
}

}  // namespace
}  // namespace platform

// Folders and options are the platform's own choice on Linux: the profile lives in the
// user's XDG folders whatever is passed.
HRESULT CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  platform::LogCall(std::string("CreateCoreWebView2EnvironmentWithOptions") +
                    (browserExecutableFolder ? " folder" : " null") +
                    (userDataFolder ? " userData" : " null") +
                    (environmentOptions ? " options" : " null") +
                    (environmentCreatedHandler ? " handler" : " null"));
  if (environmentCreatedHandler == nullptr) return E_POINTER;
  platform::EnvironmentHandler pending(environmentCreatedHandler, "EnvironmentCompletedHandler");
  platform::PostCompletion(
      [pending = std::move(pending)]() mutable { platform::InvokeEnvironment(pending); });
  return S_OK;
}
