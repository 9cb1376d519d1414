// The page's colour before its first paint: a script in each document reports the canvas
// colour through a web message as soon as the style has one; the host paints with it.
#include "shell/page_colour.h"

#include <cwchar>

#include "platform/com_ref.h"
#include "shell/browser_host.h"
#include "shell/web_event.h"

namespace {

// Looked up as the parser adds elements, until an opaque colour is found or the document
// is parsed. A colour with transparency (rgba) is no canvas colour of its own. A page that
// painted already shows its own colour: a report then would only cover its content again
// until the host learns of the paint.
constexpr wchar_t kReportScript[] =
    LR"JS((function () {
  if (window !== window.top || !window.chrome || !window.chrome.webview) return;
  var webview = window.chrome.webview;
  var done = false;
  function colourOf(element) {
    if (!element) return '';
    var colour = getComputedStyle(element).backgroundColor;
    return /^rgb\(/.test(colour) ? colour : '';
  }
  function look(final) {
    if (done) return;
    var colour = colourOf(document.documentElement) || colourOf(document.body);
    if (!colour && !final) return;
    done = true;
    observer.disconnect();
    var painted = performance.getEntriesByType('paint').length > 0;
    if (colour && !painted) webview.postMessage('quelvane-page-colour ' + colour);
  }
  var observer = new MutationObserver(function () { look(false); });
  observer.observe(document, {childList: true, subtree: true, attributes: true});
  document.addEventListener('DOMContentLoaded', function () { look(true); });
})();)JS";

// File-local: the brush of the window's class while it is the page's colour, used only on
// the UI thread; the class's own system-colour brush is never deleted.
HBRUSH pageBrush = nullptr;

void PaintWindow(HWND hWnd, const COREWEBVIEW2_COLOR& colour) {
  HBRUSH brush = CreateSolidBrush(RGB(colour.R, colour.G, colour.B));
  if (brush == nullptr) return;
  SetClassLongPtrW(hWnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
  if (pageBrush != nullptr) DeleteObject(pageBrush);
  pageBrush = brush;
  InvalidateRect(hWnd, nullptr, TRUE);
}

void PaintView(const COREWEBVIEW2_COLOR& colour) {
  if (!browserController) return;
  ComRef<ICoreWebView2Controller2> controller;
  if (FAILED(browserController->QueryInterface(IID_ICoreWebView2Controller2,
                                               reinterpret_cast<void**>(controller.Receive())))) {
    return;
  }
  controller->put_DefaultBackgroundColor(colour);
}

void OnWebMessage(HWND hWnd, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR text = nullptr;
  if (args == nullptr || FAILED(args->TryGetWebMessageAsString(&text))) return;
  COREWEBVIEW2_COLOR colour;
  bool reported = text != nullptr && ParsePageColourReport(text, &colour);
  CoTaskMemFree(text);
  if (!reported) return;
  PaintView(colour);
  PaintWindow(hWnd, colour);
}

// Reads one colour part at *at, 0 to 255 in at most three digits, followed by `after`;
// moves *at past both.
bool ReadPart(const wchar_t** at, const wchar_t* after, BYTE* part) {
  int value = 0;
  int digits = 0;
  for (; digits < 3 && **at >= L'0' && **at <= L'9'; ++digits, ++*at) {
    value = value * 10 + (**at - L'0');
  }
  std::size_t length = std::wcslen(after);
  if (digits == 0 || value > 255 || std::wcsncmp(*at, after, length) != 0) return false;
  *at += length;
  *part = static_cast<BYTE>(value);
  return true;
}

}  // namespace

bool ParsePageColourReport(LPCWSTR text, COREWEBVIEW2_COLOR* colour) {
  static const wchar_t kStart[] = L"quelvane-page-colour rgb(";
  std::size_t start = std::wcslen(kStart);
  if (std::wcsncmp(text, kStart, start) != 0) return false;
  const wchar_t* at = text + start;
  COREWEBVIEW2_COLOR read = {255, 0, 0, 0};
  if (!ReadPart(&at, L", ", &read.R) || !ReadPart(&at, L", ", &read.G) ||
      !ReadPart(&at, L")", &read.B) || *at != L'\0') {
    return false;
  }
  *colour = read;
  return true;
}

void WatchPageColour(HWND hWnd, ICoreWebView2* view) {
  view->AddScriptToExecuteOnDocumentCreated(kReportScript, nullptr);
  SubscribeWebEvent(view, &ICoreWebView2::add_WebMessageReceived,
                    IID_ICoreWebView2WebMessageReceivedEventHandler, hWnd, OnWebMessage);
}
