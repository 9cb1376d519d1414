// The browser host: two completion handlers drive the creation of the browser, which
// then covers the window's client area and opens the start address.
#include "shell/browser_host.h"

#include "platform/com_object.h"
#include "shell/full_screen.h"
#include "shell/page_close.h"
#include "shell/user_data_folder.h"

// Destroyed in reverse order of definition: startUrl, then browserView, then
// browserController.
ComRef<ICoreWebView2Controller> browserController;
ComRef<ICoreWebView2> browserView;
std::wstring startUrl = L"http://" QUELVANE_GAME_HOST L"/btw/entry_client.php";

namespace {

// What both handlers share: IUnknown and the window the browser goes into.
template <class Derived, class Interface>
class Handler : public ComObject<Derived, Interface> {
 protected:
  Handler(HWND hWnd, REFIID ownId) : ComObject<Derived, Interface>(ownId), hWnd(hWnd) {}

  const HWND hWnd;
};

class ControllerHandler final
    : public Handler<ControllerHandler, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> {
 public:
  explicit ControllerHandler(HWND hWnd)
      : Handler(hWnd, IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler) {}

  // Without a controller the window stays empty.
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT, ICoreWebView2Controller* controller) override {
    if (controller == nullptr) return S_OK;
    browserController = controller;
    browserController->get_CoreWebView2(browserView.Receive());
    ComRef<ICoreWebView2Settings> settings;
    browserView->get_Settings(settings.Receive());
    settings->put_IsScriptEnabled(TRUE);
    settings->put_AreDefaultScriptDialogsEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    ResizeBrowser(hWnd);
    WatchPageClose(hWnd, browserView.Get());
    WatchFullScreen(hWnd, browserView.Get());
    browserView->Navigate(startUrl.c_str());
    return S_OK;
  }
};

class EnvironmentHandler final
    : public Handler<EnvironmentHandler,
                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
 public:
  explicit EnvironmentHandler(HWND hWnd)
      : Handler(hWnd, IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler) {}

  // A failed environment comes without an object: nothing to ask, the window stays empty.
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT, ICoreWebView2Environment* environment) override {
    if (environment == nullptr) return S_OK;
    ControllerHandler* handler = new ControllerHandler(hWnd);
    environment->CreateCoreWebView2Controller(hWnd, handler);
    handler->Release();
    return S_OK;
  }
};

}  // namespace

void RequestBrowser(HWND hWnd) {
  EnvironmentHandler* handler = new EnvironmentHandler(hWnd);
  const std::wstring userDataFolder = BrowserUserDataFolder();
  CreateCoreWebView2EnvironmentWithOptions(
      nullptr, userDataFolder.empty() ? nullptr : userDataFolder.c_str(), nullptr, handler);
  handler->Release();
}

void ResizeBrowser(HWND hWnd) {
  RECT bounds = {};
  GetClientRect(hWnd, &bounds);
  browserController->put_Bounds(bounds);
}
