// The status panel painted into a memory bitmap, read back pixel by pixel.
#include "ui/status_panel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalogue/shared_state.h"
#include "tests/ui/canvas.h"

namespace {

// The progress bar's filled part is red and its unfilled track white; the tests compare pixels
// with these exactly.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

class StatusPanel : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }
  void TearDown() override { ResetSharedState(); }
};

TEST_F(StatusPanel, RedBarEndsWherePercentPutsIt) {
  struct Case {
    int percent;
    int redEnd;  // first x that is not red
  };
  // The track runs from x 10 to 520, 510 pixels, and the expected ends match 10 + 510 × percent /
  // 100 rounded down: 1 gives 15.1 → 15, 50 gives 265, 99 gives 514.9 → 514; for 0 the red area is
  // empty, so AreaIs holds trivially and only the white check counts.
  for (const Case c : {Case{0, 10}, Case{1, 15}, Case{50, 265}, Case{99, 514}, Case{100, 520}}) {
    SCOPED_TRACE("progress " + std::to_string(c.percent));
    Canvas canvas;
    progress = c.percent;
    DisplayProgressBar(nullptr, canvas.dc());
    EXPECT_TRUE(canvas.AreaIs(10, 105, c.redEnd, 125, kRed));
    EXPECT_TRUE(canvas.AreaIs(c.redEnd, 105, 520, 125, kWhite));
    // The track is (10, 105)-(520, 125) and nothing beyond it.
    EXPECT_TRUE(canvas.AreaIs(10, 104, 520, 105, Canvas::kUntouched));
    EXPECT_TRUE(canvas.AreaIs(10, 125, 520, 126, Canvas::kUntouched));
    EXPECT_TRUE(canvas.AreaIs(9, 105, 10, 125, Canvas::kUntouched));
    EXPECT_TRUE(canvas.AreaIs(520, 105, 521, 125, Canvas::kUntouched));
  }
}

// Painting a new value over an old one must give exactly the picture of the
// new value alone: every filled area covers the old digits.
TEST_F(StatusPanel, RepaintLeavesNoTraceOfOldValues) {
  struct Case {
    const char* element;
    std::function<void(HWND, HDC)> paint;
    std::function<void()> setOld;
    std::function<void()> setNew;
  };
  // Each old value is wider than its new one (88888 against 5, 100 against 7, Programming against
  // Idle, 123/45678 against 0/0), so any part of the area not refilled would leave old digits or
  // letters visible.
  const Case cases[] = {
      {"elapsed time", DisplayElapsedTime, [] { elapsedTime = 88888; }, [] { elapsedTime = 5; }},
      {"progress", DisplayProgressBar, [] { progress = 100; }, [] { progress = 7; }},
      {"status", DisplayStatus, [] { flashStatus = 2; }, [] { flashStatus = 0; }},
      {"counters", DisplayErrCounter,
       [] {
         errCounter = 123;
         totalErrCounter = 45678;
       },
       [] {
         errCounter = 0;
         totalErrCounter = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    Canvas repainted;
    c.setOld();
    c.paint(nullptr, repainted.dc());
    // Snapshot of the old picture, compared with the fresh one below: if both values painted
    // alike, the final equality would prove nothing.
    const auto oldPicture = repainted.Pixels();
    c.setNew();
    // Second paint onto the same canvas, straight over the old value with no clearing in between.
    c.paint(nullptr, repainted.dc());

    // A new canvas starts all kUntouched, so this shows the new value with no history.
    Canvas fresh;
    c.paint(nullptr, fresh.dc());
    EXPECT_NE(oldPicture, fresh.Pixels()) << "the two values must look different";
    EXPECT_EQ(repainted.Pixels(), fresh.Pixels());
  }
}

TEST_F(StatusPanel, StateWordOnlyForKnownStates) {
  // Taken from a fill, so it equals the panel's background pixels after the bitmap's own colour
  // rounding.
  const COLORREF background = BackgroundColour();
  struct Case {
    int32_t state;
    bool wordDrawn;
  };
  // 0, 1 and 2 are the states with words; 3 and -1 fall outside and must leave the word's area
  // plain background.
  for (const Case c :
       {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{-1, false}}) {
    SCOPED_TRACE("flashStatus " + std::to_string(c.state));
    Canvas canvas;
    flashStatus = c.state;
    DisplayStatus(nullptr, canvas.dc());
    EXPECT_FALSE(canvas.AreaIs(160, 140, 209, 160, background)) << "\"Status: \" is always drawn";
    // AreaIs fails as soon as one pixel differs, so its negation means at least one pixel of the
    // word was drawn.
    EXPECT_EQ(!canvas.AreaIs(209, 140, 300, 160, background), c.wordDrawn);
  }
}

TEST_F(StatusPanel, FilledAreasAreTheirRectanglesOnly) {
  const COLORREF background = BackgroundColour();
  struct Case {
    const char* element;
    void (*paint)(HWND, HDC);
    RECT area;
  };
  const Case cases[] = {
      {"elapsed time", DisplayElapsedTime, {160, 70, 335, 90}},
      {"progress label", DisplayProgressBar, {10, 140, 130, 160}},
      {"status", DisplayStatus, {160, 140, 300, 160}},
      {"counters", DisplayErrCounter, {320, 140, 540, 160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    Canvas canvas;
    c.paint(nullptr, canvas.dc());
    const RECT& a = c.area;
    // Corners are clear of text; just outside the area nothing is painted.
    EXPECT_EQ(canvas.Pixel(a.left, a.bottom - 1), background);
    EXPECT_EQ(canvas.Pixel(a.right - 1, a.bottom - 1), background);
    // RECT's right and bottom are exclusive, so a.bottom and a.right are already the first row and
    // column outside the area.
    EXPECT_EQ(canvas.Pixel(a.left, a.bottom), Canvas::kUntouched);
    EXPECT_EQ(canvas.Pixel(a.right, a.bottom - 1), Canvas::kUntouched);
    EXPECT_EQ(canvas.Pixel(a.left, a.top - 1), Canvas::kUntouched);
  }
}

// What the operator reads: each element's area compared pixel for pixel with
// the layout's texts drawn at their places in the panel font. A number in the
// wrong width, two values swapped, the wrong state word or opaque text cells
// all change pixels here.
TEST_F(StatusPanel, TextsStandWhereTheLayoutPutsThem) {
  struct Case {
    const char* what;
    std::function<void()> set;
    void (*paint)(HWND, HDC);
    RECT area;
    std::vector<PlacedText> texts;
  };
  constexpr RECT kElapsed{160, 70, 335, 90};
  constexpr RECT kProgressLabel{10, 140, 130, 160};
  constexpr RECT kStatus{160, 140, 300, 160};
  constexpr RECT kCounters{320, 140, 540, 160};
  constexpr char kElapsedLabel[] = "Elapsed Time:              sec";
  constexpr char kProgressText[] = "Progress:            %";
  const Case cases[] = {
      {"elapsed 5",
       [] { elapsedTime = 5; },
       DisplayElapsedTime,
       kElapsed,
       {{160, 70, kElapsedLabel}, {270, 70, "  5"}}},
      {"elapsed 42",
       [] { elapsedTime = 42; },
       DisplayElapsedTime,
       kElapsed,
       {{160, 70, kElapsedLabel}, {270, 70, " 42"}}},
      {"elapsed 1234",
       [] { elapsedTime = 1234; },
       DisplayElapsedTime,
       kElapsed,
       {{160, 70, kElapsedLabel}, {270, 70, "1234"}}},
      {"progress 7",
       [] { progress = 7; },
       DisplayProgressBar,
       kProgressLabel,
       {{10, 140, kProgressText}, {85, 140, "  7"}}},
      {"progress 100",
       [] { progress = 100; },
       DisplayProgressBar,
       kProgressLabel,
       {{10, 140, kProgressText}, {85, 140, "100"}}},
      {"idle",
       [] { flashStatus = 0; },
       DisplayStatus,
       kStatus,
       {{160, 140, "Status: "}, {209, 140, "Idle"}}},
      {"erasing",
       [] { flashStatus = 1; },
       DisplayStatus,
       kStatus,
       {{160, 140, "Status: "}, {209, 140, "Erasing"}}},
      {"programming",
       [] { flashStatus = 2; },
       DisplayStatus,
       kStatus,
       {{160, 140, "Status: "}, {209, 140, "Programming"}}},
      {"unknown state", [] { flashStatus = 3; }, DisplayStatus, kStatus, {{160, 140, "Status: "}}},
      {"counters 2/7",
       [] {
         errCounter = 2;
         totalErrCounter = 7;
       },
       DisplayErrCounter,
       kCounters,
       {{320, 140, "# of Error/Total Error: 2/7"}}},
      {"counters 0/0",
       [] {},
       DisplayErrCounter,
       kCounters,
       {{320, 140, "# of Error/Total Error: 0/0"}}},
      {"date", [] {}, DisplayDate, kDateArea, {{300, 25, "Date: 2022/06/13"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset before each case: the set lambdas change only their own values, and the 0/0 counters
    // and the date expect the reset defaults.
    ResetSharedState();
    c.set();
    Canvas painted;
    c.paint(nullptr, painted.dc());
    Canvas expected;
    // The reference: the area in the background colour, then the texts in black, transparent, in
    // the panel font.
    PaintExpected(expected.dc(), c.area, c.texts);
    // FirstDifference scans row by row and returns the first mismatch as "x,y", so a failure names
    // one pixel to look at.
    EXPECT_EQ(painted.FirstDifference(expected, c.area), "") << "first pixel that differs";
  }
}

// Transparent text: the DC's background colour never shows in a text cell.
TEST_F(StatusPanel, TextCellsShowThePanelNotTheDcBackground) {
  // Nonzero values so each element draws numbers and a state word, giving many text cells to
  // check.
  errCounter = 12;
  totalErrCounter = 345;
  elapsedTime = 6;
  flashStatus = 2;
  for (auto paint :
       {DisplayElapsedTime, DisplayProgressBar, DisplayStatus, DisplayErrCounter, DisplayDate}) {
    Canvas canvas;
    paint(nullptr, canvas.dc());
    const auto pixels = canvas.Pixels();
    // Index i maps to x = i % 544 and y = i / 544, so i = 545 is pixel 1,1; Pixel turns the stored
    // value into a COLORREF to compare with kOpaqueTextCell, and the ASSERT ends the test at the
    // first such pixel.
    for (size_t i = 0; i < pixels.size(); ++i) {
      const COLORREF colour =
          canvas.Pixel(static_cast<int>(i % Canvas::kWidth), static_cast<int>(i / Canvas::kWidth));
      ASSERT_NE(colour, Canvas::kOpaqueTextCell)
          << "pixel " << i % Canvas::kWidth << "," << i / Canvas::kWidth;
    }
  }
}

// The date is drawn every 100 ms: whatever stood in its place, and however
// often it is drawn, the operator sees the same date.
TEST_F(StatusPanel, DateRepaintedManyTimesStaysTheSame) {
  Canvas expected;
  // The reference: one clean paint of the date in its area.
  PaintExpected(expected.dc(), kDateArea, {{300, 25, "Date: 2022/06/13"}});
  Canvas repainted;
  // A different date, shifted a few pixels, stands in the area first, as a stale picture would.
  PaintExpected(repainted.dc(), kDateArea, {{296, 27, "Date: 8888/88/88"}});
  // Fifty paints with no clearing between them; the result must still match one clean paint.
  for (int i = 0; i < 50; ++i) DisplayDate(nullptr, repainted.dc());
  EXPECT_EQ(repainted.FirstDifference(expected, kDateArea), "");
  // Nothing of it outside its area.
  EXPECT_TRUE(repainted.AreaIs(kDateArea.left, kDateArea.bottom, kDateArea.right,
                               kDateArea.bottom + 1, Canvas::kUntouched));
  EXPECT_TRUE(repainted.AreaIs(kDateArea.right, kDateArea.top, kDateArea.right + 1,
                               kDateArea.bottom, Canvas::kUntouched));
}

TEST_F(StatusPanel, LogoIs87By28AtItsCorner) {
  Canvas canvas;
  DisplayLogo(nullptr, canvas.dc());
  // The logo's top-left and bottom-right pixels must both be painted.
  EXPECT_NE(canvas.Pixel(435, 15), Canvas::kUntouched);
  EXPECT_NE(canvas.Pixel(435 + kLogoWidth - 1, 15 + kLogoHeight - 1), Canvas::kUntouched);
  // One-pixel strips just left of, right of and below the logo must stay kUntouched.
  EXPECT_TRUE(canvas.AreaIs(434, 15, 435, 15 + kLogoHeight, Canvas::kUntouched));
  EXPECT_TRUE(
      canvas.AreaIs(435 + kLogoWidth, 15, 436 + kLogoWidth, 15 + kLogoHeight, Canvas::kUntouched));
  EXPECT_TRUE(
      canvas.AreaIs(435, 15 + kLogoHeight, 435 + kLogoWidth, 16 + kLogoHeight, Canvas::kUntouched));
}

}  // namespace
