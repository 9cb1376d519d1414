// The events a view raises to the program (navigation, window.close(), full screen, a
// process gone, a web message): the handlers added for each, and the raising of a backend's report from
// the message loop.
#ifndef QUELVANE_PLATFORM_COMMON_VIEW_EVENTS_H_
#define QUELVANE_PLATFORM_COMMON_VIEW_EVENTS_H_

#include <vector>

#include "platform/backend.h"
#include "platform/com_ref.h"
#include "platform/webview2.h"

namespace platform {

// One per view object; `sender` is that view, handed to every handler. Events of the
// backend's view `view` reach these handlers while this object lives.
class ViewEvents {
 public:
  ViewEvents(backend::ViewId view, ICoreWebView2* sender);
  ~ViewEvents();
  ViewEvents(const ViewEvents&) = delete;
  ViewEvents& operator=(const ViewEvents&) = delete;

  // Each keeps a reference to the handler for the view's life; E_POINTER for a null one.
  HRESULT Add(ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token);
  HRESULT Add(ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token);
  HRESULT Add(ICoreWebView2WindowCloseRequestedEventHandler* handler,
              EventRegistrationToken* token);
  HRESULT Add(ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
              EventRegistrationToken* token);
  HRESULT Add(ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token);
  HRESULT Add(ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token);

  // Drops the ProcessFailed handler that `token` was given for; S_OK also for an unknown
  // token.
  HRESULT RemoveProcessFailed(EventRegistrationToken token);

  // Whether an element of the page is in full screen, as last raised.
  BOOL ContainsFullScreenElement() const { return containsFullScreen; }

 private:
  friend struct ViewEventRaiser;

  // A handler with the token its add_ call gave back.
  template <class Handler>
  struct Registered {
    INT64 token;
    ComRef<Handler> handler;
  };
  template <class Handler>
  using Handlers = std::vector<Registered<Handler>>;

  backend::ViewId view;
  ICoreWebView2* sender;  // the view object that owns this one
  INT64 nextToken = 1;
  BOOL containsFullScreen = FALSE;
  Handlers<ICoreWebView2NavigationStartingEventHandler> starting;
  Handlers<ICoreWebView2NavigationCompletedEventHandler> completed;
  Handlers<ICoreWebView2WindowCloseRequestedEventHandler> closeRequested;
  Handlers<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullScreen;
  Handlers<ICoreWebView2ProcessFailedEventHandler> processFailed;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> webMessages;
};

}  // namespace platform

#endif  // QUELVANE_PLATFORM_COMMON_VIEW_EVENTS_H_
