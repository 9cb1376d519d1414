// The browser host: the process-wide browser references and start address, the request
// that starts the browser's creation, and what the window procedure asks of the browser.
#ifndef QUELVANE_SHELL_BROWSER_HOST_H_
#define QUELVANE_SHELL_BROWSER_HOST_H_

#include <string>

#include "platform/com_ref.h"
#include "platform/webview2.h"
#include "platform/win32.h"

// Process-wide because the launch settings require it (see browser_host.cc).
extern ComRef<ICoreWebView2Controller> browserController;
extern ComRef<ICoreWebView2> browserView;
extern std::wstring startUrl;

// Asks the platform for a browser environment for hWnd; returns at once, the rest of
// the creation runs from the message loop. When no browser can be had (no runtime, a
// creation that fails now or in a handler), the failure is posted to hWnd
// (kBrowserFailedMessage of browser_failure.h).
void RequestBrowser(HWND hWnd);

// Gives the controller the window's current client rectangle.
void ResizeBrowser(HWND hWnd);

// The calls below do nothing while there is no controller.

// Shows or hides the browser (hidden while the window is minimised, so the page rests).
void SetBrowserVisible(bool visible);

// Gives the page the keyboard focus: the browser does not take it by itself.
void FocusBrowser();

// Tells the browser its window moved, so that its popups (lists, input methods) follow.
void NotifyBrowserMoved();

// Closes the controller, so that the browser processes end and write the profile out,
// and drops both references.
void CloseBrowser();

#endif  // QUELVANE_SHELL_BROWSER_HOST_H_
