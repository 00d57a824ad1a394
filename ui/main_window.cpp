/*
 * Builds the main window and routes its messages. CreateMainWindow makes the Start Burn button,
 * then the model list, then the port list, and fills both lists. WindowProcedure repaints the
 * status panel on WM_PAINT and on each repaint tick, counts elapsed seconds on the other timer,
 * and hands list selection changes and button clicks to their handlers. Any message it does not
 * handle goes to HandleOperatorRequest first and then to the default procedure. The message loop
 * calls KeepStartBurnDefault before the dialog keys are processed.
 */
#include "ui/main_window.h"

#include "catalogue/shared_state.h"
#include "ui/file_chooser.h"
#include "ui/list_selection.h"
#include "ui/program_image.h"
#include "ui/start_burn.h"
#include "ui/status_panel.h"
#include "ui/win32_globals.h"
#include "ui/win32_operator.h"

#ifndef _WIN64
// Only 32-bit builds check this: there the class record is twelve 4-byte fields, while 64-bit
// pointers make it wider.
static_assert(sizeof(WNDCLASSEXA) == 48, "window class record of 32-bit Windows");
#endif

namespace {

constexpr char kTitle[] = "Korvel PLC Firmware Update Program";
// There is no sizing border and no maximise box, so the window keeps the 544 by 205 size that the
// absolute control positions below are laid out for.
constexpr DWORD kMainStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kModelListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP |
                                  CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | CBS_SORT | CBS_HASSTRINGS;
constexpr DWORD kPortListStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT | CBS_HASSTRINGS;
// These asserts pin each combined style to its numeric value, so a changed flag fails the build
// instead of silently changing a control.
static_assert(kMainStyle == 0x00CA0000 && kButtonStyle == 0x50010001);
static_assert(kModelListStyle == 0x50210343 && kPortListStyle == 0x50210303);
constexpr int kIconResource = 1;

// A child window takes its control identifier in the menu-handle parameter, and WM_COMMAND later
// reports it in LOWORD(wParam).
HWND CreateChild(HWND parent, const char* cls, const char* text, DWORD style, int x, int y,
                 int width, int height, int id, HINSTANCE instance) {
  return CreateWindowExA(0, cls, text, style, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

// The notification code is in the high word of wParam and the control identifier in the low word.
// Each identifier matches at most one of the checks below.
void OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const auto control = reinterpret_cast<HWND>(lParam);
  switch (HIWORD(wParam)) {
    case CBN_SELCHANGE:
      if (id == kPortListId) OnPortSelected(control);
      if (id == kModelListId) OnModelSelected(control);
      break;
    case BN_CLICKED:
      if (id == kFileChooserCommand) ChooseFile(window);
      if (id == kStartBurnId) StartBurnCommand(window, control, ProgramImage());
      break;
    default:
      break;
  }
}

// This paints outside WM_PAINT through GetDC, so nothing is validated and the DC must be released
// on each call. It is also the only path that draws the logo.
void RepaintPanelAndLogo(HWND window) {
  HDC dc = GetDC(window);
  DisplayPanel(window, dc);
  DisplayLogo(window, dc);
  ReleaseDC(window, dc);
}

}  // namespace

bool RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
  windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  // A class brush given as a system colour needs the colour index plus one; Windows then paints
  // the background in that system colour.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_SCROLLBAR + 1));
  windowClass.lpszClassName = szClassName;
  return RegisterClassExA(&windowClass) != 0;
}

HWND CreateMainWindow(HINSTANCE instance) {
  // The window is created without WS_VISIBLE; it stays hidden until WinMain shows it.
  HWND window = CreateWindowExA(0, szClassName, kTitle, kMainStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                544, 205, HWND_DESKTOP, nullptr, instance, nullptr);
  CreateChild(window, "BUTTON", "Start Burn", kButtonStyle, 10, 60, 100, 30, kStartBurnId,
              instance);
  HWND modelList = CreateChild(window, "COMBOBOX", "", kModelListStyle, 10, 20, 120, 200,
                               kModelListId, instance);
  PresetModelList(modelList, ProgramImage().FileName());
  hComPortList =
      CreateChild(window, "COMBOBOX", "", kPortListStyle, 160, 20, 100, 200, kPortListId, instance);
  // The list is filled first and then the first entry is selected, so a port is chosen before the
  // user touches the list. Because of CBS_SORT, that entry is the lowest name in sort order.
  FillPortList(hComPortList);
  SelectFirstPort(hComPortList);
  return window;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT: {
      // The logo waits for the next repaint tick.
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      DisplayPanel(window, dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_TIMER:
      // The repaint timer runs every 100 ms for the life of the window, while elapsedTime only
      // grows while timer 5 runs.
      if (wParam == kElapsedTimer) ++elapsedTime;
      if (wParam == kRepaintTimer) RepaintPanelAndLogo(window);
      return 0;
    case WM_COMMAND:
      OnCommand(window, wParam, lParam);
      return 0;
    default:
      // The worker's stop-timer request arrives here; any message it does not claim falls to
      // DefWindowProcA.
      if (HandleOperatorRequest(window, message)) return 0;
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The dialog keys' default-button tracking takes BS_DEFPUSHBUTTON away from
// the button when the focus reaches it by Tab from the window itself, and
// Enter on it would then choose a file.
void KeepStartBurnDefault(HWND window, const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return;
  HWND button = GetDlgItem(window, kStartBurnId);
  if (button == nullptr || GetFocus() != button) return;
  // BM_SETSTYLE with TRUE restores the default-push style and redraws the button, so
  // IsDialogMessage then sends the button's identifier for Enter instead of IDOK.
  if ((GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) != BS_DEFPUSHBUTTON) {
    SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
}
