// The main window: its class, creation and showing, the message loop and the window
// procedure.
#ifndef QUELVANE_SHELL_MAIN_WINDOW_H_
#define QUELVANE_SHELL_MAIN_WINDOW_H_

#include <string>

#include "platform/win32.h"

LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers "DesktopApp" and creates the main window of the given outer size. On failure
// the user is told in a message box and nullptr comes back.
HWND CreateMainWindow(HINSTANCE hInstance, const std::wstring& title, int width, int height);

// Shows the window with the show command and updates it.
void ShowMainWindow(HWND hWnd, int nCmdShow);

// Serves the thread's messages until the quit message; returns its exit code.
int RunMessageLoop();

#endif  // QUELVANE_SHELL_MAIN_WINDOW_H_
