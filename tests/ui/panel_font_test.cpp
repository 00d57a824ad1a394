// The panel's font, from the program's own resources, and the fixed x
// positions of the panel's texts measured in it.
#include "ui/panel_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/ui/canvas.h"
#include "ui/status_panel.h"

namespace {

class PanelFontMetrics : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(PanelFont(), nullptr) << "the panel font resource did not load";
    previous_ = SelectObject(canvas_.dc(), PanelFont());
  }
  void TearDown() override { SelectObject(canvas_.dc(), previous_); }

  int Width(const char* text) const {
    SIZE size{};
    GetTextExtentPoint32A(canvas_.dc(), text, static_cast<int>(std::strlen(text)), &size);
    return size.cx;
  }

  Canvas canvas_;
  HGDIOBJ previous_ = nullptr;
};

TEST_F(PanelFontMetrics, IsTheProgramsOwnFaceAndFitsTheFilledRows) {
  char face[LF_FACESIZE] = {};
  GetTextFaceA(canvas_.dc(), sizeof face, face);
  EXPECT_STREQ(face, kPanelFontFace) << "a machine font was taken instead";
  TEXTMETRICA metrics{};
  GetTextMetricsA(canvas_.dc(), &metrics);
  // The filled rows are 20 pixels high, and so is the date's area.
  EXPECT_LE(metrics.tmHeight, 20);
  EXPECT_LE(25 + metrics.tmHeight, kDateArea.bottom);
}

// Each text, drawn at its x, must end before the next thing on its row: the
// number's place, the unit, the state word, the end of its fill or the logo.
TEST_F(PanelFontMetrics, FixedPositionsFitTheFont) {
  const int secAt = 160 + Width("Elapsed Time:              ");
  const int percentAt = 10 + Width("Progress:            ");
  struct Case {
    const char* text;
    int x;
    int limit;  // first x the text must not reach
  };
  const Case cases[] = {
      {"Elapsed Time:", 160, 270},
      {"9999", 270, secAt},  // an update of hours still shows its seconds before "sec"
      {"Elapsed Time:              sec", 160, 335},
      {"Progress:", 10, 85},
      {"100", 85, percentAt},
      {"Progress:            %", 10, 130},
      {"Status: ", 160, 209},
      {"Idle", 209, 300},
      {"Erasing", 209, 300},
      {"Programming", 209, 300},
      {"# of Error/Total Error: 999/99999", 320, 540},
      {"Date: 2022/06/13", 300, kDateArea.right},
      {"Date: 2022/06/13", 300, 435},  // the logo
  };
  for (const Case& c : cases) {
    const int end = c.x + Width(c.text);
    std::printf("%-36s x %3d .. %3d (limit %d)\n", (std::string("\"") + c.text + "\"").c_str(), c.x,
                end, c.limit);
    EXPECT_LE(end, c.limit) << "\"" << c.text << "\" at x " << c.x;
  }
}

}  // namespace
