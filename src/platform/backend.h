// The one seam between the platform core (Win32 semantics, COM objects) and a backend
// (gtk: a real window and web view; headless: none, recorded for tests), chosen at link time.
#ifndef QUELVANE_PLATFORM_BACKEND_H_
#define QUELVANE_PLATFORM_BACKEND_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Everything here runs on the UI thread only. Text is UTF-16 code units held in wchar_t;
// a backend converts at its own boundary. Ids are small positive integers; 0 means "none".
namespace backend {

using WindowId = int;
using ViewId = int;

// A rectangle in a window's client coordinates (left and top are 0 for a client rect).
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// How a window is shown; the core maps the SW_* show commands onto these.
enum class ShowState { Hidden, Normal, Minimised, Maximised };

// The settings a new web view starts with, in every backend and in the core's settings
// object alike: WebView2's own defaults, all on.
struct ViewSettings {
  bool script = true;
  bool defaultScriptDialogs = true;
  bool webMessages = true;
};
constexpr ViewSettings kNewViewSettings{};

// ---- Implemented by each backend, called by the core ----------------------------------

// Starts what the browser engine can start before the program asks for anything (the
// display, the web context and its network process, a first web view), so that it comes
// up while the program reads its settings and makes its window. Called once by the
// layer's main() before WinMain; it calls nothing in the core, and the calls below answer
// as they would without it.
void StartEarly();

// Lets the browser engine finish what the pages left it (storage written in their last
// handlers) before the process ends. Called once by the layer's main() after WinMain
// returned; returns within a bound of the backend's.
void FinishBeforeExit();

// Connects to the display. Called by the core on the first window-class registration (and
// may be called again; later calls return the first answer). False when there is no
// display: the core then fails the registration and nothing else below is called.
bool Init();

// Makes a top-level window, not yet shown. width and height are the OUTER size (frame and
// caption included), as CreateWindowExW settled it within the window's tracking sizes:
// positive, at most about VirtualScreenRect's size. iconPng/iconSize are the PNG bytes of
// the class icon (may be null/0).
// Returns 0 when no window could be made.
WindowId CreateTopLevel(const std::wstring& title, int width, int height,
                        const unsigned char* iconPng, std::size_t iconSize);

// Shows, hides, minimises or maximises the window. Any size change that results is
// reported through core::OnWindowResized, like every other size change.
void ShowTopLevel(WindowId window, ShowState state);

// Destroys the window and every web view inside it. Reports nothing back.
void DestroyTopLevel(WindowId window);

// The window's content area in client coordinates: {0, 0, width, height}; the empty
// rectangle {0, 0, 0, 0} while the window is minimised.
Rect ClientRect(WindowId window);

// Runs the backend's event processing until core::HasQueuedMessage() is true. Called by
// GetMessageW when the core's queue is empty. A backend callback below may post to the
// queue (e.g. close -> WM_DESTROY -> quit message), so check after every event.
void WaitForEvents();

// Shows a modal message box with only an OK button, above `owner` (0: none), and returns
// once it is dismissed. Also called when Init() failed: then the backend writes caption
// and text to stderr.
void ShowMessageBox(WindowId owner, const std::wstring& text, const std::wstring& caption);

// Prepares the browser engine (profile folders and the like). Returns 0 on success or a
// failure code (an HRESULT value) that the core hands to the environment handler.
long CreateBrowserEnvironment();

// Places a web view inside the window, covering nothing until SetViewBounds, with
// kNewViewSettings in force. Returns 0 when no view could be made (the controller handler
// then gets a failure and no object).
ViewId CreateWebView(WindowId parent);

// Places and sizes the view in the parent's client coordinates, without constraining the
// window's own size. An empty rectangle hides the view.
void SetViewBounds(ViewId view, Rect bounds);

// The three settings the shell turns on.
void SetScriptEnabled(ViewId view, bool enabled);
void SetDefaultScriptDialogsEnabled(ViewId view, bool enabled);
// window.chrome.webview.postMessage on the page: accepted when enabled.
void SetWebMessageEnabled(ViewId view, bool enabled);

// Opens the address in the view.
void Navigate(ViewId view, const std::wstring& url);

// Shows or hides the view; a hidden view keeps its bounds and its page, which rests.
void SetWebViewVisible(ViewId view, bool visible);

// Gives the view the keyboard focus inside its window. A new view does not take it by
// itself; whether the window has the keyboard is the user's (activation).
void FocusWebView(ViewId view);

// Loads the view's current page again.
void Reload(ViewId view);

// The browser engine's version, as "major.minor.micro"; empty when there is no engine.
std::wstring EngineVersion();

// Removes the view (its controller was released). Safe after DestroyTopLevel of its parent.
void DestroyWebView(ViewId view);

// ---- The page's own controls: timers, full screen ------------------------------------

// Calls core::OnTimerElapsed(key) every `milliseconds` until StopTimer(key); a second
// StartTimer with the same key starts it over.
void StartTimer(int key, unsigned milliseconds);
void StopTimer(int key);

// The rectangle, in screen coordinates, of the monitor that holds most of the window.
Rect MonitorRect(WindowId window);

// The rectangle, in screen coordinates, that holds every monitor (Win32's virtual screen).
Rect VirtualScreenRect();

// Makes the window cover its monitor, without frame and above every panel, or gives it
// back the size, place and frame it had before. Size changes are reported as any other.
void SetFullScreen(WindowId window, bool fullScreen);

// Runs the script in every document of the view from its next navigation on, before the
// document's own scripts, in every frame.
void AddDocumentScript(ViewId view, const std::wstring& script);

// ---- The page's colour ----------------------------------------------------------------

// A colour, each part 0 to 255; alpha 0 is transparent.
struct Colour {
  unsigned char alpha = 255;
  unsigned char red = 255;
  unsigned char green = 255;
  unsigned char blue = 255;
};

// What the view shows under its page, and instead of it until its first page painted (a
// new view shows white).
void SetViewBackground(ViewId view, Colour colour);

// The window's background, where no view covers it; a transparent colour gives back the
// backend's own.
void SetWindowBackground(WindowId window, Colour colour);

}  // namespace backend

// ---- Implemented by the core, called by a backend -------------------------------------
namespace core {

// The window's size changed (resize, maximise, minimise, restore, first map): the core
// sends WM_SIZE to the window's procedure at once, with the new ClientRect.
void OnWindowResized(backend::WindowId window);

// The user asked to close the window (close button): the core sends WM_CLOSE at once.
void OnWindowCloseRequested(backend::WindowId window);

// The window became the active one (`active`) or stopped being it: the core sends
// WM_ACTIVATE at once; the default procedure gives the window the focus (WM_SETFOCUS).
void OnWindowActivated(backend::WindowId window, bool active);

// The window's position on the screen changed: the core sends WM_MOVE at once with the
// client area's new top-left corner.
void OnWindowMoved(backend::WindowId window, int x, int y);

// The process that ran the view's page ended (a crash, killed, out of memory): the core
// raises ProcessFailed (render process exited) from the message loop.
void OnRenderProcessExited(backend::ViewId view);

// The view's page does not answer: the core raises ProcessFailed (render process
// unresponsive) from the message loop. WebView2 raises it again every few seconds while the
// page hangs, so the backend reports each time it sees the page still hang.
void OnRenderProcessUnresponsive(backend::ViewId view);

// The browser's own process ended: ProcessFailed (browser process exited) for every view.
void OnBrowserProcessExited();

// True when the UI thread's message queue holds a message: WaitForEvents returns then.
bool HasQueuedMessage();

// ---- The page's own controls ----------------------------------------------------------
// Each is raised to the program's handlers later, from the message loop, as WebView2 does.

// How a navigation ended, in the backend's words.
enum class NavigationEnd { Succeeded, Cancelled, CannotConnect, HostNotFound, TimedOut, Failed };

// A top-level navigation of the view is on its way: the page it leaves has let it go.
// Ids are the backend's own, growing from 1.
void OnNavigationStarting(backend::ViewId view, std::uint64_t navigationId);
// The navigation ended: loaded, failed, or cancelled (by the player's answer too).
void OnNavigationCompleted(backend::ViewId view, std::uint64_t navigationId, NavigationEnd end);
// The page called window.close().
void OnViewCloseRequested(backend::ViewId view);
// An element of the page entered or left full screen.
void OnFullScreenElementChanged(backend::ViewId view, bool containsFullScreenElement);
// A timer of StartTimer elapsed.
void OnTimerElapsed(int key);
// The page of the view's top frame, at `source`, posted a web message (as JSON).
void OnWebMessage(backend::ViewId view, const std::wstring& source, const std::wstring& json);

}  // namespace core

#endif  // QUELVANE_PLATFORM_BACKEND_H_
