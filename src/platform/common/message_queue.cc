// The UI thread's message queue: posted messages and completions in order, the quit
// message after the posted ones, GetMessageW running the backend while it is empty.
#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "platform/common/core.h"
#include "platform/common/no_destructor.h"
#include "platform/common/observer.h"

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
  static NoDestructor<QueueState> queue;
  return *queue.get();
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

bool IsCompletion(const MSG& msg) {
  return msg.hwnd == nullptr && msg.message == kCompletionMessage;
}

// The next message to hand out. Once the quit message is posted, the program's own
// posted messages still come first, but browser completions no longer do: the loop ends
// without waiting for them, as it would for a browser still being made.
std::deque<MSG>::iterator NextMessage(QueueState& queue) {
  if (!queue.quitPosted) return queue.messages.begin();
  return std::find_if_not(queue.messages.begin(), queue.messages.end(), IsCompletion);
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

}  // namespace platform

bool core::HasQueuedMessage() {
  return !platform::Queue().messages.empty() || platform::Queue().quitPosted;
}

// Filters are not supported: the program reads every message of the thread.
BOOL WINAPI GetMessageW(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax) {
  if (msg == nullptr) return -1;
  bool filtered = hWnd != nullptr || filterMin != 0 || filterMax != 0;
  platform::Observer().OnGetMessageW(filtered);
  platform::QueueState& queue = platform::Queue();
  for (;;) {
    auto next = platform::NextMessage(queue);
    if (next != queue.messages.end()) {
      *msg = *next;
      queue.messages.erase(next);
      return TRUE;
    }
    if (queue.quitPosted) {
      queue.quitPosted = false;
      *msg = platform::MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
      platform::Observer().OnQuitMessageRead(queue.quitCode);
      return FALSE;
    }
    backend::WaitForEvents();
  }
}

// There are no keyboard messages to translate into characters.
BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (msg != nullptr) platform::Observer().OnTranslateMessage(msg->message);
  return FALSE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  platform::Observer().OnDispatchMessageW(msg->message);
  if (platform::IsCompletion(*msg)) {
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
  platform::Observer().OnPostQuitMessage(exitCode);
  platform::Queue().quitPosted = true;
  platform::Queue().quitCode = exitCode;
}
