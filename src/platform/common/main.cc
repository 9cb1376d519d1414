// main() of the platform layer: enters the program through WinMain, as the Windows C
// runtime does for a GUI program (no command line, the default show command).
#include "platform/common/module.h"
#include "platform/win32.h"

int main() {
  char commandLine[] = "";
  return WinMain(platform::ModuleInstance(), nullptr, commandLine, SW_SHOWDEFAULT);
}
