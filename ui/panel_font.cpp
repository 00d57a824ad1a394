#include "ui/panel_font.h"

namespace {

// 11-pixel cells (8 points at 96 dpi), given in pixels so that the machine's
// dpi setting does not change the width of the panel's texts.
constexpr int kCellHeight = -11;

HFONT CreatePanelFont() {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(kPanelFontResource),
                              MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(nullptr, found);
  void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return nullptr;
  // Private to this process and gone with it; resource memory stays mapped.
  DWORD fonts = 0;
  if (AddFontMemResourceEx(bytes, SizeofResource(nullptr, found), nullptr, &fonts) == nullptr)
    return nullptr;
  LOGFONTA font{};
  font.lfHeight = kCellHeight;
  font.lfWeight = FW_BOLD;
  font.lfCharSet = ANSI_CHARSET;
  // Whole pixels only: every repaint gives the same pixels, on any display
  // setting, and no smoothed edge can build up under transparent text.
  font.lfQuality = NONANTIALIASED_QUALITY;
  lstrcpynA(font.lfFaceName, kPanelFontFace, LF_FACESIZE);
  return CreateFontIndirectA(&font);
}

}  // namespace

HFONT PanelFont() {
  static const HFONT font = CreatePanelFont();
  return font;
}

PanelFontScope::PanelFontScope(HDC dc) : dc_(dc), previous_(nullptr) {
  if (PanelFont() != nullptr) previous_ = SelectObject(dc, PanelFont());
}

PanelFontScope::~PanelFontScope() {
  if (previous_ != nullptr) SelectObject(dc_, previous_);
}
