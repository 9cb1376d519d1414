// The UI thread's message queue: posted messages and completions in order, the quit
// message after them, GetMessageW running the backend while the queue is empty.
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "platform/common/call_log.h"
#include "platform/common/core.h"

namespace platform {
namespace {

struct QueueState {
  std::deque<MSG> messages;
  std::map<LPARAM, std::function<void()>> completions;
  LPARAM nextCompletion = 1;
  bool quitPosted = false;
  int quitCode = 0;
};

QueueState& Queue() {
  static QueueState* queue = new QueueState;  // outlives every static destructor
  return *queue;
}

// Completions still queued when the process ends drop their handler references.
struct PendingCompletionsAtExit {
  ~PendingCompletionsAtExit() {
    std::map<LPARAM, std::function<void()>> pending;
    pending.swap(Queue().completions);
  }
} pendingCompletionsAtExit;

MSG MakeMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = hWnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  return msg;
}

LRESULT RunCompletion(LPARAM id) {
  QueueState& queue = Queue();
  auto found = queue.completions.find(id);
  if (found == queue.completions.end()) return 0;
  std::function<void()> task = std::move(found->second);
  queue.completions.erase(found);
  task();
  return 0;
}

}  // namespace

void PostCompletion(std::function<void()> task) {
  QueueState& queue = Queue();
  LPARAM id = queue.nextCompletion++;
  queue.completions.emplace(id, std::move(task));
  queue.messages.push_back(MakeMessage(nullptr, kCompletionMessage, 0, id));
}

std::string HresultText(HRESULT code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(code));
  return buffer;
}

}  // namespace platform

bool core::HasQueuedMessage() {
  return !platform::Queue().messages.empty() || platform::Queue().quitPosted;
}

// Filters are not supported: the program reads every message of the thread.
BOOL WINAPI GetMessageW(MSG* msg, HWND, UINT, UINT) {
  if (msg == nullptr) return -1;
  platform::LogCall("GetMessageW");
  platform::QueueState& queue = platform::Queue();
  for (;;) {
    if (!queue.messages.empty()) {
      *msg = queue.messages.front();
      queue.messages.pop_front();
      return TRUE;
    }
    if (queue.quitPosted) {
      queue.quitPosted = false;
      *msg = platform::MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
      platform::LogCall("GetMessageW -> WM_QUIT " + std::to_string(queue.quitCode));
      return FALSE;
    }
    backend::WaitForEvents();
  }
}

// There are no keyboard messages to translate into characters.
BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->hwnd == nullptr && msg->message == platform::kCompletionMessage) {
    return platform::RunCompletion(msg->lParam);
  }
  if (msg->hwnd == nullptr) return 0;
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI PostMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hWnd != nullptr && platform::BackendWindowOf(hWnd) == 0) return FALSE;
  platform::Queue().messages.push_back(platform::MakeMessage(hWnd, message, wParam, lParam));
  return TRUE;
}

// As on Windows, the quit message comes once the posted messages ahead of it are read.
void WINAPI PostQuitMessage(int exitCode) {
  platform::LogCall("PostQuitMessage " + std::to_string(exitCode));
  platform::Queue().quitPosted = true;
  platform::Queue().quitCode = exitCode;
}
