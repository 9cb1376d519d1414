// COM's own calls that the shell makes: the apartment (one UI thread, nothing to join) and
// freeing memory that the layer handed out (strings from getters, made with malloc).
#include <cstdlib>

#include "platform/common/observer.h"
#include "platform/win32.h"

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD coInit) {
  platform::Observer().OnCoInitializeEx(coInit);
  return S_OK;
}

void WINAPI CoUninitialize() { platform::Observer().OnCall("CoUninitialize"); }

void WINAPI CoTaskMemFree(LPVOID memory) { std::free(memory); }
