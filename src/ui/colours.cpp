/*
 * Reads colour settings from the layout and decides whether the form must keep to the scheme's
 * colours. A named colour stays an index, looked up at each use, while a hex one is fixed at once.
 */
#include "colours.h"

#include "control.h"

#include <core/text_conversion.h>

namespace ui {

TColor LayoutColor(const core::LayoutProperty& p) {
  static constexpr struct {
    const wchar_t* name;
    int index;
  } systemColors[] = {{L"clBtnFace", COLOR_BTNFACE},     {L"clWindow", COLOR_WINDOW},
                      {L"clWindowText", COLOR_WINDOWTEXT}, {L"clBtnText", COLOR_BTNTEXT},
                      {L"clHighlight", COLOR_HIGHLIGHT}, {L"clGrayText", COLOR_GRAYTEXT}};
  for (const auto& color : systemColors)
    if (p.value == color.name) return {color.index, 0};
  // $BBGGRR, as COLORREF stores it.
  if (p.value.size() == 7 && p.value[0] == L'$') {
    // Six digits make three bytes, blue first: $FF8000 gives FF, 80, 00 and so RGB(0, 128, 255).
    const core::LayoutProperty hex{p.name, L"x:" + p.value.substr(1), p.line};
    const std::vector<unsigned char> bgr = core::LayoutHexBytes(hex);
    return {-1, RGB(bgr[2], bgr[1], bgr[0])};
  }
  throw core::LayoutError(core::AsciiText(p.name) + " needs a colour name or $BBGGRR", p.line);
}

void FormColours::FollowColourScheme(const std::vector<std::unique_ptr<TControl>>& controls) {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  // A failed query counts as high contrast being off.
  schemeColoursOnly_ = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
                       (contrast.dwFlags & HCF_HIGHCONTRASTON);
  // The text colour must be set by now, as each picture is measured against it; after the first
  // true no further control is asked.
  for (const auto& control : controls)
    schemeColoursOnly_ = schemeColoursOnly_ || control->Obscures(Text());
}

}  // namespace ui
