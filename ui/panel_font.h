#pragma once
// The status panel's font, carried by the program itself: the fixed x
// positions of the panel's texts are laid out for it, so the panel must not
// take whatever default font a machine happens to resolve.

#include <windows.h>

// Resource (RCDATA) holding the TrueType file, and the face it registers.
inline constexpr int kPanelFontResource = 20;
inline constexpr char kPanelFontFace[] = "PlcBurn Panel";

// The font, created on first use and kept for the life of the program; null
// when the resource is missing (the panel then draws in the DC's font).
HFONT PanelFont();

// Selects the panel font into a DC for one scope and puts the old one back.
class PanelFontScope {
 public:
  explicit PanelFontScope(HDC dc);
  ~PanelFontScope();
  PanelFontScope(const PanelFontScope&) = delete;
  PanelFontScope& operator=(const PanelFontScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};
