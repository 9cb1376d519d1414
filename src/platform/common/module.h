// The program's module as the layer sees it: its instance handle, the icon and cursor
// handles that LoadIconW and LoadCursorW give, and the bytes behind an icon.
#ifndef QUELVANE_PLATFORM_COMMON_MODULE_H_
#define QUELVANE_PLATFORM_COMMON_MODULE_H_

#include <cstddef>

#include "platform/win32.h"

namespace platform {

// The instance handle that main() gives WinMain.
HINSTANCE ModuleInstance();

struct IconBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// The PNG bytes of an icon handle from LoadIconW; empty for any other handle.
IconBytes IconBytesOf(HICON icon);

// The resource id behind an icon handle from LoadIconW; 0 for any other handle.
int IconResourceOf(HICON icon);

// True for the handle LoadCursorW gives for the arrow.
bool IsArrowCursor(HCURSOR cursor);

}  // namespace platform

#endif  // QUELVANE_PLATFORM_COMMON_MODULE_H_
