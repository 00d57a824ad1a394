// The Windows program: one fixed-size window with the Start Burn button, the
// locked model list, the port list and the painted status panel.

#include <windows.h>

#include "ui/main_window.h"
#include "ui/win32_operator.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showState) {
  if (!RegisterMainWindowClass(instance)) return 0;
  HWND window = CreateMainWindow(instance);
  SetTimer(window, kRepaintTimer, 100, nullptr);
  ShowWindow(window, showState);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // Dialog keys on a plain window: Tab, Enter and Escape.
    KeepStartBurnDefault(window, message);
    if (!IsDialogMessageA(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return static_cast<int>(message.wParam);
}
