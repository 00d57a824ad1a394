/*
 * Builds a top-down 32-bit DIB section in a memory DC, fills it with kUntouched and gives the DC
 * the background kOpaqueTextCell, so painting code draws into dc() and tests read the pixels
 * straight from memory. Every read calls GdiFlush first so queued drawing has reached the bits.
 * BackgroundColour and PaintExpected build reference pictures: the panel background as the bitmap
 * stores it, and an element's expected area with its texts.
 */
#include "tests/ui/canvas.h"

#include <cstring>

#include "ui/panel_font.h"

Canvas::Canvas() {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;  // top-down: row 0 is y = 0
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<uint32_t*>(bits);
  // The DC's own bitmap is kept so the destructor can select it back before deleting this one.
  previous_ = SelectObject(dc_, bitmap_);
  HBRUSH untouched = CreateSolidBrush(kUntouched);
  const RECT all{0, 0, kWidth, kHeight};
  FillRect(dc_, &all, untouched);
  DeleteObject(untouched);
  SetBkColor(dc_, kOpaqueTextCell);
  // Flushes the fill so it is in the bits before anything reads them directly.
  GdiFlush();
}

Canvas::~Canvas() {
  SelectObject(dc_, previous_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

COLORREF Canvas::Pixel(int x, int y) const {
  GdiFlush();
  const uint32_t bgra = bits_[y * kWidth + x];
  // Pixels are stored with blue in the low byte while RGB puts red low, so 0x00FF0000 here becomes
  // RGB(255, 0, 0); x and y must lie inside the bitmap.
  return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF);
}

std::vector<uint32_t> Canvas::Pixels() const {
  GdiFlush();
  return std::vector<uint32_t>(bits_, bits_ + kWidth * kHeight);
}

bool Canvas::AreaIs(int left, int top, int right, int bottom, COLORREF colour) const {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (Pixel(x, y) != colour) return false;
    }
  }
  return true;
}

COLORREF BackgroundColour() {
  // Through a fill, so that any rounding to the bitmap's format is the same.
  Canvas probe;
  const RECT one{0, 0, 1, 1};
  FillRect(probe.dc(), &one, GetSysColorBrush(COLOR_SCROLLBAR));
  return probe.Pixel(0, 0);
}

std::string Canvas::FirstDifference(const Canvas& other, const RECT& area) const {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (Pixel(x, y) != other.Pixel(x, y)) return std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

void PaintExpected(HDC dc, const RECT& area, const std::vector<PlacedText>& texts) {
  FillRect(dc, &area, GetSysColorBrush(COLOR_SCROLLBAR));
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = SetTextColor(dc, RGB(0, 0, 0));
  HGDIOBJ font = SelectObject(dc, PanelFont());
  for (const PlacedText& placed : texts) {
    TextOutA(dc, placed.x, placed.y, placed.text, static_cast<int>(std::strlen(placed.text)));
  }
  SelectObject(dc, font);
  SetTextColor(dc, colour);
  SetBkMode(dc, mode);
}
