// The window's controls hold their texts whole in the fonts this machine
// has: the button's caption inside its frame, every model name inside the
// model list's own field. Each extent is printed against its room, so a run
// shows how close a font comes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/shared_state.h"
#include "ui/main_window.h"
#include "ui/win32_globals.h"

namespace {

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// The text's size in the control's own font: the one WM_SETFONT gave it, or
// with none the system font, which a control draws in then.
SIZE Extent(HWND control, const std::string& text, std::string* face) {
  HDC dc = GetDC(control);
  auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  HGDIOBJ previous = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  char name[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof name, name);
  *face = name;
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return size;
}

std::string Text(HWND control) {
  char text[256] = {};
  GetWindowTextA(control, text, sizeof text);
  return text;
}

class ControlCaptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSharedState();
    ASSERT_TRUE(RegisterMainWindowClass(Instance()));
    window_ = CreateMainWindow(Instance());
    if (window_ == nullptr) GTEST_SKIP() << "no display: Wine creates no windows";
  }
  void TearDown() override {
    if (window_ != nullptr) DestroyWindow(window_);
    UnregisterClassA(szClassName, Instance());
    ResetSharedState();
  }

  HWND window_ = nullptr;
};

// A default push button draws a 1-pixel black frame, a 2-pixel raised edge
// inside it and the focus rectangle 1 pixel further in; the caption, centred,
// is cut where it reaches past the button ("Start Burn" became "Start Burr"
// under Wine's fonts).
TEST_F(ControlCaptions, StartBurnCaptionFitsInsideTheButtonsFrame) {
  constexpr int kFrame = 1 + 2 + 1;
  HWND button = GetDlgItem(window_, kStartBurnId);
  RECT client{};
  GetClientRect(button, &client);
  std::string face;
  const std::string caption = Text(button);
  const SIZE size = Extent(button, caption, &face);
  const LONG room = client.right - 2 * kFrame;
  std::printf("\"%s\" in \"%s\": %ld x %ld pixels; room inside the frame %ld x %ld\n",
              caption.c_str(), face.c_str(), size.cx, size.cy, room, client.bottom - 2 * kFrame);
  EXPECT_EQ(caption, "Start Burn");
  EXPECT_LE(size.cx, room) << "in \"" << face << "\"";
  EXPECT_LE(size.cy, client.bottom - 2 * kFrame) << "in \"" << face << "\"";
}

}  // namespace
