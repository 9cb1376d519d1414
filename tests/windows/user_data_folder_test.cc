// The browser request on Windows: the shell, linked against a recording stand-in of the
// WebView2 loader's entry, passes %LOCALAPPDATA%\Quelvane as the user data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/webview2.h"
#include "shell/browser_host.h"

namespace {

struct EnvironmentRequest {
  int calls = 0;
  bool browserFolderGiven = false;
  bool userDataFolderGiven = false;
  std::wstring userDataFolder;
  bool optionsGiven = false;
  bool handlerGiven = false;
};

EnvironmentRequest recorded;

}  // namespace

// Stands in for WebView2Loader.dll: records what it is asked for and fails as a machine
// without the runtime does, so the shell must not touch an environment.
STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  ++recorded.calls;
  recorded.browserFolderGiven = browserExecutableFolder != nullptr;
  recorded.userDataFolderGiven = userDataFolder != nullptr;
  if (userDataFolder != nullptr) recorded.userDataFolder = userDataFolder;
  recorded.optionsGiven = environmentOptions != nullptr;
  recorded.handlerGiven = environmentCreatedHandler != nullptr;
  if (environmentCreatedHandler != nullptr) {
    environmentCreatedHandler->AddRef();
    environmentCreatedHandler->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
    environmentCreatedHandler->Release();
  }
  return S_OK;
}

// A runtime is installed: the shell goes on to ask for the environment.
STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* versionInfo) {
  static const wchar_t kVersion[] = L"120.0.0.0";
  *versionInfo = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof kVersion));
  CopyMemory(*versionInfo, kVersion, sizeof kVersion);
  return S_OK;
}

namespace {

TEST(BrowserRequest, PassesTheLocalAppDataFolderOfQuelvane) {
  const wchar_t* localAppData = _wgetenv(L"LOCALAPPDATA");
  ASSERT_NE(localAppData, nullptr);
  ASSERT_NE(localAppData[0], L'\0');

  RequestBrowser(nullptr);

  EXPECT_EQ(recorded.calls, 1);
  EXPECT_FALSE(recorded.browserFolderGiven);
  ASSERT_TRUE(recorded.userDataFolderGiven);
  EXPECT_EQ(recorded.userDataFolder, std::wstring(localAppData) + L"\\Quelvane");
  EXPECT_FALSE(recorded.optionsGiven);
  EXPECT_TRUE(recorded.handlerGiven);
  // The failed environment leaves the browser uncreated.
  EXPECT_FALSE(browserController);
  EXPECT_FALSE(browserView);
}

}  // namespace
