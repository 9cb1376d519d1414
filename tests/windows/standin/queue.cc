// Completions of the stand-in, as the runtime delivers them: queued per thread and run
// from that thread's message loop, through a message-only window of the stand-in's own.
#include <deque>
#include <map>

#include "standin.h"

namespace standin {
namespace {

constexpr UINT kRunTasks = WM_APP + 0x51;
const wchar_t kQueueClass[] = L"QuelvaneStandInQueue";

struct ThreadQueue {
  HWND window = nullptr;
  std::deque<std::function<void()>> tasks;
};

thread_local ThreadQueue queue;

LRESULT CALLBACK QueueProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kRunTasks) return DefWindowProcW(window, message, wParam, lParam);
  // One task a message: a task may post more, or run a loop of its own (a message box).
  if (!queue.tasks.empty()) {
    std::function<void()> task = std::move(queue.tasks.front());
    queue.tasks.pop_front();
    task();
  }
  return 0;
}

HWND QueueWindow() {
  if (queue.window != nullptr) return queue.window;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = QueueProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kQueueClass;
  RegisterClassExW(&windowClass);  // fails harmlessly once registered by another thread
  queue.window = CreateWindowExW(0, kQueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  return queue.window;
}

}  // namespace

void Post(std::function<void()> task) {
  queue.tasks.push_back(std::move(task));
  PostMessageW(QueueWindow(), kRunTasks, 0, 0);
}

}  // namespace standin
