// The program's entry: settles the launch settings from the defaults and config.ini,
// then sets up the main window and the browser and runs the message loop.
#include <string>

#include "config/base_ini_config.h"
#include "platform/win32.h"
#include "shell/browser_host.h"
#include "shell/main_window.h"

namespace {

// The configuration document lives only for the three lookups; a value found replaces
// the default, and only a file that loaded whole is consulted.
void ReadLaunchSettings(int* width, int* height) {
  BaseIniConfig bic;
  if (!bic.Load("config.ini")) return;
  *width = bic.GetIntValueOrDefault("window", "win_width", *width);
  *height = bic.GetIntValueOrDefault("window", "win_height", *height);
  startUrl = bic.GetWStringValueOrDefault("window", "url", startUrl.c_str());
}

// The window, the browser and the loop; the exit code of the whole client.
int RunClient(HINSTANCE hInstance, int nCmdShow) {
  std::wstring title = L"Quelvane";
  int width = 1226;
  int height = 720;
  ReadLaunchSettings(&width, &height);

  HWND hWnd = CreateMainWindow(hInstance, title, width, height);
  if (hWnd == nullptr) return 1;
  ShowMainWindow(hWnd, nCmdShow);
  RequestBrowser(hWnd);
  return RunMessageLoop();
}

}  // namespace

// The browser and every WebView2 object need a single-threaded apartment on this thread,
// before anything makes a window or asks for the browser; showing a window only happens
// to set one up, and a client started minimised would get no browser.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int exitCode = RunClient(hInstance, nCmdShow);
  if (SUCCEEDED(com)) CoUninitialize();
  return exitCode;
}
