// Looks at the client's window from inside Wine, where X cannot tell a Win32 window class:
// waits for the top-level window of a class and title, then prints what a test checks.
// Usage: window_probe CLASS TITLE TIMEOUT_MS [WIDTH HEIGHT]
//   Without a size: prints "size W H", "client W H", "minimised 0|1", "responsive 0|1",
//   "windows N" (visible top-level windows of that process, message boxes included),
//   "rect L T R B" (the window's, on the screen), "monitor L T R B" (its monitor's) and
//   "frame 0|1" (whether it has a caption or a sizing frame).
//   With a size: waits until the window's outer size is that, and prints the same.
// Exits 0 when the window was found (and reached the size), 1 otherwise.
// Usage: window_probe --message-box TITLE TIMEOUT_MS
//   Waits for a message box of that title, prints "text T" (its text, line ends as \n)
//   and "owner CLASS" (the class of its owner window), then presses its OK button.
// Usage: window_probe --texts TITLE TIMEOUT_MS
//   Waits for a top-level window of that title, prints "text T" for each of its visible
//   child windows that has a text.
// Usage: window_probe --click TITLE BUTTON TIMEOUT_MS
//   Waits for a visible, enabled button labelled BUTTON ("&" left out) in the top-level
//   window of that title and clicks it.
// Usage: window_probe --page REQUEST TIMEOUT_MS
//   Asks the stand-in runtime's page in the window "Quelvane" of class "DesktopApp" to
//   act: REQUEST is window-close, full-screen-on, full-screen-off, post-colour (the page
//   posts its background colour's report) or post-no-colour (a new document of the page
//   reports it has no colour yet).
// Usage: window_probe --start-minimised PROGRAM
//   Starts the program as a shortcut set to "Minimized" does (SW_SHOWMINNOACTIVE), with
//   this process's standard handles, and exits with its exit code.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "standin/page_requests.h"

namespace {

constexpr UINT kAnswerMs = 2000;

std::wstring Widen(const char* text) {
  std::wstring wide;
  for (; *text; ++text) wide.push_back(static_cast<unsigned char>(*text));
  return wide;
}

struct Count {
  DWORD process;
  int windows;
};

BOOL CALLBACK CountVisible(HWND window, LPARAM data) {
  Count* count = reinterpret_cast<Count*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == count->process && IsWindowVisible(window)) ++count->windows;
  return TRUE;
}

bool HasSize(HWND window, int width, int height) {
  RECT rect;
  return GetWindowRect(window, &rect) && rect.right - rect.left == width &&
         rect.bottom - rect.top == height;
}

void Report(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  std::printf("size %ld %ld\n", rect.right - rect.left, rect.bottom - rect.top);
  RECT client = {};
  GetClientRect(window, &client);
  std::printf("client %ld %ld\n", client.right, client.bottom);
  std::printf("minimised %d\n", IsIconic(window) ? 1 : 0);
  DWORD_PTR ignored = 0;
  bool answered =
      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &ignored) != 0;
  std::printf("responsive %d\n", answered ? 1 : 0);
  Count count = {0, 0};
  GetWindowThreadProcessId(window, &count.process);
  EnumWindows(CountVisible, reinterpret_cast<LPARAM>(&count));
  std::printf("windows %d\n", count.windows);
  std::printf("rect %ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& area = monitor.rcMonitor;
  std::printf("monitor %ld %ld %ld %ld\n", area.left, area.top, area.right, area.bottom);
  LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  std::printf("frame %d\n", (style & (WS_CAPTION | WS_THICKFRAME)) != 0 ? 1 : 0);
}

std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c == L'\r') continue;
    if (c == L'\n') {
      out += "\\n";
      continue;
    }
    char bytes[8];
    int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
    out.append(bytes, n > 0 ? n : 0);
  }
  return out;
}

// The longest text among the box's static controls: the message itself (the icon's static
// has none).
BOOL CALLBACK LongestStatic(HWND child, LPARAM data) {
  wchar_t className[32] = L"";
  GetClassNameW(child, className, 32);
  if (lstrcmpiW(className, L"Static") != 0) return TRUE;
  wchar_t text[4096] = L"";
  GetWindowTextW(child, text, 4096);
  std::wstring* longest = reinterpret_cast<std::wstring*>(data);
  if (lstrlenW(text) > static_cast<int>(longest->size())) *longest = text;
  return TRUE;
}

// The box's message, once it has one: the box can be found while it is still being made,
// before its dialog set the text (seen under Wine as an empty text).
std::wstring MessageOf(HWND box) {
  std::wstring text;
  EnumChildWindows(box, LongestStatic, reinterpret_cast<LPARAM>(&text));
  return text;
}

int ReadMessageBox(const std::wstring& title, ULONGLONG deadline) {
  HWND box = nullptr;
  std::wstring text;
  while ((box = FindWindowW(L"#32770", title.c_str())) == nullptr ||
         (text = MessageOf(box)).empty()) {
    if (GetTickCount64() > deadline) {
      std::printf(box == nullptr ? "no message box\n" : "a message box without text\n");
      return 1;
    }
    Sleep(50);
  }
  wchar_t owner[64] = L"";
  GetClassNameW(GetWindow(box, GW_OWNER), owner, 64);
  std::printf("text %s\nowner %s\n", Utf8(text).c_str(), Utf8(owner).c_str());
  std::fflush(stdout);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return 0;
}

std::wstring TextOf(HWND window) {
  wchar_t text[4096] = L"";
  GetWindowTextW(window, text, 4096);
  return text;
}

struct TitleSearch {
  std::wstring title;
  HWND found;
};

// NSIS ends its captions with a blank ("Quelvane Setup "): titles are compared without.
BOOL CALLBACK MatchTitle(HWND window, LPARAM data) {
  TitleSearch* search = reinterpret_cast<TitleSearch*>(data);
  std::wstring text = TextOf(window);
  while (!text.empty() && text.back() == L' ') text.pop_back();
  if (text != search->title || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindTopLevel(const std::wstring& title) {
  TitleSearch search = {title, nullptr};
  EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForTopLevel(const std::wstring& title, ULONGLONG deadline) {
  HWND window = nullptr;
  while ((window = FindTopLevel(title)) == nullptr && GetTickCount64() < deadline) Sleep(50);
  return window;
}

BOOL CALLBACK CollectVisible(HWND child, LPARAM data) {
  if (IsWindowVisible(child)) reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
  return TRUE;
}

std::vector<HWND> VisibleChildren(HWND window) {
  std::vector<HWND> children;
  EnumChildWindows(window, CollectVisible, reinterpret_cast<LPARAM>(&children));
  return children;
}

int PrintTexts(const std::wstring& title, ULONGLONG deadline) {
  HWND window = WaitForTopLevel(title, deadline);
  if (window == nullptr) {
    std::printf("no window\n");
    return 1;
  }
  for (HWND child : VisibleChildren(window)) {
    std::wstring text = TextOf(child);
    if (!text.empty()) std::printf("text %s\n", Utf8(text).c_str());
  }
  return 0;
}

std::wstring WithoutAmpersands(std::wstring text) {
  std::wstring plain;
  for (wchar_t c : text) {
    if (c != L'&') plain.push_back(c);
  }
  return plain;
}

int ClickButton(const std::wstring& title, const std::wstring& label, ULONGLONG deadline) {
  for (;;) {
    HWND window = FindTopLevel(title);
    for (HWND child : window != nullptr ? VisibleChildren(window) : std::vector<HWND>()) {
      wchar_t className[32] = L"";
      GetClassNameW(child, className, 32);
      if (lstrcmpiW(className, L"Button") == 0 && IsWindowEnabled(child) &&
          WithoutAmpersands(TextOf(child)) == label) {
        PostMessageW(child, BM_CLICK, 0, 0);
        return 0;
      }
    }
    if (GetTickCount64() > deadline) {
      std::printf("no button\n");
      return 1;
    }
    Sleep(50);
  }
}

int AskPage(const std::string& request, ULONGLONG deadline) {
  WPARAM code = request == "window-close"      ? standin::kPageCallsWindowClose
                : request == "full-screen-on"  ? standin::kPageEntersFullScreen
                : request == "full-screen-off" ? standin::kPageLeavesFullScreen
                : request == "post-colour"     ? standin::kPagePostsColour
                : request == "post-no-colour"  ? standin::kPagePostsNoColour
                                               : 0;
  if (code == 0) {
    std::fprintf(stderr, "unknown request %s\n", request.c_str());
    return 2;
  }
  HWND page = nullptr;
  for (;;) {
    HWND window = FindWindowW(L"DesktopApp", L"Quelvane");
    page = window != nullptr ? FindWindowExW(window, nullptr, standin::kBrowserClass, nullptr)
                             : nullptr;
    if (page != nullptr || GetTickCount64() > deadline) break;
    Sleep(50);
  }
  if (page == nullptr) {
    std::printf("no page\n");
    return 1;
  }
  return PostMessageW(page, RegisterWindowMessageW(standin::kPageRequestMessage), code, 0) ? 0 : 1;
}

int StartMinimised(const char* program) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_SHOWMINNOACTIVE;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring commandLine = L"\"" + Widen(program) + L"\"";
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "cannot start %s\n", program);
    return 255;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 255;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--start-minimised") return StartMinimised(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--texts") {
    return PrintTexts(Widen(argv[2]), GetTickCount64() + std::strtoul(argv[3], nullptr, 10));
  }
  if (argc == 5 && std::string(argv[1]) == "--click") {
    return ClickButton(Widen(argv[2]), Widen(argv[3]),
                       GetTickCount64() + std::strtoul(argv[4], nullptr, 10));
  }
  if (argc == 4 && std::string(argv[1]) == "--page") {
    return AskPage(argv[2], GetTickCount64() + std::strtoul(argv[3], nullptr, 10));
  }
  if (argc == 4 && std::string(argv[1]) == "--message-box") {
    return ReadMessageBox(Widen(argv[2]), GetTickCount64() + std::strtoul(argv[3], nullptr, 10));
  }
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: window_probe CLASS TITLE TIMEOUT_MS [WIDTH HEIGHT]\n");
    return 2;
  }
  std::wstring className = Widen(argv[1]), title = Widen(argv[2]);
  ULONGLONG deadline = GetTickCount64() + std::strtoul(argv[3], nullptr, 10);
  bool sized = argc == 6;
  int width = sized ? std::atoi(argv[4]) : 0, height = sized ? std::atoi(argv[5]) : 0;
  HWND window = nullptr;
  // The window and its size come from another process: look again until the deadline.
  for (;;) {
    window = FindWindowW(className.c_str(), title.c_str());
    if (window != nullptr && (!sized || HasSize(window, width, height))) break;
    if (GetTickCount64() > deadline) break;
    Sleep(50);
  }
  if (window == nullptr) {
    std::printf("no window\n");
    return 1;
  }
  Report(window);
  std::fflush(stdout);
  return !sized || HasSize(window, width, height) ? 0 : 1;
}
