// What the core's parts share among themselves: the window table, the frames and
// the posting of completions. Not for the shell: it sees only the Win32 names.
#ifndef QUELVANE_PLATFORM_COMMON_CORE_H_
#define QUELVANE_PLATFORM_COMMON_CORE_H_

#include <functional>

#include "platform/backend.h"
#include "platform/win32.h"

namespace platform {

// The backend's window behind a handle; 0 when the handle names no live window.
backend::WindowId BackendWindowOf(HWND hWnd);

// Makes `brush` the background of hWnd's class and returns the class's brush before (the
// registered one at first), as Win32's SetClassLongPtrW(GCLP_HBRBACKGROUND) does; 0 when
// hWnd names no live window.
LONG_PTR ExchangeClassBackground(HWND hWnd, LONG_PTR brush);

// Queues a task that DispatchMessageW runs later on the UI thread, like a posted message.
void PostCompletion(std::function<void()> task);

// The window's style word from its creation on; its timers and frame go with it.
void RememberStyle(HWND hWnd, DWORD style);
void ForgetFrameAndTimers(HWND hWnd);

// The layer's own message that carries a completion (below WM_USER: no program uses it).
constexpr UINT kCompletionMessage = 0x03F0;

}  // namespace platform

#endif  // QUELVANE_PLATFORM_COMMON_CORE_H_
