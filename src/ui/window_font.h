#pragma once
// The form's window font: the layout's face and height on this display, or a face standing in for
// it where the system lacks it, and the fonts that stand in for letters it lacks.
#include "font_fallback.h"

#include <windows.h>

#include <win/handle.h>

#include <string>
#include <vector>

namespace ui {

class WindowFont {
 public:
  // Makes the font for the layout's face and height, given at the layout's resolution, and measures
  // its text height. True when a face stands in for the layout's.
  bool Make(const std::wstring& designFace, int designFontHeight, int designPixelsPerInch, int designTextHeight);

  HFONT Handle() const { return static_cast<HFONT>(font_.get()); }
  // The height of "0" in it.
  int TextHeight() const { return textHeight_; }
  // The font on this display in the given weight (FW_NORMAL is the window's own).
  win::GdiObject Create(int weight) const;
  // Names may hold letters that the window font lacks. The one font for the whole text (an edit
  // control's), or the text in runs, each in the window font or one of its height that has them.
  HFONT For(HDC dc, const std::wstring& text) const { return fallback_.For(dc, Handle(), text); }
  std::vector<TextRun> Runs(HDC dc, const std::wstring& text) const { return fallback_.Runs(dc, Handle(), text); }

 private:
  std::wstring face_;
  int height_ = -11;
  BYTE charset_ = DEFAULT_CHARSET;
  win::GdiObject font_;
  mutable FontFallback fallback_;  // after the font, so its fonts go first
  int textHeight_ = 0;
};

}  // namespace ui
