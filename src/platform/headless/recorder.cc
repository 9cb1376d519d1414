// Record lines of the core's calls: each call's name with the arguments that tests read,
// handles named by what they are ("module", "101", "arrow"), failures after "->".
#include "platform/headless/recorder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/common/core.h"
#include "platform/common/module.h"

namespace headless {
namespace {

// Loops because write may take only part of the text. An error or a zero count ends it quietly, so
// the rest of that text never reaches the descriptor, and the caller isn't told.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string YesOrNone(const void* handle) { return handle != nullptr ? "yes" : "none"; }

// Tests for an id before anything reads the pointer, since an id is a small number and not an
// address. 101 has nothing above its low 16 bits and comes out as "101". A null name passes the
// same test and gives "0", not "(null)".
std::string ResourceText(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return std::to_string(reinterpret_cast<std::uintptr_t>(name));
  return LogText(name);
}

std::string InstanceName(HINSTANCE instance) {
  if (instance == nullptr) return "none";
  return instance == platform::ModuleInstance() ? "module" : "unknown";
}

// A zero from IconResourceOf counts as no known resource, so a non-null icon without an id reads
// "unknown" while a null one reads "none".
std::string IconName(HICON icon) {
  if (icon == nullptr) return "none";
  int resource = platform::IconResourceOf(icon);
  return resource != 0 ? std::to_string(resource) : "unknown";
}

std::string CursorName(HCURSOR cursor) {
  if (cursor == nullptr) return "none";
  return platform::IsArrowCursor(cursor) ? "arrow" : "unknown";
}

// The brush is printed as its raw handle value, so a system colour brush made as COLOR_WINDOW + 1
// reads "brush=6". cbSize and the window procedure are left out of the line.
std::string ClassText(const WNDCLASSEXW& wcex) {
  return LogText(wcex.lpszClassName) + " style=" + std::to_string(wcex.style) +
         " extra=" + std::to_string(wcex.cbClsExtra) + "," + std::to_string(wcex.cbWndExtra) +
         " instance=" + InstanceName(wcex.hInstance) + " icon=" + IconName(wcex.hIcon) +
         " iconSm=" + IconName(wcex.hIconSm) + " cursor=" + CursorName(wcex.hCursor) +
         " brush=" + std::to_string(reinterpret_cast<std::uintptr_t>(wcex.hbrBackground)) +
         " menu=" + (wcex.lpszMenuName ? "yes" : "none");
}

// The qualifier is needed: inside the unnamed namespace this overload hides the four-number one,
// and an unqualified call would not compile.
std::string RectText(const RECT& rect) {
  return headless::RectText(rect.left, rect.top, rect.right, rect.bottom);
}

// "completion" for the layer's own message, the name of a timer's, else its number.
std::string MessageName(UINT message) {
  if (message == WM_TIMER) return "WM_TIMER";
  return message == platform::kCompletionMessage ? "completion" : std::to_string(message);
}

// The cast to unsigned keeps a failure code at eight hex digits: E_FAIL gives "0x80004005", S_OK
// "0x00000000". Ten characters and the terminator fit the buffer.
std::string HresultText(HRESULT code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(code));
  return buffer;
}

// The caller's name brings its own leading space, matching " null", so the pieces join without
// separators and each argument keeps its position.
std::string Present(bool present, const char* name) { return present ? name : " null"; }

}  // namespace

// Null must be caught here, because building a std::wstring from a null pointer is undefined.
std::string LogText(const wchar_t* text) {
  if (text == nullptr) return "(null)";
  return LogText(std::wstring(text));
}

std::string LogText(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out.push_back(static_cast<char>(c));
    } else {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

std::string RectText(long left, long top, long right, long bottom) {
  return std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
         std::to_string(bottom);
}

// Lines already kept stay: a second call only changes the descriptor, which the recorder never
// closes.
void Recorder::Start(int fd) {
  on = true;
  mirrorFd = fd;
}

// Before Start the line is dropped. Afterwards it is stored first and then mirrored, so a failed
// write leaves the kept record whole.
void Recorder::Add(const std::string& line) {
  if (!on) return;
  lines.push_back(line);
  if (mirrorFd >= 0) WriteAll(mirrorFd, "@ " + line + "\n");
}

// Reads wcex only when valid is true; otherwise the pointer is not touched.
void Recorder::OnRegisterClassExW(const WNDCLASSEXW* wcex, bool valid) {
  Add("RegisterClassExW " + (valid ? ClassText(*wcex) : std::string("(invalid)")));
}

// The class name may be an atom in place of a string, hence ResourceText. Styles and positions are
// plain decimals: WS_OVERLAPPEDWINDOW reads 13565952 and CW_USEDEFAULT reads -2147483648.
void Recorder::OnCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                 int x, int y, int width, int height, HWND parent, HMENU menu,
                                 HINSTANCE instance, LPVOID param) {
  Add("CreateWindowExW " + ResourceText(className) + " \"" + LogText(windowName) +
      "\" exStyle=" + std::to_string(exStyle) + " style=" + std::to_string(style) +
      " x=" + std::to_string(x) + " y=" + std::to_string(y) + " width=" + std::to_string(width) +
      " height=" + std::to_string(height) + " parent=" + YesOrNone(parent) + " menu=" +
      YesOrNone(menu) + " instance=" + InstanceName(instance) + " param=" + YesOrNone(param));
}

void Recorder::OnDestroyWindow() { Add("DestroyWindow"); }

void Recorder::OnShowWindow(int showCommand) { Add("ShowWindow " + std::to_string(showCommand)); }

void Recorder::OnUpdateWindow() { Add("UpdateWindow"); }

// A null rect stands for a failed call and is recorded as "FALSE".
void Recorder::OnGetClientRect(const RECT* rect) {
  Add("GetClientRect -> " + (rect != nullptr ? RectText(*rect) : std::string("FALSE")));
}

// Messages outside these cases leave no line, so a new one must be added here before tests can see
// it.
void Recorder::OnSendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // Width sits in the low 16 bits of lParam and height in the next 16: 39322400 is 600 * 65536
      // + 800 and reads "800x600".
      Add("WM_SIZE " + std::to_string(wParam) + " " + std::to_string(lParam & 0xFFFF) + "x" +
          std::to_string((lParam >> 16) & 0xFFFF));
      break;
    case WM_CREATE:
      Add("WM_CREATE");
      break;
    case WM_CLOSE:
      Add("WM_CLOSE");
      break;
    case WM_DESTROY:
      Add("WM_DESTROY");
      break;
    case WM_MOVE:
      Add("WM_MOVE " + std::to_string(lParam & 0xFFFF) + "," +
          std::to_string((lParam >> 16) & 0xFFFF));
      break;
    case WM_ACTIVATE:
      // The low word of wParam is the activation state (WA_INACTIVE is 0); a nonzero high word
      // means the window is minimised.
      Add("WM_ACTIVATE " + std::to_string(wParam & 0xFFFF) +
          ((wParam >> 16) != 0 ? " minimised" : ""));
      break;
    case WM_SETFOCUS:
      Add("WM_SETFOCUS");
      break;
    default:
      break;
  }
}

void Recorder::OnGetMessageW(bool filtered) {
  Add(filtered ? "GetMessageW (filter ignored)" : "GetMessageW");
}

void Recorder::OnQuitMessageRead(int exitCode) {
  Add("GetMessageW -> WM_QUIT " + std::to_string(exitCode));
}

void Recorder::OnTranslateMessage(UINT message) { Add("TranslateMessage " + MessageName(message)); }

void Recorder::OnDispatchMessageW(UINT message) { Add("DispatchMessageW " + MessageName(message)); }

void Recorder::OnPostQuitMessage(int exitCode) {
  Add("PostQuitMessage " + std::to_string(exitCode));
}

// The name is recorded either way; only a failed load adds the arrow part.
void Recorder::OnLoadIconW(LPCWSTR name, bool found) {
  Add("LoadIconW " + ResourceText(name) + (found ? "" : " -> none"));
}

void Recorder::OnLoadCursorW(bool found) {
  Add(std::string("LoadCursorW ") + (found ? "arrow" : "-> none"));
}

void Recorder::OnMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  Add("MessageBoxW \"" + LogText(text) + "\" \"" + LogText(caption) +
      "\" type=" + std::to_string(type) + (owner ? " owner" : ""));
}

void Recorder::OnObjectCreated(const char* type, int live) {
  Add(std::string(type) + " created, live " + std::to_string(live));
}

void Recorder::OnObjectDestroyed(const char* type, int live) {
  Add(std::string(type) + " destroyed, live " + std::to_string(live));
}

void Recorder::OnObjectReleased(const char* type, ULONG left) {
  Add(std::string(type) + "::Release -> " + std::to_string(left));
}

// "released" marks a handler let go after its Invoke ran, "dropped" one let go without it; the
// number is the count left.
void Recorder::OnHandlerReleased(const char* handler, bool invoked, ULONG left) {
  Add(std::string(handler) + (invoked ? " released -> " : " dropped -> ") + std::to_string(left));
}

// With made false the object's name follows "no", so a failure ends like "0x80004005 no" and then
// the name.
void Recorder::OnHandlerInvoke(const char* handler, HRESULT code, const char* object, bool made) {
  Add(std::string("Invoke ") + handler + " " + HresultText(code) + (made ? " " : " no ") + object);
}

// The four arguments keep a fixed order: with only a handler given, the line ends " null null null
// handler".
void Recorder::OnCreateEnvironment(bool folder, bool userData, bool options, bool handler) {
  Add(std::string("CreateCoreWebView2EnvironmentWithOptions") + Present(folder, " folder") +
      Present(userData, " userData") + Present(options, " options") + Present(handler, " handler"));
}

void Recorder::OnCreateController(bool parent) {
  Add(std::string("CreateCoreWebView2Controller") + (parent ? " parent" : " no parent"));
}

void Recorder::OnGet(const char* property) { Add(property); }

// Any nonzero BOOL reads TRUE.
void Recorder::OnPut(const char* property, BOOL value) {
  Add(std::string(property) + (value ? " TRUE" : " FALSE"));
}

void Recorder::OnPutBounds(const RECT& bounds) { Add("put_Bounds " + RectText(bounds)); }

void Recorder::OnNavigate(LPCWSTR uri) { Add("Navigate " + LogText(uri)); }

// The text goes in as given, without LogText's escaping, so it must already be a single line.
void Recorder::OnCall(const char* line) { Add(line); }

void Recorder::OnMoveFocus(int reason) { Add("MoveFocus " + std::to_string(reason)); }

void Recorder::OnCoInitializeEx(DWORD coInit) { Add("CoInitializeEx " + std::to_string(coInit)); }

void Recorder::OnAddProcessFailed(bool handler, std::int64_t token) {
  Add(std::string("add_ProcessFailed") + (handler ? " handler" : " null") + " -> token " +
      std::to_string(token));
}

// A token that matched no registration is still recorded, marked "-> unknown".
void Recorder::OnRemoveProcessFailed(std::int64_t token, bool found) {
  Add("remove_ProcessFailed token " + std::to_string(token) + (found ? "" : " -> unknown"));
}

}  // namespace headless
