// The module's resources (icon 101 built into the binary, the arrow cursor) and message
// boxes, which the backend shows.
#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/common/call_log.h"
#include "platform/common/module.h"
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
  if (icon == IconHandle(quelvane_res::kIconResourceId)) {
    bytes.data = quelvane_res::kIconPng;
    bytes.size = quelvane_res::kIconPngSize;
  }
  return bytes;
}

std::string InstanceName(HINSTANCE instance) {
  if (instance == nullptr) return "none";
  return instance == ModuleInstance() ? "module" : "unknown";
}

std::string IconName(HICON icon) {
  if (icon == nullptr) return "none";
  if (icon == IconHandle(quelvane_res::kIconResourceId)) {
    return std::to_string(quelvane_res::kIconResourceId);
  }
  return "unknown";
}

std::string CursorName(HCURSOR cursor) {
  if (cursor == nullptr) return "none";
  return cursor == reinterpret_cast<HCURSOR>(kArrowCursor) ? "arrow" : "unknown";
}

}  // namespace platform

// The module holds one icon, resource 101; names and other ids find nothing.
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  bool found = instance == platform::ModuleInstance() && IS_INTRESOURCE(name) &&
               reinterpret_cast<std::uintptr_t>(name) ==
                   static_cast<std::uintptr_t>(quelvane_res::kIconResourceId);
  platform::LogCall(std::string("LoadIconW ") +
                    (IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<std::uintptr_t>(name))
                                          : platform::LogText(name)) +
                    (found ? "" : " -> none"));
  return found ? platform::IconHandle(quelvane_res::kIconResourceId) : nullptr;
}

// The system's cursors need no instance; only the arrow is there.
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  bool found = instance == nullptr && name == IDC_ARROW;
  platform::LogCall(std::string("LoadCursorW ") + (found ? "arrow" : "-> none"));
  return found ? reinterpret_cast<HCURSOR>(platform::kArrowCursor) : nullptr;
}

// Only an OK button is offered, so the answer is always OK.
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  platform::LogCall("MessageBoxW \"" + platform::LogText(text) + "\" \"" +
                    platform::LogText(caption) + "\" type=" + std::to_string(type) +
                    (owner ? " owner" : ""));
  backend::ShowMessageBox(text ? text : L"", caption ? caption : L"Error");
  return IDOK;
}
