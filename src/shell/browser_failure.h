// What the player is told when the browser cannot be had (no WebView2 runtime, a failed
// creation, a browser that keeps failing): the message box, the log line, the exit code.
#ifndef QUELVANE_SHELL_BROWSER_FAILURE_H_
#define QUELVANE_SHELL_BROWSER_FAILURE_H_

#include <string>

#include "platform/win32.h"

// Posted to the main window with the failure's code in wParam, so that the player is told
// from the window's own procedure, outside any browser callback.
constexpr UINT kBrowserFailedMessage = WM_APP + 1;

// The exit code of a client that closed because it had no browser.
constexpr int kBrowserFailedExitCode = 2;

// The code given when the browser failed again and again after being made anew:
// HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED).
constexpr HRESULT kBrowserKeptFailing = static_cast<HRESULT>(0x8007042BL);

// True for the codes that mean the WebView2 runtime is not installed (or was removed).
bool IsRuntimeMissing(HRESULT code);

// The message box's text for the failure `code`.
std::wstring BrowserFailureText(HRESULT code);

// The log line for the failure `code`, without its line end.
std::string BrowserFailureLogLine(HRESULT code);

// Asks for the player to be told: posts kBrowserFailedMessage to hWnd. Only the first
// failure is posted; later ones are the same story.
void PostBrowserFailure(HWND hWnd, HRESULT code);

// Writes the log line, shows the message box owned by hWnd (caption "Quelvane") and, once
// it is dismissed, destroys the window; the client then ends with kBrowserFailedExitCode.
void ReportBrowserFailure(HWND hWnd, HRESULT code);

// 0, or kBrowserFailedExitCode once a failure was reported: the code the quit message
// carries.
int ShellExitCode();

#endif  // QUELVANE_SHELL_BROWSER_FAILURE_H_
