// The platform core's Win32 semantics on their own, with a window procedure of the
// test's: sent versus posted messages, the quit message, the default procedure, classes,
// resources, and completions holding their handler until it ran.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client_run.h"
#include "platform/backend.h"
#include "platform/com_object.h"
#include "platform/com_ref.h"
#include "platform/common/core.h"
#include "platform/common/module.h"
#include "platform/webview2.h"
#include "platform/win32.h"

namespace {

// What the test's window procedure saw, as log lines.
LRESULT CALLBACK RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // wParam tells the WM_USER messages of a test apart in the log.
  if (message == WM_USER) headless::Note("proc WM_USER " + std::to_string(wParam));
  // 7 differs from the 3 a test posts itself, so the exit code shows which quit request ended the
  // loop.
  if (message == WM_DESTROY) PostQuitMessage(7);
  // Messages noted above still go on to the default procedure, which is also what turns WM_CLOSE
  // into DestroyWindow and so leads to WM_DESTROY.
  return DefWindowProcW(hWnd, message, wParam, lParam);
}

// Gives 0 when registration fails, as it does for a name already taken; ClassesResourcesAndCursors
// relies on that.
ATOM RegisterTestClass(const wchar_t* name) {
  WNDCLASSEXW wcex = {};
  wcex.cbSize = sizeof(WNDCLASSEXW);
  wcex.lpfnWndProc = RecordingProc;
  wcex.hInstance = platform::ModuleInstance();
  wcex.lpszClassName = name;
  return RegisterClassExW(&wcex);
}

// Needs RegisterTestClass(L"Test") to have run first. 300 by 200 is the outer size; the client
// area is smaller.
HWND MakeTestWindow() {
  return CreateWindowExW(0, L"Test", L"t", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300,
                         200, nullptr, nullptr, platform::ModuleInstance(), nullptr);
}

// GetMessageW returns 0 for WM_QUIT, so the quit message ends the loop without a "got" line. It
// still fills in `msg`, whose wParam is the code given to PostQuitMessage.
int RunLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    headless::Note("got " + std::to_string(msg.message));
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

TEST(PlatformCore, SentMessagesRunAtOncePostedOnesFromTheLoopThenTheQuitMessage) {
  // The last argument runs as the program in place of the client, and what it returns becomes
  // run.exitCode. The script before it is empty because the body does everything itself.
  ClientRun run = RunClient(
      ConfigFile::None(), headless::Setup(), [] {},
      [] {
        RegisterTestClass(L"Test");
        HWND hWnd = MakeTestWindow();
        PostMessageW(hWnd, WM_USER, 1, 0);
        // Sent, so the procedure runs before this call returns: its line comes ahead of "loop" and
        // has no "got" line.
        SendMessageW(hWnd, WM_USER, 2, 0);
        PostQuitMessage(3);  // read only after the posted message ahead of it
        // Posted after the quit request and yet delivered before it, because WM_QUIT is handed out
        // only once the posted messages are used up.
        PostMessageW(hWnd, WM_USER, 4, 0);
        headless::Note("loop");
        return RunLoop();
      });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 3);
  std::vector<std::string> seen;
  for (const std::string& line : run.log) {
    // The counts 5, 4 and 14 are the lengths of the literals beside them, so these are prefix
    // tests; "loop" must match whole.
    if (line.compare(0, 5, "proc ") == 0 || line == "loop" || line.compare(0, 4, "got ") == 0 ||
        line.compare(0, 14, "GetMessageW ->") == 0) {
      seen.push_back(line);
    }
  }
  // 1024 is WM_USER. Two "got" lines stand for the two posted messages, 1 and 4.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"proc WM_USER 2", "loop", "got 1024", "proc WM_USER 1",
                                      "got 1024", "proc WM_USER 4", "GetMessageW -> WM_QUIT 3"}));
}

TEST(PlatformCore, CloseGoesThroughDestroyToTheQuitMessage) {
  ClientRun run = RunClient(
      ConfigFile::None(), headless::Setup(), [] {},
      [] {
        RegisterTestClass(L"Test");
        MakeTestWindow();
        return RunLoop();  // the headless user closes the window when nothing else happens
      });
  ASSERT_TRUE(run.exited);
  // The 7 comes from RecordingProc's answer to WM_DESTROY, through the quit message and RunLoop.
  EXPECT_EQ(run.exitCode, 7);
  std::vector<std::string> calls = CoreCalls(run.log);
  int close = IndexOf(calls, "WM_CLOSE");
  // Must stop the test, since the slice below counts from this index and -1 would start it before
  // the vector.
  ASSERT_NE(close, -1);
  EXPECT_EQ(
      std::vector<std::string>(calls.begin() + close, calls.begin() + close + 4),
      (std::vector<std::string>{"WM_CLOSE", "DestroyWindow", "WM_DESTROY", "PostQuitMessage 7"}));
  EXPECT_NE(IndexOf(run.log, "backend DestroyTopLevel 1"), -1);
}

TEST(PlatformCore, CreationSendsCreateThenSizeWithTheClientArea) {
  ClientRun run = RunClient(
      ConfigFile::None(), headless::Setup(), [] {},
      [] {
        RegisterTestClass(L"Test");
        HWND hWnd = MakeTestWindow();
        RECT rect = {};
        GetClientRect(hWnd, &rect);
        DestroyWindow(hWnd);
        // Success here would make the exit code 1.
        BOOL again = GetClientRect(hWnd, &rect);  // the handle names nothing any more
        return again ? 1 : 0;
      });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> calls = CoreCalls(run.log);
  int made = IndexOf(calls, "CreateWindowExW");
  ASSERT_NE(made, -1);
  // WM_CREATE and WM_SIZE directly follow the creation call and precede GetClientRect, so both
  // reached the procedure before CreateWindowExW returned.
  EXPECT_EQ(calls[made + 1], "WM_CREATE");
  // The frame and caption take 16 from the width and 39 from the height: 300x200 outside leaves
  // 284x161. The leading 0 is SIZE_RESTORED.
  EXPECT_EQ(calls[made + 2], "WM_SIZE 0 284x161");
  EXPECT_EQ(calls[made + 3], "GetClientRect -> 0,0,284,161");
  EXPECT_NE(IndexOf(calls, "GetClientRect -> FALSE"), -1);
}

TEST(PlatformCore, ClassesResourcesAndCursors) {
  ClientRun run = RunClient(
      ConfigFile::None(), headless::Setup(), [] {},
      [] {
        // Each check owns one bit, so the exit code names the ones that failed: 34 would be 2 +
        // 32, the repeated registration and the icon handles that differ.
        int failures = 0;
        if (RegisterTestClass(L"Test") == 0) failures |= 1;
        if (RegisterTestClass(L"Test") != 0) failures |= 2;  // already registered
        // "Other" was never registered, so no window may come of it.
        if (CreateWindowExW(0, L"Other", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr)) {
          failures |= 4;
        }
        HINSTANCE module = platform::ModuleInstance();
        if (LoadIconW(module, MAKEINTRESOURCEW(101)) == nullptr) failures |= 8;
        if (LoadIconW(module, MAKEINTRESOURCEW(102)) != nullptr) failures |= 16;
        // Loading the same icon twice must give the same handle.
        if (LoadIconW(module, MAKEINTRESOURCEW(101)) != LoadIconW(module, MAKEINTRESOURCEW(101))) {
          failures |= 32;
        }
        if (LoadCursorW(nullptr, IDC_ARROW) == nullptr) failures |= 64;
        platform::IconBytes icon = platform::IconBytesOf(LoadIconW(module, MAKEINTRESOURCEW(101)));
        // The size is tested first, so the indexing happens only when at least the eight bytes of
        // a PNG signature are there; bytes 1 to 3 of it spell "PNG".
        if (icon.size < 8 || icon.data[1] != 'P' || icon.data[2] != 'N' || icon.data[3] != 'G') {
          failures |= 128;
        }
        return failures;
      });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(PlatformCore, TheClassBackgroundGivesBackTheBrushBeforeTheRegisteredOneFirst) {
  ClientRun run = RunClient(
      ConfigFile::None(), headless::Setup(), [] {},
      [] {
        // Registered by hand because RegisterTestClass leaves the class without a background
        // brush.
        WNDCLASSEXW wcex = {};
        wcex.cbSize = sizeof(WNDCLASSEXW);
        wcex.lpfnWndProc = RecordingProc;
        wcex.lpszClassName = L"Test";
        // Win32 takes a system colour's index plus one in place of a brush handle, the one added
        // so that index 0 is not mistaken for no brush.
        wcex.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        RegisterClassExW(&wcex);
        HWND hWnd = MakeTestWindow();
        auto page = reinterpret_cast<LONG_PTR>(CreateSolidBrush(RGB(1, 2, 3)));
        int failures = 0;
        // SetClassLongPtrW returns the value it replaces: first the registered COLOR_WINDOW + 1,
        // then, on the second call, the page's brush. A null window has nothing to replace and
        // gives 0.
        if (SetClassLongPtrW(hWnd, GCLP_HBRBACKGROUND, page) != COLOR_WINDOW + 1) failures |= 1;
        if (SetClassLongPtrW(hWnd, GCLP_HBRBACKGROUND, COLOR_WINDOW + 1) != page) failures |= 2;
        if (SetClassLongPtrW(nullptr, GCLP_HBRBACKGROUND, page) != 0) failures |= 4;
        DestroyWindow(hWnd);
        return failures;
      });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
}

// A handler of the test's that records when it is invoked and when it goes away.
class CountedHandler final : public ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // The count is copied to `left` because `refs` is gone once the object has deleted itself.
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs;
    if (left == 0) {
      headless::Note("handler gone");
      delete this;
    }
    return left;
  }
  // Notes whether an environment came along, so a failed creation would not match the line the
  // test looks for.
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT, ICoreWebView2Environment* environment) override {
    headless::Note(std::string("handler invoked") + (environment ? " with environment" : ""));
    return S_OK;
  }

 private:
  // Private, so the handler can be neither put on the stack nor deleted from outside; Release is
  // the one way it ends.
  ~CountedHandler() = default;
  // The creator starts with a reference of its own and has to Release it.
  ULONG refs = 1;
};

TEST(PlatformCore, CompletionHoldsItsHandlerUntilInvokeRanOnTheLoop) {
  ClientRun run = RunClient(
      ConfigFile::None(), headless::Setup(), [] {},
      [] {
        RegisterTestClass(L"Test");
        MakeTestWindow();
        auto* handler = new CountedHandler;
        CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
        // From here only the reference taken by the pending creation keeps the handler alive;
        // without it "handler gone" would come before "caller let go".
        handler->Release();
        headless::Note("caller let go");
        return RunLoop();
      });
  ASSERT_TRUE(run.exited);
  std::vector<std::string> calls = CoreCalls(run.log);
  int let = IndexOf(calls, "caller let go");
  int invoked = IndexOf(calls, "handler invoked with environment");
  int gone = IndexOf(calls, "handler gone");
  ASSERT_NE(let, -1);
  EXPECT_LT(let, invoked);
  // The three lines up to the invocation show its path: the loop fetches the completion message,
  // dispatches it, and the dispatch calls Invoke.
  EXPECT_EQ(calls[invoked - 3], "got " + std::to_string(platform::kCompletionMessage));
  EXPECT_EQ(calls[invoked - 2], "DispatchMessageW completion");
  // Nothing may come between the two lines: the platform drops its reference as soon as Invoke has
  // returned.
  EXPECT_EQ(gone, invoked + 1);
  EXPECT_EQ(calls[gone + 1], "EnvironmentCompletedHandler released -> 0");
}

// A completion handler whose Invoke runs a function of the test's.
template <class Interface, class Result>
class FunctionHandler final : public Interface {
 public:
  explicit FunctionHandler(std::function<void(Result*)> body) : body(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }
  // The HRESULT is not passed on, so a body has only the pointer to judge by; FreshSettingsBits
  // tests it for null.
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT, Result* result) override {
    body(result);
    return S_OK;
  }

 private:
  ~FunctionHandler() = default;
  std::function<void(Result*)> body;
  ULONG refs = 1;
};

// Bit 1: script, 2: default script dialogs, 4: web messages.
int SettingsBits(BOOL script, BOOL dialogs, BOOL messages) {
  return (script ? 1 : 0) | (dialogs ? 2 : 0) | (messages ? 4 : 0);
}

// What a new view's settings object reads before the program sets anything.
int FreshSettingsBits() {
  RegisterTestClass(L"Test");
  HWND hWnd = MakeTestWindow();
  // Stays -1 unless each getter succeeded, so a failed read cannot pass for a set of bits, which
  // lies between 0 and 7.
  int bits = -1;
  // Made before the environment's handler, which captures this pointer. Capturing `bits` by
  // reference works because the callback runs inside RunLoop, while this function's frame still
  // exists.
  auto* onController =
      new FunctionHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                          ICoreWebView2Controller>([&bits](ICoreWebView2Controller* controller) {
        ComRef<ICoreWebView2> view;
        ComRef<ICoreWebView2Settings> settings;
        BOOL script = FALSE, dialogs = FALSE, messages = FALSE;
        if (controller != nullptr && controller->get_CoreWebView2(view.Receive()) == S_OK &&
            view->get_Settings(settings.Receive()) == S_OK &&
            settings->get_IsScriptEnabled(&script) == S_OK &&
            settings->get_AreDefaultScriptDialogsEnabled(&dialogs) == S_OK &&
            settings->get_IsWebMessageEnabled(&messages) == S_OK) {
          bits = SettingsBits(script, dialogs, messages);
        }
        // Outside the condition, so the loop ends after a failed read as well.
        PostQuitMessage(0);
      });
  auto* onEnvironment =
      new FunctionHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                          ICoreWebView2Environment>(
          [hWnd, onController](ICoreWebView2Environment* environment) {
            if (environment != nullptr) {
              environment->CreateCoreWebView2Controller(hWnd, onController);
            }
          });
  CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, onEnvironment);
  onEnvironment->Release();
  RunLoop();
  onController->Release();  // held by the test until the environment asked for a controller
  return bits;
}

// The core's settings object, every backend's new view and WebView2 itself start alike.
TEST(PlatformCore, NewViewSettingsAreWebView2sDefaultsEverywhere) {
  constexpr backend::ViewSettings kNew = backend::kNewViewSettings;
  EXPECT_TRUE(kNew.script && kNew.defaultScriptDialogs && kNew.webMessages);
  ClientRun run = RunClient(
      ConfigFile::None(), headless::Setup(), [] {}, FreshSettingsBits);
  ASSERT_TRUE(run.exited);
  // The run hands the bits out as its exit code; with the three defaults on, that is 1 + 2 + 4 =
  // 7.
  EXPECT_EQ(run.exitCode, SettingsBits(kNew.script, kNew.defaultScriptDialogs, kNew.webMessages));
}

// A ProcessFailed handler that notes the kind it heard, under its name.
class NotingFailureHandler final
    : public ComObject<NotingFailureHandler, ICoreWebView2ProcessFailedEventHandler> {
 public:
  // Keeps the pointer, not a copy of the text, so the name has to outlive the handler, as a string
  // literal does.
  explicit NotingFailureHandler(const char* name)
      : ComObject(IID_ICoreWebView2ProcessFailedEventHandler), name(name) {}
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*,
                                   ICoreWebView2ProcessFailedEventArgs* args) override {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    args->get_ProcessFailedKind(&kind);
    headless::Note(std::string(name) + " heard kind " + std::to_string(kind));
    return S_OK;
  }

 private:
  // Gives the base class access to the private destructor.
  friend ComObject;
  ~NotingFailureHandler() = default;
  const char* name;
};

// Unsigned, so a failure code prints as a positive number: ERROR_INVALID_STATE, 5023, becomes
// 0x8007139F and prints as 2147947423.
std::string Hresult(HRESULT code) { return std::to_string(static_cast<unsigned>(code)); }

// The controller's calls of WebView2's lifetime: a removed handler hears nothing, the ended
// page process reaches the one left from the loop, and after Close every call fails.
int ExerciseController() {
  RegisterTestClass(L"Test");
  HWND hWnd = MakeTestWindow();
  // Holds the controller past the callback, so that it can be closed and then called again after
  // the loop.
  ComRef<ICoreWebView2Controller> kept;
  auto* onController =
      new FunctionHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                          ICoreWebView2Controller>([&kept](ICoreWebView2Controller* controller) {
        kept = controller;
        ComRef<ICoreWebView2> view;
        controller->get_CoreWebView2(view.Receive());
        EventRegistrationToken first, second;
        auto* removed = new NotingFailureHandler("removed");
        auto* left = new NotingFailureHandler("left");
        view->add_ProcessFailed(removed, &first);
        view->add_ProcessFailed(left, &second);
        // Drops the test's own references, leaving the handlers to the view they are registered
        // with.
        removed->Release();
        left->Release();
        // Takes the token from `removed`'s registration, before the process ends, so only `left`
        // should hear of it.
        view->remove_ProcessFailed(first);
        BOOL visible = FALSE;
        controller->get_IsVisible(&visible);
        headless::Note("visible at first " + std::to_string(visible));
        headless::EndRenderProcess();
        // Marks the moment EndRenderProcess returned; the handler's line has to come later than
        // this one.
        headless::Note("page process ended");
        // Quitting waits for idle, which gives the failure event its turn in the loop first.
        headless::WhenIdle([] { PostQuitMessage(0); });
      });
  auto* onEnvironment =
      new FunctionHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                          ICoreWebView2Environment>(
          [hWnd, onController](ICoreWebView2Environment* environment) {
            environment->CreateCoreWebView2Controller(hWnd, onController);
          });
  CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, onEnvironment);
  onEnvironment->Release();
  RunLoop();
  onController->Release();
  kept->Close();
  RECT bounds = {0, 0, 10, 10};
  headless::Note("after Close: " + Hresult(kept->put_Bounds(bounds)) + " " +
                 Hresult(kept->put_IsVisible(FALSE)) + " " +
                 Hresult(kept->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC)));
  return 0;
}

TEST(PlatformCore, ProcessFailedReachesTheHandlersLeftAndAClosedControllerRefusesCalls) {
  ClientRun run = RunClient(
      ConfigFile::None(), headless::Setup(), [] {}, ExerciseController);
  ASSERT_TRUE(run.exited) << run.err;
  const std::string closed = Hresult(HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  EXPECT_EQ(LinesStartingWith(run.log, "visible at first"),
            std::vector<std::string>{"visible at first 1"});
  // Raised from the loop, after the backend's report returned.
  int ended = IndexOf(run.log, "page process ended");
  // Kind 1 is COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED.
  EXPECT_GT(IndexOf(run.log, "left heard kind 1"), ended);
  EXPECT_EQ(IndexOf(run.log, "removed heard"), -1);
  EXPECT_NE(IndexOf(run.log, "backend DestroyWebView"), -1);
  EXPECT_EQ(LinesStartingWith(run.log, "after Close"),
            std::vector<std::string>{"after Close: " + closed + " " + closed + " " + closed});
}

// Activation gives the window the focus, unless it is minimised.
LRESULT CALLBACK FocusProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS) headless::Note("focus");
  // The default procedure answers WM_ACTIVATE by setting the focus, unless the window is
  // minimised; that is where the WM_SETFOCUS noted above comes from.
  return DefWindowProcW(hWnd, message, wParam, lParam);
}

TEST(PlatformCore, ActivationFocusesAWindowThatIsNotMinimised) {
  ClientRun run = RunClient(
      ConfigFile::None(), headless::Setup(), [] {},
      [] {
        WNDCLASSEXW wcex = {};
        wcex.cbSize = sizeof(WNDCLASSEXW);
        wcex.lpfnWndProc = FocusProc;
        wcex.lpszClassName = L"Focus";
        RegisterClassExW(&wcex);
        HWND hWnd = CreateWindowExW(0, L"Focus", L"f", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                    nullptr, nullptr, nullptr);
        // Activates twice, first minimised and then restored, with an "iconic" note before each as
        // a marker. No message loop runs, so what the procedure sees here must have been sent to
        // it.
        headless::Minimise();
        headless::Note("iconic " + std::to_string(IsIconic(hWnd)));
        headless::Activate();
        headless::Restore();
        headless::Note("iconic " + std::to_string(IsIconic(hWnd)));
        headless::Activate();
        return 0;
      });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(LinesStartingWith(run.log, "WM_ACTIVATE"),
            (std::vector<std::string>{"WM_ACTIVATE 1 minimised", "WM_ACTIVATE 1"}));
  EXPECT_EQ(LinesStartingWith(run.log, "iconic"),
            (std::vector<std::string>{"iconic 1", "iconic 0"}));
  // Exactly one focus for two activations, and the next check places it after "iconic 0", so the
  // minimised one gave none.
  EXPECT_EQ(LinesStartingWith(run.log, "focus"), std::vector<std::string>{"focus"});
  EXPECT_GT(IndexOf(run.log, "focus"), IndexOf(run.log, "iconic 0"));
}

}  // namespace
