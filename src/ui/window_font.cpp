#include "window_font.h"

#include "font_metrics.h"

#include <core/scaling.h>

#include <utility>

namespace ui {

bool WindowFont::Make(const std::wstring& designFace, int designFontHeight, int designPixelsPerInch,
                      int designTextHeight) {
  win::WindowDC screen(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  height_ = core::ScaleValue(designFontHeight, dpi, designPixelsPerInch);
  // The texts are Czech, and a bitmap face draws only the letters of the character set it is made
  // for. So the layout's face in the Central European set where the system has it, else a face of
  // the same text height that has those letters, else the layout's face as the system offers it.
  const std::pair<const wchar_t*, BYTE> candidates[] = {{designFace.c_str(), EASTEUROPE_CHARSET},
                                                        {L"Microsoft Sans Serif", EASTEUROPE_CHARSET},
                                                        {L"Tahoma", EASTEUROPE_CHARSET},
                                                        {designFace.c_str(), DEFAULT_CHARSET}};
  for (const auto& [face, charset] : candidates) {
    face_ = face;
    charset_ = charset;
    font_ = Create(FW_NORMAL);
    if (lstrcmpiW(FaceOf(screen, font_.get()).c_str(), face) == 0) break;
  }
  int textHeight = TextHeightOf(screen, font_.get());
  // A bitmap face has a few sizes only; where none is near the converted height (MS Sans Serif
  // above 120 DPI), a scalable face of its kind at that height, so the window follows the display.
  if (!core::TextHeightFits(textHeight, designTextHeight, dpi, designPixelsPerInch)) {
    for (const wchar_t* face : {L"Microsoft Sans Serif", L"Tahoma"}) {
      const std::wstring bitmapFace = std::exchange(face_, face);
      win::GdiObject scalable = Create(FW_NORMAL);
      if (lstrcmpiW(FaceOf(screen, scalable.get()).c_str(), face) == 0) {
        font_ = std::move(scalable);
        textHeight = TextHeightOf(screen, font_.get());
        break;
      }
      face_ = bitmapFace;
    }
  }
  textHeight_ = textHeight;
  return lstrcmpiW(FaceOf(screen, font_.get()).c_str(), designFace.c_str()) != 0;
}

win::GdiObject WindowFont::Create(int weight) const {
  return win::GdiObject(CreateFontW(height_, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset_,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, face_.c_str()));
}

}  // namespace ui
