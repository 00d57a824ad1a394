#include "ui/win32_operator.h"

void Win32Operator::Bind(HWND mainWindow, HWND startButton) {
  mainWindow_ = mainWindow;
  startButton_ = startButton;
}

// The window shows the words; the kind of end is for front ends that act on it.
void Win32Operator::ShowMessage(const char* text, const char* caption, MessageIcon icon, Outcome) {
  MessageBoxA(mainWindow_, text, caption, static_cast<UINT>(icon));
}

void Win32Operator::EnableStartControl(bool enabled) {
  EnableWindow(startButton_, enabled ? TRUE : FALSE);
}

void Win32Operator::StopElapsedTimer() {
  // KillTimer from the worker thread works too (measured under Wine 8), but
  // the window thread may be inside a tick just then and count one more
  // second while the final message is up. Sent to the window thread, the stop
  // falls between two of its messages: once SendMessage returns no tick can
  // follow, so "stop the timer, then show the message" holds as the window sees it.
  if (GetWindowThreadProcessId(mainWindow_, nullptr) == GetCurrentThreadId()) {
    KillTimer(mainWindow_, kElapsedTimer);
  } else {
    SendMessageA(mainWindow_, kMsgStopElapsedTimer, 0, 0);
  }
}

void Win32Operator::WaitSeconds(unsigned seconds) { Sleep(seconds * 1000u); }

bool HandleOperatorRequest(HWND window, UINT message) {
  if (message != kMsgStopElapsedTimer) return false;
  KillTimer(window, kElapsedTimer);
  return true;
}
