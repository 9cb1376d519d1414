// The shell's WebView2 event handlers: one COM object per subscription that forwards the
// event to a plain function together with the main window.
#ifndef QUELVANE_SHELL_WEB_EVENT_H_
#define QUELVANE_SHELL_WEB_EVENT_H_

#include "platform/com_object.h"
#include "platform/com_ref.h"
#include "platform/webview2.h"
#include "platform/win32.h"

template <class Interface, class Args>
class WebEventHandler final : public ComObject<WebEventHandler<Interface, Args>, Interface> {
 public:
  using Callback = void (*)(HWND hWnd, Args* args);

  WebEventHandler(REFIID ownId, HWND hWnd, Callback callback)
      : ComObject<WebEventHandler, Interface>(ownId), hWnd(hWnd), callback(callback) {}

  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, Args* args) override {
    // The callback may drop the view, and with it the view's reference to this handler.
    ComRef<Interface> self;
    self = this;
    callback(hWnd, args);
    return S_OK;
  }

 private:
  friend class ComObject<WebEventHandler, Interface>;
  ~WebEventHandler() = default;

  const HWND hWnd;
  const Callback callback;
};

// Adds a handler that calls `callback` with hWnd on each event; the view keeps the handler
// from then on, so the shell's own reference goes at once.
template <class Interface, class Args>
void SubscribeWebEvent(ICoreWebView2* view,
                       HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(Interface*,
                                                                       EventRegistrationToken*),
                       REFIID ownId, HWND hWnd, void (*callback)(HWND, Args*)) {
  auto* handler = new WebEventHandler<Interface, Args>(ownId, hWnd, callback);
  EventRegistrationToken token;
  (view->*add)(handler, &token);
  handler->Release();
}

#endif  // QUELVANE_SHELL_WEB_EVENT_H_
