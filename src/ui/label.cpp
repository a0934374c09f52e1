#include "label.h"

#include "form.h"

#include <algorithm>

namespace ui {

void TLabel::SetProperty(const core::LayoutProperty& p) {
  if (p.name == L"Caption") {
    caption_ = p.value;
  } else if (p.name == L"Transparent") {
    transparent_ = core::LayoutBool(p);
  } else if (p.name == L"ParentFont") {
    parentFont_ = core::LayoutBool(p);
  } else if (p.name == L"Font.Style") {
    if (p.value != L"fsBold" && !p.value.empty()) UnknownSetting(p);
    bold_ = p.value == L"fsBold";
  } else {
    TControl::SetProperty(p);
  }
}

HFONT TLabel::Font() const {
  return ownFont_ ? static_cast<HFONT>(ownFont_.get()) : Owner().Font();
}

namespace {

// The pixels a text inks in a font, drawn in black and white so that no smoothing counts.
int InkOf(HFONT font, const std::wstring& text) {
  const win::MemoryDC dc(CreateCompatibleDC(nullptr));
  win::Selected selectedFont(dc.get(), font);
  SIZE size{};
  GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  const int width = size.cx + size.cy;  // room for what leans or hangs past the advance
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } info{{sizeof(BITMAPINFOHEADER), width, -size.cy, 1, 1, BI_RGB, 0, 0, 0, 2, 2}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  void* bits = nullptr;
  const win::GdiObject bitmap(
      CreateDIBSection(dc.get(), reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return 0;
  win::Selected selectedBitmap(dc.get(), bitmap.get());
  PatBlt(dc.get(), 0, 0, width, size.cy, WHITENESS);
  SetBkMode(dc.get(), TRANSPARENT);
  SetTextColor(dc.get(), RGB(0, 0, 0));
  TextOutW(dc.get(), 0, 0, text.c_str(), static_cast<int>(text.size()));
  GdiFlush();
  const int stride = (width + 31) / 32 * 4;  // a DIB's rows are whole double words
  const auto* row = static_cast<const BYTE*>(bits);
  int ink = 0;
  for (int y = 0; y < size.cy; ++y, row += stride)
    for (int x = 0; x < width; ++x) ink += !(row[x / 8] & (0x80 >> (x % 8)));  // black is colour 0
  return ink;
}

}  // namespace

void TLabel::MakeFont() {
  if (parentFont_ || !bold_ || ownFont_) return;
  ownFont_ = Owner().CreateWindowFont(FW_BOLD);
  TEXTMETRICW metrics{};
  {
    win::WindowDC screen(nullptr);
    win::Selected selected(screen, Font());
    GetTextMetricsW(screen, &metrics);
  }
  // A bitmap face's bold is thicker: the system emboldens it. An outline face's bold may draw its
  // strokes no thicker than its regular (Wine's Tahoma does above its bitmap sizes, only spacing the
  // letters wider): then the text is drawn again a pixel to the right, as the system emboldens a
  // bitmap face, a pixel more for every 20 of the font's height.
  if (!(metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE))) return;
  if (InkOf(Font(), caption_) * 10 < InkOf(Owner().Font(), caption_) * 11)
    overstrike_ = std::max(1, static_cast<int>(metrics.tmHeight) / 20);
}

// The text's extent in its font, the overstrike's pixels included.
SIZE TLabel::TextExtent() const {
  win::WindowDC screen(nullptr);
  win::Selected selected(screen, Font());
  RECT extent{0, 0, 0, 0};
  DrawTextW(screen, caption_.c_str(), static_cast<int>(caption_.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
  return {extent.right + overstrike_, extent.bottom};
}

core::TextWidth TLabel::WidthOfText() {
  MakeFont();
  return {static_cast<int>(TextExtent().cx), design_.width};
}

void TLabel::Loaded() {
  MakeFont();
  // Sized to the text, keeping the left edge.
  const SIZE extent = TextExtent();
  bounds_.width = extent.cx;
  bounds_.height = extent.cy;
}

void TLabel::Paint(HDC dc) const {
  RECT r{bounds_.left, bounds_.top, bounds_.left + bounds_.width, bounds_.top + bounds_.height};
  win::Selected selected(dc, Font());
  SetBkMode(dc, transparent_ ? TRANSPARENT : OPAQUE);
  SetBkColor(dc, Owner().Colours().Background());
  SetTextColor(dc, Owner().Colours().Text());
  DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r, DT_SINGLELINE | DT_LEFT | DT_NOCLIP);
  if (overstrike_ > 0) SetBkMode(dc, TRANSPARENT);  // over the letters already drawn
  for (int i = 1; i <= overstrike_; ++i) {
    RECT moved = r;
    OffsetRect(&moved, i, 0);
    DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &moved, DT_SINGLELINE | DT_LEFT | DT_NOCLIP);
  }
}

}  // namespace ui
