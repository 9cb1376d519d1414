// Window classes and windows: registration, creation, showing, destruction, sent
// messages, the default window procedure, and the backend's size, position, activation
// and close reports.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "platform/common/core.h"
#include "platform/common/module.h"
#include "platform/common/no_destructor.h"
#include "platform/common/observer.h"

namespace platform {
namespace {

struct ClassRecord {
  WNDPROC proc = nullptr;
  HICON icon = nullptr;
  LONG_PTR background = 0;  // the brush, as GCLP_HBRBACKGROUND holds it
};

struct WindowRecord {
  WNDPROC proc = nullptr;
  ClassRecord* windowClass = nullptr;  // classes stay registered while the process runs
  backend::WindowId backendId = 0;
  bool visible = false;
  bool minimised = false;  // as the last WM_SIZE said
  bool destroying = false;
};

struct WindowTable {
  bool initTried = false;
  bool displayReady = false;
  ATOM nextAtom = 0xC000;
  std::map<std::wstring, ClassRecord> classes;
  std::map<std::uintptr_t, WindowRecord> windows;  // by handle value
  std::uintptr_t nextHandle = 0x10;
};

WindowTable& Table() {
  static NoDestructor<WindowTable> table;
  return *table.get();
}

WindowRecord* FindWindowRecord(HWND hWnd) {
  auto found = Table().windows.find(reinterpret_cast<std::uintptr_t>(hWnd));
  return found == Table().windows.end() ? nullptr : &found->second;
}

HWND HandleOfBackendWindow(backend::WindowId window) {
  for (auto& entry : Table().windows) {
    if (entry.second.backendId == window) return reinterpret_cast<HWND>(entry.first);
  }
  return nullptr;
}

bool EnsureDisplay() {
  WindowTable& table = Table();
  if (!table.initTried) {
    table.initTried = true;
    table.displayReady = backend::Init();
  }
  return table.displayReady;
}

bool IsValidClass(const WNDCLASSEXW* wcex) {
  return wcex != nullptr && wcex->cbSize == sizeof(WNDCLASSEXW) && wcex->lpfnWndProc != nullptr &&
         wcex->lpszClassName != nullptr && !IS_INTRESOURCE(wcex->lpszClassName) &&
         wcex->lpszClassName[0] != L'\0';
}

LPARAM SizeParam(const backend::Rect& rect) {
  auto width = static_cast<std::uint16_t>(rect.right - rect.left);
  auto height = static_cast<std::uint16_t>(rect.bottom - rect.top);
  return static_cast<LPARAM>(static_cast<std::uint32_t>(width) |
                             (static_cast<std::uint32_t>(height) << 16));
}

// The backend reports sizes, not states: an empty client area is taken as minimised.
void SendSize(HWND hWnd, backend::WindowId window) {
  backend::Rect rect = backend::ClientRect(window);
  bool empty = rect.right <= rect.left && rect.bottom <= rect.top;
  FindWindowRecord(hWnd)->minimised = empty;
  SendMessageW(hWnd, WM_SIZE, empty ? SIZE_MINIMIZED : SIZE_RESTORED, SizeParam(rect));
}

backend::ShowState ShowStateOf(int showCommand) {
  switch (showCommand) {
    case SW_HIDE:
      return backend::ShowState::Hidden;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      return backend::ShowState::Minimised;
    case SW_SHOWMAXIMIZED:
      return backend::ShowState::Maximised;
    default:
      return backend::ShowState::Normal;
  }
}

// A window made without a size gets one of the platform's choosing.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

// Every window here is overlapped, and Win32 holds an overlapped window's size within its
// tracking sizes, WM_GETMINMAXINFO's defaults (the program changes none, so no such message
// is sent): at most the virtual screen with a sizing frame on either side (SM_CXMAXTRACK,
// SM_CYMAXTRACK), at least room for the caption's buttons (SM_CXMINTRACK, SM_CYMINTRACK).
// The frame and the minimum are Windows 10's at 96 DPI, the scale of a process that
// declares no DPI awareness. WebKit's page process dies in a window far beyond the screen.
constexpr int kMinTrackWidth = 136;
constexpr int kMinTrackHeight = 39;
constexpr int kSizingFrame = 8;  // SM_CXSIZEFRAME with SM_CXPADDEDBORDER

int WithinTrackSizes(int size, int minimum, int screen) {
  return std::clamp(size, minimum, std::max(minimum, screen + 2 * kSizingFrame));
}

HWND MakeWindow(ClassRecord& windowClass, LPCWSTR windowName, int width, int height) {
  // A default width brings the default height with it: Win32 then ignores nHeight.
  if (width == CW_USEDEFAULT) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  if (height == CW_USEDEFAULT) height = kDefaultHeight;
  backend::Rect screen = backend::VirtualScreenRect();
  width = WithinTrackSizes(width, kMinTrackWidth, screen.right - screen.left);
  height = WithinTrackSizes(height, kMinTrackHeight, screen.bottom - screen.top);
  IconBytes icon = IconBytesOf(windowClass.icon);
  backend::WindowId window =
      backend::CreateTopLevel(windowName ? windowName : L"", width, height, icon.data, icon.size);
  if (window == 0) return nullptr;
  WindowTable& table = Table();
  auto hWnd = reinterpret_cast<HWND>(table.nextHandle);
  WindowRecord& record = table.windows[table.nextHandle++];
  record.proc = windowClass.proc;
  record.windowClass = &windowClass;
  record.backendId = window;
  return hWnd;
}

}  // namespace

backend::WindowId BackendWindowOf(HWND hWnd) {
  WindowRecord* record = FindWindowRecord(hWnd);
  return record == nullptr ? 0 : record->backendId;
}

LONG_PTR ExchangeClassBackground(HWND hWnd, LONG_PTR brush) {
  WindowRecord* record = FindWindowRecord(hWnd);
  if (record == nullptr) return 0;
  LONG_PTR previous = record->windowClass->background;
  record->windowClass->background = brush;
  return previous;
}

}  // namespace platform

using platform::Observer;

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wcex) {
  platform::WindowTable& table = platform::Table();
  bool valid = platform::IsValidClass(wcex);
  Observer().OnRegisterClassExW(wcex, valid);
  if (!valid || !platform::EnsureDisplay()) return 0;
  if (table.classes.count(wcex->lpszClassName) != 0) return 0;
  platform::ClassRecord& record = table.classes[wcex->lpszClassName];
  record.proc = wcex->lpfnWndProc;
  record.icon = wcex->hIcon != nullptr ? wcex->hIcon : wcex->hIconSm;
  record.background = reinterpret_cast<LONG_PTR>(wcex->hbrBackground);
  return table.nextAtom++;
}

// Only top-level windows: the program makes one main window and nothing inside it.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
  Observer().OnCreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent,
                               menu, instance, param);
  if (className == nullptr || IS_INTRESOURCE(className) || parent != nullptr) return nullptr;
  auto found = platform::Table().classes.find(className);
  if (found == platform::Table().classes.end()) return nullptr;
  HWND hWnd = platform::MakeWindow(found->second, windowName, width, height);
  if (hWnd == nullptr) return nullptr;
  platform::RememberStyle(hWnd, style);
  if (SendMessageW(hWnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hWnd);
    return nullptr;
  }
  platform::SendSize(hWnd, platform::BackendWindowOf(hWnd));
  if ((style & WS_VISIBLE) != 0) ShowWindow(hWnd, SW_SHOW);
  return hWnd;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  Observer().OnDestroyWindow();
  platform::WindowRecord* record = platform::FindWindowRecord(hWnd);
  if (record == nullptr || record->destroying) return FALSE;
  record->destroying = true;
  backend::WindowId window = record->backendId;
  SendMessageW(hWnd, WM_DESTROY, 0, 0);
  platform::ForgetFrameAndTimers(hWnd);
  backend::DestroyTopLevel(window);
  platform::Table().windows.erase(reinterpret_cast<std::uintptr_t>(hWnd));
  return TRUE;
}

// Returns whether the window was visible before.
BOOL WINAPI ShowWindow(HWND hWnd, int showCommand) {
  Observer().OnShowWindow(showCommand);
  platform::WindowRecord* record = platform::FindWindowRecord(hWnd);
  if (record == nullptr) return FALSE;
  backend::ShowState state = platform::ShowStateOf(showCommand);
  bool wasVisible = record->visible;
  record->visible = state != backend::ShowState::Hidden;
  backend::WindowId window = record->backendId;
  SendMessageW(hWnd, WM_SHOWWINDOW, state == backend::ShowState::Hidden ? FALSE : TRUE, 0);
  backend::ShowTopLevel(window, state);
  return wasVisible ? TRUE : FALSE;
}

// Painting is the backend's; there is nothing pending to paint here.
BOOL WINAPI UpdateWindow(HWND hWnd) {
  Observer().OnUpdateWindow();
  return platform::BackendWindowOf(hWnd) != 0 ? TRUE : FALSE;
}

BOOL WINAPI GetClientRect(HWND hWnd, RECT* rect) {
  backend::WindowId window = platform::BackendWindowOf(hWnd);
  if (window == 0 || rect == nullptr) {
    Observer().OnGetClientRect(nullptr);
    return FALSE;
  }
  backend::Rect client = backend::ClientRect(window);
  rect->left = client.left;
  rect->top = client.top;
  rect->right = client.right;
  rect->bottom = client.bottom;
  Observer().OnGetClientRect(rect);
  return TRUE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
  platform::WindowRecord* record = platform::FindWindowRecord(hWnd);
  return record != nullptr && record->minimised ? TRUE : FALSE;
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  platform::WindowRecord* record = platform::FindWindowRecord(hWnd);
  if (record == nullptr) return 0;
  Observer().OnSendMessage(message, wParam, lParam);
  WNDPROC proc = record->proc;  // the record may go while the procedure runs
  return proc(hWnd, message, wParam, lParam);
}

// Closing destroys; activation of a window that is not minimised gives it the focus.
LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(hWnd);
  if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
    SendMessageW(hWnd, WM_SETFOCUS, 0, 0);
  }
  return 0;
}

void core::OnWindowResized(backend::WindowId window) {
  HWND hWnd = platform::HandleOfBackendWindow(window);
  if (hWnd != nullptr) platform::SendSize(hWnd, window);
}

void core::OnWindowActivated(backend::WindowId window, bool active) {
  HWND hWnd = platform::HandleOfBackendWindow(window);
  if (hWnd == nullptr) return;
  WPARAM state = active ? WA_ACTIVE : WA_INACTIVE;
  if (IsIconic(hWnd)) state |= static_cast<WPARAM>(1) << 16;
  SendMessageW(hWnd, WM_ACTIVATE, state, 0);
}

void core::OnWindowMoved(backend::WindowId window, int x, int y) {
  HWND hWnd = platform::HandleOfBackendWindow(window);
  if (hWnd == nullptr) return;
  auto position = static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
                  (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
  SendMessageW(hWnd, WM_MOVE, 0, static_cast<LPARAM>(position));
}

void core::OnWindowCloseRequested(backend::WindowId window) {
  HWND hWnd = platform::HandleOfBackendWindow(window);
  if (hWnd != nullptr) SendMessageW(hWnd, WM_CLOSE, 0, 0);
}
