// The player's message when there is no browser: what is missing, where to get the
// runtime, that the client closes; one log line with the code; a non-zero exit code.
#include "shell/browser_failure.h"

#include <cstdio>
#include <iostream>

namespace {

// Microsoft's download page of the Evergreen WebView2 runtime.
const wchar_t kRuntimeDownloadPage[] =
    L"https://developer.microsoft.com/microsoft-edge/webview2/#download-section";
const wchar_t kCaption[] = L"Quelvane";

// File-local: one failure report per run, set and read on the UI thread; plain values,
// so no holder is needed.
bool failurePosted = false;
int exitCode = 0;

std::string CodeText(HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring WhatIsWrong(HRESULT code) {
  if (IsRuntimeMissing(code)) {
    return L"Quelvane cannot show the game: the Microsoft Edge WebView2 Runtime is not "
           L"installed on this computer.";
  }
  std::wstring what = code == kBrowserKeptFailing ? L"stopped working several times in a row"
                                                  : L"could not be started";
  return L"Quelvane cannot show the game: its browser " + what + L" (error " +
         Widen(CodeText(code)) + L").";
}

}  // namespace

bool IsRuntimeMissing(HRESULT code) {
  return code == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
         code == HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED);
}

std::wstring BrowserFailureText(HRESULT code) {
  std::wstring get = IsRuntimeMissing(code) ? L"Install it from Microsoft's download page"
                                            : L"Installing the Microsoft Edge WebView2 "
                                              L"Runtime again may help; get it from "
                                              L"Microsoft's download page";
  return WhatIsWrong(code) + L"\n\n" + get + L" (the Evergreen Runtime), then start " +
         L"Quelvane again:\n" + kRuntimeDownloadPage + L"\n\nQuelvane will now close.";
}

std::string BrowserFailureLogLine(HRESULT code) {
  const char* what = IsRuntimeMissing(code) ? "no WebView2 runtime" : "no browser";
  return std::string("[BrowserHost] ") + what + ", ret: " + CodeText(code);
}

void PostBrowserFailure(HWND hWnd, HRESULT code) {
  if (failurePosted) return;
  failurePosted = true;
  PostMessageW(hWnd, kBrowserFailedMessage, static_cast<WPARAM>(static_cast<DWORD>(code)), 0);
}

void ReportBrowserFailure(HWND hWnd, HRESULT code) {
  std::cout << BrowserFailureLogLine(code) << std::endl;
  exitCode = kBrowserFailedExitCode;
  MessageBoxW(hWnd, BrowserFailureText(code).c_str(), kCaption, MB_OK | MB_ICONERROR);
  DestroyWindow(hWnd);
}

int ShellExitCode() { return exitCode; }
