// The module's resources (icon 101 built into the binary, the arrow cursor) and message
// boxes, which the backend shows.
#include <cstdint>

#include "platform/backend.h"
#include "platform/common/core.h"
#include "platform/common/module.h"
#include "platform/common/observer.h"
#include "platform/resources.h"

namespace platform {
namespace {

constexpr std::uintptr_t kModuleValue = 0x400000;
constexpr std::uintptr_t kIconBase = 0x10000;  // an icon handle is this plus its resource id
constexpr std::uintptr_t kArrowCursor = 0x20000 + 32512;

HICON IconHandle(int resourceId) {
  return reinterpret_cast<HICON>(kIconBase + static_cast<std::uintptr_t>(resourceId));
}

}  // namespace

HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(kModuleValue); }

IconBytes IconBytesOf(HICON icon) {
  IconBytes bytes;
  if (IconResourceOf(icon) != 0) {
    bytes.data = quelvane_res::kIconPng;
    bytes.size = quelvane_res::kIconPngSize;
  }
  return bytes;
}

int IconResourceOf(HICON icon) {
  bool ours = icon != nullptr && icon == IconHandle(quelvane_res::kIconResourceId);
  return ours ? quelvane_res::kIconResourceId : 0;
}

bool IsArrowCursor(HCURSOR cursor) {
  return cursor != nullptr && cursor == reinterpret_cast<HCURSOR>(kArrowCursor);
}

}  // namespace platform

// The module holds one icon, resource 101; names and other ids find nothing.
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  bool found = instance == platform::ModuleInstance() && IS_INTRESOURCE(name) &&
               reinterpret_cast<std::uintptr_t>(name) ==
                   static_cast<std::uintptr_t>(quelvane_res::kIconResourceId);
  platform::Observer().OnLoadIconW(name, found);
  return found ? platform::IconHandle(quelvane_res::kIconResourceId) : nullptr;
}

// The system's cursors need no instance; only the arrow is there.
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  bool found = instance == nullptr && name == IDC_ARROW;
  platform::Observer().OnLoadCursorW(found);
  return found ? reinterpret_cast<HCURSOR>(platform::kArrowCursor) : nullptr;
}

// Only an OK button is offered, so the answer is always OK.
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  platform::Observer().OnMessageBoxW(owner, text, caption, type);
  backend::ShowMessageBox(platform::BackendWindowOf(owner), text ? text : L"",
                          caption ? caption : L"Error");
  return IDOK;
}
