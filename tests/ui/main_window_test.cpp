// The program's own main window, created as WinMain creates it: its class,
// style and controls, its tab order, what a paint request and each timer
// paint, timer 5 during a run, the port choice and the file chooser.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/shared_state.h"
#include "tests/ui/canvas.h"
#include "tests/ui/window_fixture.h"
#include "ui/start_burn.h"
#include "ui/status_panel.h"
#include "ui/win32_globals.h"
#include "ui/win32_operator.h"
#include "ui/worker_slot.h"

namespace {

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// Every window as it is asked for, before the system or the control adjusts
// its style (a combo box drops WS_VSCROLL from its own), in creation order.
struct Creation {
  std::string cls;
  std::string text;
  DWORD style;
  DWORD exStyle;
  int x, y, width, height;
  HWND parent;
  INT_PTR menuOrId;
};
std::vector<Creation>* creations = nullptr;

std::string ClassText(LPCSTR cls) {
  if (IS_INTRESOURCE(cls)) return "#" + std::to_string(reinterpret_cast<UINT_PTR>(cls));
  return cls;
}

LRESULT CALLBACK RecordCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && creations != nullptr) {
    const CREATESTRUCTA& cs = *reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
    creations->push_back({ClassText(cs.lpszClass), cs.lpszName != nullptr ? cs.lpszName : "",
                          static_cast<DWORD>(cs.style), cs.dwExStyle, cs.x, cs.y, cs.cx, cs.cy,
                          cs.hwndParent, reinterpret_cast<INT_PTR>(cs.hMenu)});
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSharedState();
    ASSERT_TRUE(RegisterMainWindowClass(Instance()));
    creations = &created_;
    HHOOK hook = SetWindowsHookExA(WH_CBT, RecordCreation, nullptr, GetCurrentThreadId());
    window_ = CreateMainWindow(Instance());
    UnhookWindowsHookEx(hook);
    creations = nullptr;
    if (window_ == nullptr) GTEST_SKIP() << "no display: Wine creates no windows";
    button_ = GetDlgItem(window_, kStartBurnId);
    modelList_ = GetDlgItem(window_, kModelListId);
    portList_ = GetDlgItem(window_, kPortListId);
  }
  void TearDown() override {
    if (window_ != nullptr) DestroyWindow(window_);
    HiddenWindow::Pump(20);  // the quit message WM_DESTROY posts
    UnregisterClassA(szClassName, Instance());
    ResetSharedState();
  }

  // Shows the window without its repaint timer, so that the test decides
  // what paints, and fills its client area with a colour the panel never uses.
  void ShowUntouched() {
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    UpdateWindow(window_);
    HiddenWindow::Pump(100);
    HDC dc = GetDC(window_);
    HBRUSH untouched = CreateSolidBrush(Canvas::kUntouched);
    const RECT all{0, 0, Canvas::kWidth, Canvas::kHeight};
    FillRect(dc, &all, untouched);
    DeleteObject(untouched);
    ReleaseDC(window_, dc);
  }

  // The window's client area as it is on the screen now.
  void Capture(Canvas& canvas) const {
    HDC dc = GetDC(window_);
    BitBlt(canvas.dc(), 0, 0, Canvas::kWidth, Canvas::kHeight, dc, 0, 0, SRCCOPY);
    ReleaseDC(window_, dc);
  }

  // An area cut to the client area (the counters' fill runs past its right edge).
  RECT InClient(RECT area) const {
    RECT client{};
    GetClientRect(window_, &client);
    IntersectRect(&area, &area, &client);
    return area;
  }

  std::vector<Creation> created_;
  HWND window_ = nullptr;
  HWND button_ = nullptr;
  HWND modelList_ = nullptr;
  HWND portList_ = nullptr;
};

TEST_F(MainWindow, ClassRecord) {
  WNDCLASSEXA cls{};
  cls.cbSize = sizeof cls;
  ASSERT_TRUE(GetClassInfoExA(Instance(), "WindowsApp", &cls));
  EXPECT_EQ(cls.style, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_EQ(cls.lpfnWndProc, &WindowProcedure);
  EXPECT_EQ(cls.cbClsExtra, 0);
  EXPECT_EQ(cls.cbWndExtra, 0);
  EXPECT_EQ(cls.hInstance, Instance());
  HICON icon1 = LoadIconA(Instance(), MAKEINTRESOURCEA(1));
  ASSERT_NE(icon1, nullptr);
  EXPECT_EQ(cls.hIcon, icon1);
  EXPECT_EQ(cls.hIconSm, icon1);
  EXPECT_EQ(cls.hCursor, LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
  EXPECT_EQ(cls.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(1)));
  EXPECT_EQ(cls.lpszMenuName, nullptr);
}

TEST_F(MainWindow, FixedCaptionedWindowOfItsSizeAndTitleAsItStands) {
  // The system adds WS_CLIPSIBLINGS and WS_EX_WINDOWEDGE to every captioned window.
  const auto style = static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE));
  EXPECT_EQ(style & ~static_cast<DWORD>(WS_CLIPSIBLINGS), 0x00CA0000u);
  const auto exStyle = static_cast<DWORD>(GetWindowLongA(window_, GWL_EXSTYLE));
  EXPECT_EQ(exStyle & ~static_cast<DWORD>(WS_EX_WINDOWEDGE), 0u);
  RECT outer{};
  GetWindowRect(window_, &outer);
  EXPECT_EQ(outer.right - outer.left, 544);
  EXPECT_EQ(outer.bottom - outer.top, 205);
  char title[64] = {};
  GetWindowTextA(window_, title, sizeof title);
  EXPECT_STREQ(title, "Korvel PLC Firmware Update Program");
  EXPECT_EQ(GetMenu(window_), nullptr);
  EXPECT_EQ(GetParent(window_), nullptr);
}

TEST_F(MainWindow, WindowAndControlsAsCreated) {
  std::vector<Creation> ours;  // without the combo boxes' own drop-down lists
  for (const Creation& c : created_) {
    if (c.cls == "WindowsApp" || c.parent == window_) ours.push_back(c);
  }
  ASSERT_EQ(ours.size(), 4u) << "the window and exactly three controls";
  const Creation& main = ours[0];
  EXPECT_EQ(main.cls, "WindowsApp");
  EXPECT_EQ(main.text, "Korvel PLC Firmware Update Program");
  EXPECT_EQ(main.style, 0x00CA0000u);
  // The system has added WS_EX_WINDOWEDGE and placed it (CW_USEDEFAULT) by now.
  EXPECT_EQ(main.exStyle & ~static_cast<DWORD>(WS_EX_WINDOWEDGE), 0u);
  EXPECT_EQ(main.width, 544);
  EXPECT_EQ(main.height, 205);
  EXPECT_EQ(main.menuOrId, 0);

  struct Control {
    const char* cls;
    const char* text;
    DWORD style;
    int x, y, width, height;  // a combo box's height with its list dropped
    int id;
  };
  const Control expected[] = {
      {"BUTTON", "Start Burn", 0x50010001, 10, 60, 100, 30, 2},
      {"COMBOBOX", "", 0x50210343, 10, 20, 120, 200, 8},
      {"COMBOBOX", "", 0x50210303, 160, 20, 100, 200, 7},
  };
  // In creation order, which is also the order Tab follows.
  std::vector<HWND> children;
  for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  ASSERT_EQ(children.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Control& c = expected[i];
    const Creation& asked = ours[i + 1];
    SCOPED_TRACE(std::string("control ") + std::to_string(i) + " (id " + std::to_string(c.id) +
                 ")");
    EXPECT_EQ(asked.cls, c.cls);
    EXPECT_EQ(asked.text, c.text);
    EXPECT_EQ(asked.style, c.style);
    EXPECT_EQ(asked.exStyle, 0u);
    EXPECT_EQ(asked.x, c.x);
    EXPECT_EQ(asked.y, c.y);
    EXPECT_EQ(asked.width, c.width);
    EXPECT_EQ(asked.height, c.height);
    EXPECT_EQ(asked.menuOrId, c.id);

    // And as it stands.
    HWND control = children[i];
    EXPECT_EQ(GetDlgCtrlID(control), c.id);
    RECT box{};
    GetWindowRect(control, &box);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&box), 2);
    EXPECT_EQ(box.left, c.x);
    EXPECT_EQ(box.top, c.y);
    EXPECT_EQ(box.right - box.left, c.width);
  }
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(button_, GWL_STYLE)), 0x50010001u);
  EXPECT_FALSE(IsWindowEnabled(modelList_)) << "the model list is locked";
  char text[32] = {};
  GetWindowTextA(modelList_, text, sizeof text);
  EXPECT_STREQ(text, "KQ200");
  GetWindowTextA(portList_, text, sizeof text);
  EXPECT_STREQ(text, "USB");
}

TEST_F(MainWindow, TabGoesBetweenButtonAndPortListOnly) {
  EXPECT_EQ(GetNextDlgTabItem(window_, button_, FALSE), portList_)
      << "the locked model list is skipped";
  EXPECT_EQ(GetNextDlgTabItem(window_, portList_, FALSE), button_);
  EXPECT_EQ(GetNextDlgTabItem(window_, button_, TRUE), portList_);
}

TEST_F(MainWindow, PaintRequestPaintsFiveElementsAndTimer6TheLogoToo) {
  ShowUntouched();
  elapsedTime = 5;
  progress = 50;
  flashStatus = 2;
  errCounter = 2;
  totalErrCounter = 7;
  struct Element {
    const char* what;
    RECT area;
    std::vector<PlacedText> texts;
  };
  const Element elements[] = {
      {"elapsed time",
       {160, 70, 335, 90},
       {{160, 70, "Elapsed Time:              sec"}, {270, 70, "  5"}}},
      {"progress label",
       {10, 140, 130, 160},
       {{10, 140, "Progress:            %"}, {85, 140, " 50"}}},
      {"status", {160, 140, 300, 160}, {{160, 140, "Status: "}, {209, 140, "Programming"}}},
      {"counters", {320, 140, 540, 160}, {{320, 140, "# of Error/Total Error: 2/7"}}},
      {"date", kDateArea, {{300, 25, "Date: 2022/06/13"}}},
  };
  const RECT logo{435, 15, 435 + kLogoWidth, 15 + kLogoHeight};
  const auto checkPanel = [&](const Canvas& shown) {
    for (const Element& e : elements) {
      SCOPED_TRACE(e.what);
      Canvas expected;
      PaintExpected(expected.dc(), e.area, e.texts);
      EXPECT_EQ(shown.FirstDifference(expected, InClient(e.area)), "");
    }
    EXPECT_TRUE(shown.AreaIs(10, 105, 265, 125, RGB(255, 0, 0))) << "progress bar";
    EXPECT_TRUE(shown.AreaIs(265, 105, 520, 125, RGB(255, 255, 255))) << "progress track";
  };

  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
  Canvas afterPaint;
  Capture(afterPaint);
  checkPanel(afterPaint);
  EXPECT_TRUE(afterPaint.AreaIs(logo.left, logo.top, logo.right, logo.bottom, Canvas::kUntouched))
      << "a paint request leaves the logo to the next tick";

  SendMessageA(window_, WM_TIMER, kRepaintTimer, 0);
  Canvas afterTick;
  Capture(afterTick);
  checkPanel(afterTick);
  EXPECT_FALSE(afterTick.AreaIs(logo.left, logo.top, logo.right, logo.bottom, Canvas::kUntouched))
      << "timer 6 paints the logo";
}

TEST_F(MainWindow, OtherTimersPaintNothingAndTimer5CountsOnly) {
  ShowUntouched();
  elapsedTime = 41;
  for (const WPARAM timer : {WPARAM{1}, WPARAM{4}, WPARAM{7}, WPARAM{kMsgStopElapsedTimer}}) {
    SendMessageA(window_, WM_TIMER, timer, 0);
  }
  EXPECT_EQ(elapsedTime.Load(), 41);
  SendMessageA(window_, WM_TIMER, kElapsedTimer, 0);
  EXPECT_EQ(elapsedTime.Load(), 42);
  Canvas shown;
  Capture(shown);
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_TRUE(shown.AreaIs(0, 0, client.right, client.bottom, Canvas::kUntouched))
      << "nothing painted";
}

// An image that holds the worker at its first step until the test lets go:
// a run in progress that needs no PLC. Let go, it reports no image, which
// ends the run with a message.
class HeldImage final : public BuiltInImage {
 public:
  HeldImage() : release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~HeldImage() override { CloseHandle(release_); }
  bool Load(ImageBytes*) override {
    loading_ = true;
    WaitForSingleObject(release_, 30000);
    return false;
  }
  void Release() override {}
  const char* FileName() const override { return "KQ200_held.bin"; }
  void LetGo() { SetEvent(release_); }
  bool Loading() const { return loading_; }

 private:
  HANDLE release_;
  std::atomic<bool> loading_{false};
};

// A named CALLBACK: on i686 EnumWindows calls it stdcall, which a lambda is not.
BOOL CALLBACK FindOwnDialog(HWND window, LPARAM found) {
  char cls[16] = {};
  GetClassNameA(window, cls, sizeof cls);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (std::strcmp(cls, "#32770") == 0 && process == GetCurrentProcessId() &&
      IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// A dialog of this process on the screen: a message box or the file chooser.
HWND OpenDialog() {
  HWND found = nullptr;
  EnumWindows(FindOwnDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST_F(MainWindow, Timer5CountsSecondsOfARunAndThePanelShowsThem) {
  ShowUntouched();
  HeldImage image;
  const DWORD started = GetTickCount();
  StartBurnCommand(window_, button_, image);
  ASSERT_TRUE(WorkerRunning());
  while (elapsedTime.Load() < 2 && GetTickCount() - started < 10000) HiddenWindow::Pump(20);
  const DWORD took = GetTickCount() - started;
  EXPECT_EQ(elapsedTime.Load(), 2);
  EXPECT_GE(took, 1900u) << "one count a second";
  EXPECT_TRUE(image.Loading()) << "the run is still in progress";

  SendMessageA(window_, WM_TIMER, kRepaintTimer, 0);
  Canvas shown;
  Capture(shown);
  Canvas expected;
  const RECT area{160, 70, 335, 90};
  PaintExpected(expected.dc(), area,
                {{160, 70, "Elapsed Time:              sec"}, {270, 70, "  2"}});
  EXPECT_EQ(shown.FirstDifference(expected, area), "");

  // The end of the run: its message, OK, the count back at 0 and stopped.
  image.LetGo();
  HWND box = nullptr;
  for (int i = 0; i < 500 && (box = OpenDialog()) == nullptr; ++i) HiddenWindow::Pump(10);
  ASSERT_NE(box, nullptr) << "the run ends with a message";
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  for (int i = 0; i < 500 && WorkerRunning(); ++i) HiddenWindow::Pump(10);
  EXPECT_FALSE(WorkerRunning());
  EXPECT_EQ(elapsedTime.Load(), 0);
  HiddenWindow::Pump(1200);
  EXPECT_EQ(elapsedTime.Load(), 0) << "timer 5 was stopped";
}

TEST_F(MainWindow, PortChosenInTheListIsTheOneTheWorkerOpens) {
  // The window's list holds "USB" for the built-in KQ200; a COM model's list
  // holds the ports present.
  for (const char* port : {"COM5", "COM12"}) {
    SendMessageA(portList_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
  }
  struct Case {
    const char* entry;
    int index;  // in the list's own order: COM12, COM5, USB
  };
  for (const Case c : {Case{"COM5", 1}, Case{"COM12", 0}, Case{"USB", 2}}) {
    SCOPED_TRACE(c.entry);
    SendMessageA(portList_, CB_SETCURSEL, static_cast<WPARAM>(c.index), 0);
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(kPortListId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(portList_));
    EXPECT_EQ(ComSelidx, c.index);
    EXPECT_STREQ(selectedComPort.Get().data(), c.entry);
  }
}

// Drives the open-file dialog from a timer of the test's thread, which the
// dialog's own message loop dispatches.
struct DialogPlan {
  std::string path;  // typed into the name field and opened; empty: Cancel
  bool seen = false;
};
DialogPlan* plan = nullptr;

void CALLBACK DriveDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = OpenDialog();
  if (dialog == nullptr || plan == nullptr) return;
  KillTimer(nullptr, timer);
  plan->seen = true;
  if (plan->path.empty()) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  // The name field: a combo box (0x47C) in the Explorer-style dialog, an edit (0x480) in the old
  // one.
  for (const int field : {0x47C, 0x480}) SetDlgItemTextA(dialog, field, plan->path.c_str());
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(MainWindow, FileChooserRecordAndWhatItLeavesBehind) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  const std::string path =
      std::string(dir) + "plcburn_chooser_" + std::to_string(GetCurrentProcessId()) + ".bin";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const std::string bytes(1234, 'x');
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  fileLength = 2076672u;

  struct Case {
    const char* what;
    std::string type;  // empty: cancel
    std::string szFileAfter;
    uint32_t fileLengthAfter;
    int32_t chosenAfter;
  };
  const Case cases[] = {
      {"cancel before any choice", "", "", 2076672u, 0},
      {"a file chosen", path, path, 1234u, 1},
      {"cancel after a choice", "", path, 1234u, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogPlan thisPlan{c.type};
    plan = &thisPlan;
    SetTimer(nullptr, 0, 100, DriveDialog);
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(kFileChooserCommand, BN_CLICKED), 0);
    plan = nullptr;
    EXPECT_TRUE(thisPlan.seen) << "the dialog opened";
    EXPECT_STRCASEEQ(szFile, c.szFileAfter.c_str());
    EXPECT_EQ(fileLength.Load(), c.fileLengthAfter);
    EXPECT_EQ(isFileChosed, c.chosenAfter);

    // The record as the dialog was given it.
    EXPECT_EQ(ofn.lStructSize, sizeof(OPENFILENAMEA));
    EXPECT_EQ(ofn.hwndOwner, window_);
    EXPECT_EQ(ofn.lpstrFile, szFile);
    EXPECT_EQ(ofn.nMaxFile, 260u);
    ASSERT_NE(ofn.lpstrFilter, nullptr);
    EXPECT_EQ(std::string(ofn.lpstrFilter, 41),
              std::string("Binary File (*.bin)\0*.bin\0All (*.*)\0*.*\0\0", 41));
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_EQ(ofn.lpstrFileTitle, nullptr);
    EXPECT_EQ(ofn.lpstrInitialDir, nullptr);
    EXPECT_EQ(ofn.lpstrTitle, nullptr);
    EXPECT_EQ(ofn.lpstrDefExt, nullptr);
    EXPECT_EQ(ofn.lpstrCustomFilter, nullptr);
    EXPECT_EQ(ofn.hInstance, nullptr);
    EXPECT_EQ(ofn.lpfnHook, nullptr);
    EXPECT_EQ(ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST), 0x1800u);
    EXPECT_EQ(ofn.Flags & ~static_cast<DWORD>(0x1800), 0u) << std::hex << ofn.Flags;
  }
  DeleteFileA(path.c_str());
}

}  // namespace
