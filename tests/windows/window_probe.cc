// Looks at the client's window from inside Wine, where X cannot tell a Win32 window class:
// waits for the top-level window of a class and title, then prints what a test checks.
// Usage: window_probe CLASS TITLE TIMEOUT_MS [WIDTH HEIGHT]
//   Without a size: prints "size W H", "responsive 0|1" and
//   "windows N" (visible top-level windows of that process, message boxes included).
//   With a size: waits until the window's outer size is that, and prints the same.
// Exits 0 when the window was found (and reached the size), 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
  DWORD_PTR ignored = 0;
  bool answered =
      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &ignored) != 0;
  std::printf("responsive %d\n", answered ? 1 : 0);
  Count count = {0, 0};
  GetWindowThreadProcessId(window, &count.process);
  EnumWindows(CountVisible, reinterpret_cast<LPARAM>(&count));
  std::printf("windows %d\n", count.windows);
}

}  // namespace

int main(int argc, char** argv) {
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
