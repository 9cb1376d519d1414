// The page's colour before its first paint: a script in each document reports the canvas
// colour through a web message as soon as the style has one; the host paints with it.
#include "shell/page_colour.h"

#include <cwchar>

#include "platform/com_ref.h"
#include "shell/browser_host.h"
#include "shell/document_scripts.h"
#include "shell/web_event.h"

namespace {

// Each new document first says it has no colour yet: the view's default shows under a page
// with no background of its own, and the last page's colour must not stay under it. Not on
// about:blank, which shows nothing to read: the window's close leaves for it, and white
// there would only flash before the window goes. The colour is looked up as the parser adds
// elements, until an opaque one is found or the document is parsed. A colour with
// transparency (rgba) is no canvas colour of its own. A page that painted already shows its
// own colour: a report then would only cover its content again until the host learns of
// the paint. A page back from the back-forward cache is no new document: it tells again.
constexpr wchar_t kReportScript[] =
    LR"JS((function () {
  if (window !== window.top || !window.chrome || !window.chrome.webview) return;
  var webview = window.chrome.webview;
  var done = false;
  function report(colour) { webview.postMessage('quelvane-page-colour ' + colour); }
  function colourOf(element) {
    if (!element) return '';
    var colour = getComputedStyle(element).backgroundColor;
    return /^rgb\(/.test(colour) ? colour : '';
  }
  function canvasColour() {
    return colourOf(document.documentElement) || colourOf(document.body);
  }
  function look(final) {
    if (done) return;
    var colour = canvasColour();
    if (!colour && !final) return;
    done = true;
    observer.disconnect();
    var painted = performance.getEntriesByType('paint').length > 0;
    if (colour && !painted) report(colour);
  }
  if (location.href !== 'about:blank') report('none');
  var observer = new MutationObserver(function () { look(false); });
  observer.observe(document, {childList: true, subtree: true, attributes: true});
  document.addEventListener('DOMContentLoaded', function () { look(true); });
  addEventListener('pageshow', function (event) {
    if (event.persisted) report(canvasColour() || 'none');
  });
})();)JS";

constexpr COREWEBVIEW2_COLOR kWebView2Default = {255, 255, 255, 255};

// File-local, used only on the UI thread. The window's class brush while it is the page's
// colour (nullptr while it is not) and the brush the class had before, put back when a page
// has no colour; that one is the class's own and never deleted.
HBRUSH pageBrush = nullptr;
HBRUSH classBrush = nullptr;
// Whether the current view's default background colour is a page's, and the one it had
// before (WebView2's white, unless WEBVIEW2_DEFAULT_BACKGROUND_COLOR chose another).
bool viewColoured = false;
COREWEBVIEW2_COLOR viewDefault = kWebView2Default;

void PaintWindow(HWND hWnd, const COREWEBVIEW2_COLOR& colour) {
  HBRUSH brush = CreateSolidBrush(RGB(colour.R, colour.G, colour.B));
  if (brush == nullptr) return;
  auto previous = reinterpret_cast<HBRUSH>(
      SetClassLongPtrW(hWnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush)));
  if (pageBrush != nullptr) {
    DeleteObject(pageBrush);
  } else {
    classBrush = previous;
  }
  pageBrush = brush;
  InvalidateRect(hWnd, nullptr, TRUE);
}

void UnpaintWindow(HWND hWnd) {
  if (pageBrush == nullptr) return;
  SetClassLongPtrW(hWnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(classBrush));
  DeleteObject(pageBrush);
  pageBrush = nullptr;
  InvalidateRect(hWnd, nullptr, TRUE);
}

bool FindController2(ComRef<ICoreWebView2Controller2>* controller) {
  return browserController &&
         SUCCEEDED(browserController->QueryInterface(
             IID_ICoreWebView2Controller2, reinterpret_cast<void**>(controller->Receive())));
}

void PaintView(const COREWEBVIEW2_COLOR& colour) {
  ComRef<ICoreWebView2Controller2> controller;
  if (!FindController2(&controller)) return;
  COREWEBVIEW2_COLOR before = kWebView2Default;
  if (!viewColoured && FAILED(controller->get_DefaultBackgroundColor(&before))) {
    before = kWebView2Default;
  }
  if (FAILED(controller->put_DefaultBackgroundColor(colour))) return;
  if (!viewColoured) viewDefault = before;
  viewColoured = true;
}

// Nothing to put back leaves the view alone: a view given a colour before its first paint
// is held back until that paint.
void UnpaintView() {
  ComRef<ICoreWebView2Controller2> controller;
  if (!viewColoured || !FindController2(&controller)) return;
  if (SUCCEEDED(controller->put_DefaultBackgroundColor(viewDefault))) viewColoured = false;
}

void OnWebMessage(HWND hWnd, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR text = nullptr;
  if (args == nullptr || FAILED(args->TryGetWebMessageAsString(&text))) return;
  COREWEBVIEW2_COLOR colour;
  PageColourReport report =
      text != nullptr ? ParsePageColourReport(text, &colour) : PageColourReport::kNotAReport;
  CoTaskMemFree(text);
  if (report == PageColourReport::kColour) {
    PaintView(colour);
    PaintWindow(hWnd, colour);
  } else if (report == PageColourReport::kNoColour) {
    UnpaintView();
    UnpaintWindow(hWnd);
  }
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

PageColourReport ParsePageColourReport(LPCWSTR text, COREWEBVIEW2_COLOR* colour) {
  static const wchar_t kStart[] = L"quelvane-page-colour rgb(";
  if (std::wcscmp(text, L"quelvane-page-colour none") == 0) return PageColourReport::kNoColour;
  std::size_t start = std::wcslen(kStart);
  if (std::wcsncmp(text, kStart, start) != 0) return PageColourReport::kNotAReport;
  const wchar_t* at = text + start;
  COREWEBVIEW2_COLOR read = {255, 0, 0, 0};
  if (!ReadPart(&at, L", ", &read.R) || !ReadPart(&at, L", ", &read.G) ||
      !ReadPart(&at, L")", &read.B) || *at != L'\0') {
    return PageColourReport::kNotAReport;
  }
  *colour = read;
  return PageColourReport::kColour;
}

void WatchPageColour(HWND hWnd, ICoreWebView2* view) {
  viewColoured = false;
  AddDocumentScript(view, kReportScript);
  SubscribeWebEvent(view, &ICoreWebView2::add_WebMessageReceived,
                    IID_ICoreWebView2WebMessageReceivedEventHandler, hWnd, OnWebMessage);
}
