// The window that stands for the browser inside the host's window: it paints the address
// it was told to open, records the keys and the focus that reach it, times failures and
// hears the test's requests of the page.
#include <map>

#include "standin.h"

namespace standin {
namespace {

struct Page {
  std::wstring address;
  int reloads = 0;
  std::map<UINT_PTR, std::function<void()>> timers;
  UINT_PTR nextTimer = 1;
  std::function<void(PageRequest)> asked;
};

UINT PageRequestMessage() {
  static const UINT message = RegisterWindowMessageW(kPageRequestMessage);
  return message;
}

std::map<HWND, Page>& Pages() {
  static std::map<HWND, Page> pages;
  return pages;
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const Page& page = Pages()[window];
  std::wstring text = page.address + L"\nreloads: " + std::to_wstring(page.reloads);
  DrawTextW(dc, text.c_str(), -1, &area, DT_LEFT | DT_TOP | DT_NOPREFIX);
  EndPaint(window, &paint);
}

// Runs the timer's task once from the loop; the task may destroy the window.
void RunTimer(HWND window, UINT_PTR id) {
  KillTimer(window, id);
  Page& page = Pages()[window];
  auto found = page.timers.find(id);
  if (found == page.timers.end()) return;
  std::function<void()> task = std::move(found->second);
  page.timers.erase(found);
  Post(std::move(task));
}

// The page's answer runs from the loop after this message; it may destroy the window.
void AskPage(HWND window, WPARAM request) {
  Record("the page is asked " + std::to_string(request));
  std::function<void(PageRequest)> asked = Pages()[window].asked;
  if (asked) Post([asked, request] { asked(static_cast<PageRequest>(request)); });
}

LRESULT CALLBACK BrowserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PageRequestMessage()) {
    AskPage(window, wParam);
    return 0;
  }
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_SETFOCUS:
      Record("browser window got the focus");
      return 0;
    case WM_KILLFOCUS:
      Record("browser window lost the focus");
      return 0;
    case WM_KEYDOWN:
      Record("browser window key down " + std::to_string(wParam));
      return 0;
    case WM_CHAR: {
      wchar_t typed[2] = {static_cast<wchar_t>(wParam), 0};
      Record("browser window char " + Text(typed));
      return 0;
    }
    case WM_TIMER:
      RunTimer(window, wParam);
      return 0;
    case WM_NCDESTROY:
      Pages().erase(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

HWND CreateBrowserWindow(HWND parent) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = BrowserProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kBrowserClass;
  RegisterClassExW(&windowClass);  // fails harmlessly when already registered
  HWND window = CreateWindowExW(0, kBrowserClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window != nullptr) Pages()[window] = Page();
  return window;
}

void SetBrowserWindowPage(HWND window, const std::wstring& address, int reloads) {
  if (Pages().count(window) == 0) return;
  Page& page = Pages()[window];
  page.address = address;
  page.reloads = reloads;
  InvalidateRect(window, nullptr, TRUE);
}

void FailAfter(HWND window, DWORD afterMs, std::function<void()> failed) {
  if (Pages().count(window) == 0) return;
  Page& page = Pages()[window];
  UINT_PTR id = page.nextTimer++;
  page.timers[id] = std::move(failed);
  SetTimer(window, id, afterMs, nullptr);
}

void WhenPageAsks(HWND window, std::function<void(PageRequest)> asked) {
  if (Pages().count(window) != 0) Pages()[window].asked = std::move(asked);
}

}  // namespace standin
