#pragma once
// A 544x205 32-bit memory bitmap the size of the main window, selected into a
// memory DC, so the panel can be painted and read back pixel by pixel.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class Canvas {
 public:
  static constexpr int kWidth = 544;
  static constexpr int kHeight = 205;
  // A colour the panel never paints, to tell painted from untouched pixels.
  static constexpr COLORREF kUntouched = RGB(0, 128, 0);
  // The DC's background colour: opaque text would fill its cells with it.
  // (Wine's window background is white, like a new DC's, which would hide it.)
  static constexpr COLORREF kOpaqueTextCell = RGB(255, 0, 255);

  Canvas();
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  COLORREF Pixel(int x, int y) const;
  std::vector<uint32_t> Pixels() const;
  // True when every pixel of [left, right) x [top, bottom) has `colour`.
  bool AreaIs(int left, int top, int right, int bottom, COLORREF colour) const;
  // The first pixel of `area` that differs from `other`'s, as "x,y"; empty when none.
  std::string FirstDifference(const Canvas& other, const RECT& area) const;

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  uint32_t* bits_ = nullptr;
};

// The panel's background: system colour 0, as GDI puts it into the bitmap.
COLORREF BackgroundColour();

// A text at a place of the panel.
struct PlacedText {
  int x;
  int y;
  const char* text;
};

// Paints what a panel element should look like, from its layout alone:
// `area` in the background colour, then each text in the panel font, black.
void PaintExpected(HDC dc, const RECT& area, const std::vector<PlacedText>& texts);
