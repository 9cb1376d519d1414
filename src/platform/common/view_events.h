// The events a view raises to the program (navigation, window.close(), full screen): the
// handlers added for each, and the raising of a backend's report from the message loop.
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

  // Whether an element of the page is in full screen, as last raised.
  BOOL ContainsFullScreenElement() const { return containsFullScreen; }

 private:
  friend struct ViewEventRaiser;

  backend::ViewId view;
  ICoreWebView2* sender;  // the view object that owns this one
  INT64 nextToken = 1;
  BOOL containsFullScreen = FALSE;
  std::vector<ComRef<ICoreWebView2NavigationStartingEventHandler>> starting;
  std::vector<ComRef<ICoreWebView2NavigationCompletedEventHandler>> completed;
  std::vector<ComRef<ICoreWebView2WindowCloseRequestedEventHandler>> closeRequested;
  std::vector<ComRef<ICoreWebView2ContainsFullScreenElementChangedEventHandler>> fullScreen;
};

}  // namespace platform

#endif  // QUELVANE_PLATFORM_COMMON_VIEW_EVENTS_H_
