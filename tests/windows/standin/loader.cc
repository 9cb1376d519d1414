// The stand-in's WebView2Loader.dll entry points, as the SDK documents them: the version
// of the runtime, and environment creation that needs a single-threaded apartment,
// returns at once and completes later from the caller's message loop.
#include "standin.h"

using standin::Record;
using standin::Text;

namespace {

// An array, not a pointer, so that sizeof counts the characters and the closing zero in bytes; the
// allocation and the copy below both rely on that.
const wchar_t kVersion[] = L"120.0.2210.61";

// The environment needs COM in a single-threaded apartment on the calling thread.
HRESULT CheckApartment() {
  // "none" means COM was not initialized on this thread; a name other than "STA" means it was, but
  // in another kind of apartment.
  std::string apartment = standin::ApartmentName();
  if (apartment == "none") return CO_E_NOTINITIALIZED;
  if (apartment != "STA") return RPC_E_CHANGED_MODE;
  return S_OK;
}

}  // namespace

STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder,
                                                    LPWSTR* versionInfo) {
  Record("GetAvailableCoreWebView2BrowserVersionString folder=" + Text(browserExecutableFolder));
  // Once the pointer is known to be good it is set to null, so a failure further down leaves the
  // caller with null instead of an uninitialized pointer.
  if (versionInfo == nullptr) return E_POINTER;
  *versionInfo = nullptr;
  if (standin::ChosenRuntime() == standin::Runtime::Missing) {
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  *versionInfo = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof kVersion));
  if (*versionInfo == nullptr) return E_OUTOFMEMORY;
  // The block comes from COM's task allocator and passes to the caller, who frees it with
  // CoTaskMemFree.
  CopyMemory(*versionInfo, kVersion, sizeof kVersion);
  return S_OK;
}

STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  Record("CreateCoreWebView2EnvironmentWithOptions folder=" + Text(browserExecutableFolder) +
         " userData=" + Text(userDataFolder) +
         " options=" + (environmentOptions != nullptr ? "yes" : "(null)"));
  if (environmentCreatedHandler == nullptr) return E_POINTER;
  // Checked before the runtime is looked for: a thread in the wrong apartment gets the apartment's
  // error even in the mode without a runtime.
  HRESULT apartment = CheckApartment();
  if (FAILED(apartment)) {
    Record("-> " + standin::HresultText(apartment));
    return apartment;
  }
  if (standin::ChosenRuntime() == standin::Runtime::Missing) {
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  // The posted task copies this reference, so the handler stays alive after the caller releases
  // its own.
  ComRef<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler;
  handler = environmentCreatedHandler;
  standin::Post([handler] {
    // By now the call itself has returned S_OK, so this failure reaches the client through the
    // handler alone.
    if (standin::ChosenRuntime() == standin::Runtime::EnvironmentFails) {
      Record("invoke EnvironmentCompletedHandler " + standin::HresultText(E_ACCESSDENIED) +
             " no environment");
      handler->Invoke(E_ACCESSDENIED, nullptr);
      return;
    }
    ComRef<ICoreWebView2Environment> environment;
    ICoreWebView2Environment* made = standin::NewEnvironment();
    environment = made;
    // NewEnvironment hands over the creation reference and the assignment added another. Dropping
    // the first leaves `environment` as the sole owner, so the object goes after Invoke unless the
    // handler kept a reference.
    made->Release();
    Record("invoke EnvironmentCompletedHandler " + standin::HresultText(S_OK) + " environment");
    handler->Invoke(S_OK, environment.Get());
  });
  return S_OK;
}

STDAPI CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr,
                                                  environmentCreatedHandler);
}

STDAPI GetAvailableCoreWebView2BrowserVersionStringWithOptions(PCWSTR browserExecutableFolder,
                                                               ICoreWebView2EnvironmentOptions*,
                                                               LPWSTR* versionInfo) {
  // The options are ignored; the answer and the recorded line are those of the plain call.
  return GetAvailableCoreWebView2BrowserVersionString(browserExecutableFolder, versionInfo);
}

STDAPI CompareBrowserVersions(PCWSTR, PCWSTR, int*) {
  Record("CompareBrowserVersions -> E_NOTIMPL");
  return E_NOTIMPL;
}
