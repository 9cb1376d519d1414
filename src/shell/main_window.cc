// The main window: class "DesktopApp", creation with the launch settings, the message
// loop, and WndProc, which keeps the browser over the client area, focused, shown while
// the window is, and told when the browser could not be had.
#include "shell/main_window.h"

#include "shell/browser_failure.h"
#include "shell/browser_host.h"
#include "shell/page_close.h"

namespace {

const wchar_t kWindowClass[] = L"DesktopApp";
// The launch settings' caption for a failed class or window, not the product's name: keep it.
const wchar_t kFailureCaption[] = L"Windows Desktop Guided Tour";
constexpr int kIconResource = 101;

void ReportFailure(const wchar_t* text) { MessageBoxW(nullptr, text, kFailureCaption, MB_OK); }

bool RegisterMainWindowClass(HINSTANCE hInstance) {
  WNDCLASSEXW wcex;
  wcex.cbSize = sizeof(WNDCLASSEXW);
  wcex.style = CS_HREDRAW | CS_VREDRAW;
  wcex.lpfnWndProc = WndProc;
  wcex.cbClsExtra = 0;
  wcex.cbWndExtra = 0;
  wcex.hInstance = hInstance;
  wcex.hIcon = LoadIconW(hInstance, MAKEINTRESOURCEW(kIconResource));
  wcex.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wcex.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wcex.lpszMenuName = nullptr;
  wcex.lpszClassName = kWindowClass;
  wcex.hIconSm = LoadIconW(hInstance, MAKEINTRESOURCEW(kIconResource));
  return RegisterClassExW(&wcex) != 0;
}

// What the browser needs to hear of its window besides the size.
void FollowWindowState(HWND hWnd, WPARAM sizeType) {
  // Hidden while minimised, so that the page rests; shown again with the window.
  bool minimised = sizeType == SIZE_MINIMIZED;
  if (minimised) SetBrowserVisible(false);
  ResizeBrowser(hWnd);
  if (!minimised) SetBrowserVisible(true);
}

}  // namespace

HWND CreateMainWindow(HINSTANCE hInstance, const std::wstring& title, int width, int height) {
  if (!RegisterMainWindowClass(hInstance)) {
    ReportFailure(L"Call to RegisterClassEx failed!");
    return nullptr;
  }
  HWND hWnd = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, width, height, nullptr, nullptr, hInstance, nullptr);
  if (hWnd == nullptr) ReportFailure(L"Call to CreateWindow failed!");
  return hWnd;
}

void ShowMainWindow(HWND hWnd, int nCmdShow) {
  ShowWindow(hWnd, nCmdShow);
  UpdateWindow(hWnd);
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // Closed before the loop ends, so that the browser writes the player's profile out.
      CloseBrowser();
      PostQuitMessage(ShellExitCode());
      return 0;
    case WM_SIZE:
      // The size in the parameters is not used: the client rectangle is read each time.
      if (browserController) FollowWindowState(hWnd, wParam);
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      NotifyBrowserMoved();
      return DefWindowProcW(hWnd, message, wParam, lParam);
    case WM_SETFOCUS:
      // Keys go to the page, not to the empty host window, without a click.
      FocusBrowser();
      return 0;
    case kBrowserFailedMessage:
      ReportBrowserFailure(hWnd, static_cast<HRESULT>(static_cast<DWORD>(wParam)));
      return 0;
    case WM_CLOSE:
      if (LeavePageBeforeClose(hWnd)) return 0;
      return DefWindowProcW(hWnd, message, wParam, lParam);
    case WM_TIMER:
      if (OnPageCloseTimer(hWnd, wParam)) return 0;
      return DefWindowProcW(hWnd, message, wParam, lParam);
    default:
      return DefWindowProcW(hWnd, message, wParam, lParam);
  }
}
