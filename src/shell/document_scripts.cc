// Document scripts of the browser being set up, counted until each addition completed, so
// that the start address opens only once the entry page gets them too.
#include "shell/document_scripts.h"

#include "platform/com_object.h"

namespace {

// File-local, used only on the UI thread; plain values, so no holder is needed.
struct Pending {
  int browser = 0;  // the browser being set up, counted from 1 (a new one after a failure)
  int scripts = 0;  // its additions not completed yet
  void (*ready)() = nullptr;
} pending;

void ScriptInPlace(int browser) {
  if (browser != pending.browser || pending.scripts == 0) return;
  if (--pending.scripts > 0 || pending.ready == nullptr) return;
  void (*ready)() = pending.ready;
  pending.ready = nullptr;
  ready();
}

class ScriptAdded final
    : public ComObject<ScriptAdded,
                       ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> {
 public:
  explicit ScriptAdded(int browser)
      : ComObject(IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler),
        browser(browser) {}

  // A failed addition counts as well: the page opens without that script rather than never.
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT, LPCWSTR) override {
    Count();
    return S_OK;
  }

  // Counts this addition once, whether it completed or failed at once.
  void Count() {
    if (counted) return;
    counted = true;
    ScriptInPlace(browser);
  }

 private:
  friend class ComObject<ScriptAdded,
                         ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>;
  ~ScriptAdded() = default;

  const int browser;
  bool counted = false;
};

}  // namespace

void BeginDocumentScripts() {
  ++pending.browser;
  pending.scripts = 0;
  pending.ready = nullptr;
}

void AddDocumentScript(ICoreWebView2* view, LPCWSTR script) {
  ++pending.scripts;
  auto* handler = new ScriptAdded(pending.browser);
  // A failed call never completes.
  if (FAILED(view->AddScriptToExecuteOnDocumentCreated(script, handler))) handler->Count();
  handler->Release();
}

void WhenDocumentScriptsReady(void (*ready)()) {
  if (pending.scripts == 0) {
    ready();
    return;
  }
  pending.ready = ready;
}
