// The browser host: the process-wide browser references and start address, the request
// that starts the browser's creation, and the resize that keeps it over the client area.
#ifndef QUELVANE_SHELL_BROWSER_HOST_H_
#define QUELVANE_SHELL_BROWSER_HOST_H_

#include <string>

#include "platform/com_ref.h"
#include "platform/webview2.h"
#include "platform/win32.h"

extern ComRef<ICoreWebView2Controller> browserController;
extern ComRef<ICoreWebView2> browserView;
extern std::wstring startUrl;

// Asks the platform for a browser environment for hWnd; returns at once, the rest of
// the creation runs from the message loop.
void RequestBrowser(HWND hWnd);

// Gives the controller the window's current client rectangle.
void ResizeBrowser(HWND hWnd);

#endif  // QUELVANE_SHELL_BROWSER_HOST_H_
