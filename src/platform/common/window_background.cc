// Solid brushes and the window background they paint: the layer's GDI is only what a
// window's class background needs, handed to the backend as a colour.
#include <cstdint>
#include <map>
#include <string>

#include "platform/backend.h"
#include "platform/common/core.h"
#include "platform/common/no_destructor.h"
#include "platform/common/observer.h"

namespace platform {
namespace {

// Brushes by handle value; the values start far above the system colour brushes (1..31).
struct Brushes {
  std::map<std::uintptr_t, COLORREF> colours;
  std::uintptr_t nextHandle = 0x1000;
};

Brushes& Table() {
  static NoDestructor<Brushes> brushes;
  return *brushes.get();
}

backend::Colour ColourOf(COLORREF colour) {
  backend::Colour given;
  given.red = static_cast<unsigned char>(colour & 0xff);
  given.green = static_cast<unsigned char>((colour >> 8) & 0xff);
  given.blue = static_cast<unsigned char>((colour >> 16) & 0xff);
  return given;
}

}  // namespace
}  // namespace platform

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
  platform::Brushes& table = platform::Table();
  std::uintptr_t handle = table.nextHandle++;
  table.colours[handle] = colour;
  platform::Observer().OnCall(("CreateSolidBrush " + std::to_string(colour)).c_str());
  return reinterpret_cast<HBRUSH>(handle);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  return platform::Table().colours.erase(reinterpret_cast<std::uintptr_t>(object)) > 0 ? TRUE
                                                                                       : FALSE;
}

LONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int index, LONG_PTR value) {
  platform::Observer().OnCall(("SetClassLongPtrW " + std::to_string(index)).c_str());
  backend::WindowId window = platform::BackendWindowOf(hWnd);
  if (index != GCLP_HBRBACKGROUND || window == 0) return 0;
  LONG_PTR previous = platform::ExchangeClassBackground(hWnd, value);
  platform::Brushes& table = platform::Table();
  auto found = table.colours.find(static_cast<std::uintptr_t>(value));
  backend::Colour colour;  // a system colour: the backend's own background
  colour.alpha = 0;
  if (found != table.colours.end()) colour = platform::ColourOf(found->second);
  backend::SetWindowBackground(window, colour);
  return previous;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL) {
  return platform::BackendWindowOf(hWnd) != 0 ? TRUE : FALSE;
}
