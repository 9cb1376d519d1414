// What a test may ask of the stand-in's page while the client runs: window_probe posts the
// registered message below to the browser's window, which acts as the page would.
#ifndef QUELVANE_TESTS_WINDOWS_STANDIN_PAGE_REQUESTS_H_
#define QUELVANE_TESTS_WINDOWS_STANDIN_PAGE_REQUESTS_H_

namespace standin {

// The browser window's class, for a probe to find it inside the host's window.
constexpr wchar_t kBrowserClass[] = L"QuelvaneStandInBrowser";

// The name of the registered message; its wParam is one of PageRequest.
constexpr wchar_t kPageRequestMessage[] = L"QuelvaneStandInPageRequest";

enum PageRequest {
  kPageCallsWindowClose = 1,  // the page runs window.close()
  kPageEntersFullScreen = 2,  // an element of the page requests full screen
  kPageLeavesFullScreen = 3,  // the page leaves full screen (Escape, exitFullscreen())
  // The page posts, as chrome.webview.postMessage, the string kPageColourReport: what the
  // client's document script reports for a page whose background is #203040.
  kPagePostsColour = 4,
  // The page posts kNoPageColourReport: what the client's document script reports first in
  // each new document (the stand-in runs no scripts and loads no second document).
  kPagePostsNoColour = 5,
};

constexpr wchar_t kPageColourReport[] = L"quelvane-page-colour rgb(32, 48, 64)";
constexpr wchar_t kNoPageColourReport[] = L"quelvane-page-colour none";

}  // namespace standin

#endif  // QUELVANE_TESTS_WINDOWS_STANDIN_PAGE_REQUESTS_H_
