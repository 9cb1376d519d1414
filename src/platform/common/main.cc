// main() of the platform layer: starts the browser engine early, then enters the program
// through WinMain, as the Windows C runtime does (no command line, the default show command),
// and lets the engine finish its writes before the process ends.
#include "platform/backend.h"
#include "platform/common/module.h"
#include "platform/win32.h"

int main() {
  backend::StartEarly();
  char commandLine[] = "";
  int code = WinMain(platform::ModuleInstance(), nullptr, commandLine, SW_SHOWDEFAULT);
  backend::FinishBeforeExit();
  return code;
}
