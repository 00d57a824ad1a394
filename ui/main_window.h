#pragma once
// The main window: its class, its three controls and its window procedure.
// WinMain (main.cpp) starts the repaint timer, shows it and runs the loop.

#include <windows.h>

// Identifiers of the controls and commands. No control has identifier 1:
// command 1 (the file chooser) comes only from the dialog keys, whose Enter
// sends IDOK when the focus is not on the button; Escape sends IDCANCEL, 2,
// the Start Burn button's identifier.
inline constexpr int kFileChooserCommand = 1;
inline constexpr int kStartBurnId = 2;
inline constexpr int kPortListId = 7;
inline constexpr int kModelListId = 8;

// Registers the class "WindowsApp"; false when the platform refuses it.
bool RegisterMainWindowClass(HINSTANCE instance);

// Creates the window and its controls in tab order, presets and locks the
// model list and fills the port list. The window is not shown yet.
HWND CreateMainWindow(HINSTANCE instance);

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// For the message loop, before IsDialogMessage: Enter on Start Burn always starts.
void KeepStartBurnDefault(HWND window, const MSG& message);
