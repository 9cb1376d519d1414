// The browser host: two completion handlers drive the creation of the browser, which
// then covers the window's client area, opens the start address and has the focus; a
// failed browser process makes it anew, a failed page reloads.
#include "shell/browser_host.h"

#include <chrono>

#include "platform/com_object.h"
#include "shell/browser_failure.h"
#include "shell/document_scripts.h"
#include "shell/full_screen.h"
#include "shell/page_close.h"
#include "shell/page_colour.h"
#include "shell/user_data_folder.h"
#include "shell/web_event.h"

// Process-wide, made before WinMain and destroyed after it, as the launch settings require
// (the configuration writes startUrl before any window exists; WndProc tests
// browserController): do not move them into a holder or WinMain. Destroyed in reverse order
// of definition: startUrl, then browserView, then browserController.
ComRef<ICoreWebView2Controller> browserController;
ComRef<ICoreWebView2> browserView;
std::wstring startUrl = L"http://" QUELVANE_GAME_HOST L"/btw/entry_client.php";

namespace {

// Process failures closer together than this count as one run of failures; a run of more
// than kMaxRecoveries ends in the failure message instead of another try.
constexpr std::chrono::seconds kFailureRun(60);
constexpr int kMaxRecoveries = 3;
// A hang still reported this many times after its reload, with no page loaded meanwhile,
// outlasted the reload and is a failure again: WebView2 keeps reporting a hanging page
// every few seconds, and a page that never answers is not to be left frozen for good.
constexpr int kHangReportsPerTry = 10;

// File-local: the one browser's failures, used only on the UI thread; plain values, so
// static destruction cannot reach a dead object.
struct Recovery {
  int failuresInRow = 0;
  std::chrono::steady_clock::time_point lastFailure;
  // A hanging page is reported every few seconds until it answers again (WebView2.idl on
  // COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE); one hang is one
  // failure, so once the page is being reloaded for it, the reports wait until a
  // navigation has completed, or until kHangReportsPerTry of them show the hang outlasted
  // the reload.
  bool reloadingHungPage = false;
  int hangReportsSinceReload = 0;
} recovery;

// True when another try is allowed for a failure now.
bool MayRecover() {
  auto now = std::chrono::steady_clock::now();
  if (recovery.failuresInRow > 0 && now - recovery.lastFailure > kFailureRun) {
    recovery.failuresInRow = 0;
  }
  recovery.lastFailure = now;
  return ++recovery.failuresInRow <= kMaxRecoveries;
}

// What every completion handler shares: IUnknown and the window the browser goes into.
template <class Derived, class Interface>
class Handler : public ComObject<Derived, Interface> {
 protected:
  Handler(HWND hWnd, REFIID ownId) : ComObject<Derived, Interface>(ownId), hWnd(hWnd) {}

  const HWND hWnd;
};

// A browser process that ended takes the whole browser: it is made anew. A page whose
// process ended or hangs is reloaded. Other processes the runtime restarts itself. A close
// that waited for the page does not wait any longer: the page is gone.
void OnProcessFailed(HWND hWnd, ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  if (args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return;
  bool browserEnded = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  bool pageEnded = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
  bool pageHung = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
  if (!browserEnded && !pageEnded && !pageHung) return;
  if (CloseWithoutPage(hWnd)) return;
  if (pageHung && recovery.reloadingHungPage &&
      ++recovery.hangReportsSinceReload < kHangReportsPerTry) {
    return;
  }
  if (!MayRecover()) {
    PostBrowserFailure(hWnd, kBrowserKeptFailing);
  } else if (browserEnded) {
    CloseBrowser();
    RequestBrowser(hWnd);
  } else if (browserView) {
    recovery.reloadingHungPage = pageHung;
    recovery.hangReportsSinceReload = 0;
    browserView->Reload();
  }
}

// A navigation that completed shows the page answering again.
void OnNavigationCompleted(HWND, ICoreWebView2NavigationCompletedEventArgs*) {
  recovery.reloadingHungPage = false;
}

// The controller's set-up, step by step, once it is there.
void TakeController(ICoreWebView2Controller* controller) {
  recovery.reloadingHungPage = false;
  browserController = controller;
  browserController->get_CoreWebView2(browserView.Receive());
}

void TurnOnSettings() {
  ComRef<ICoreWebView2Settings> settings;
  browserView->get_Settings(settings.Receive());
  settings->put_IsScriptEnabled(TRUE);
  settings->put_AreDefaultScriptDialogsEnabled(TRUE);
  settings->put_IsWebMessageEnabled(TRUE);
}

// Once the page's scripts are in place. A close begun meanwhile is leaving for about:blank,
// which the start address would cancel.
void OpenStartAddress() {
  if (!browserView || IsLeavingPage()) return;
  browserView->Navigate(startUrl.c_str());
  FocusBrowser();
}

void WatchProcesses(HWND hWnd) {
  SubscribeWebEvent(browserView.Get(), &ICoreWebView2::add_ProcessFailed,
                    IID_ICoreWebView2ProcessFailedEventHandler, hWnd, OnProcessFailed);
  SubscribeWebEvent(browserView.Get(), &ICoreWebView2::add_NavigationCompleted,
                    IID_ICoreWebView2NavigationCompletedEventHandler, hWnd, OnNavigationCompleted);
}

class ControllerHandler final
    : public Handler<ControllerHandler, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> {
 public:
  explicit ControllerHandler(HWND hWnd)
      : Handler(hWnd, IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler) {}

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT code, ICoreWebView2Controller* controller) override {
    if (controller == nullptr || FAILED(code)) {
      PostBrowserFailure(hWnd, FAILED(code) ? code : E_FAIL);
      return S_OK;
    }
    BeginDocumentScripts();
    TakeController(controller);
    TurnOnSettings();
    WatchProcesses(hWnd);
    // Started minimised, the browser waits hidden until the window is restored.
    if (IsIconic(hWnd)) SetBrowserVisible(false);
    ResizeBrowser(hWnd);
    WatchPageClose(hWnd, browserView.Get());
    WatchFullScreen(hWnd, browserView.Get());
    WatchPageColour(hWnd, browserView.Get());
    // WebView2 runs a document script only once its addition completed; the entry page
    // needs them as much as any later page.
    WhenDocumentScriptsReady(OpenStartAddress);
    return S_OK;
  }
};

class EnvironmentHandler final
    : public Handler<EnvironmentHandler,
                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
 public:
  explicit EnvironmentHandler(HWND hWnd)
      : Handler(hWnd, IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler) {}

  // The environment itself is not kept: the controller holds what it needs.
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT code, ICoreWebView2Environment* environment) override {
    if (environment == nullptr || FAILED(code)) {
      PostBrowserFailure(hWnd, FAILED(code) ? code : E_FAIL);
      return S_OK;
    }
    ControllerHandler* handler = new ControllerHandler(hWnd);
    HRESULT asked = environment->CreateCoreWebView2Controller(hWnd, handler);
    handler->Release();
    if (FAILED(asked)) PostBrowserFailure(hWnd, asked);
    return S_OK;
  }
};

// The installed runtime's version, asked first: without one there is nothing to create.
HRESULT CheckRuntime() {
  LPWSTR version = nullptr;
  HRESULT code = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  bool found = SUCCEEDED(code) && version != nullptr;
  CoTaskMemFree(version);
  if (found) return S_OK;
  return FAILED(code) ? code : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

}  // namespace

void RequestBrowser(HWND hWnd) {
  HRESULT runtime = CheckRuntime();
  if (FAILED(runtime)) {
    PostBrowserFailure(hWnd, runtime);
    return;
  }
  EnvironmentHandler* handler = new EnvironmentHandler(hWnd);
  const std::wstring userDataFolder = BrowserUserDataFolder();
  HRESULT asked = CreateCoreWebView2EnvironmentWithOptions(
      nullptr, userDataFolder.empty() ? nullptr : userDataFolder.c_str(), nullptr, handler);
  handler->Release();
  if (FAILED(asked)) PostBrowserFailure(hWnd, asked);
}

void ResizeBrowser(HWND hWnd) {
  RECT bounds = {};
  GetClientRect(hWnd, &bounds);
  browserController->put_Bounds(bounds);
}

void SetBrowserVisible(bool visible) {
  if (browserController) browserController->put_IsVisible(visible ? TRUE : FALSE);
}

void FocusBrowser() {
  if (browserController) browserController->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void NotifyBrowserMoved() {
  if (browserController) browserController->NotifyParentWindowPositionChanged();
}

void CloseBrowser() {
  if (!browserController) return;
  browserController->Close();
  browserView.Reset();
  browserController.Reset();
}
