/*
 * Measures a font by selecting it into the caller's DC while GDI is asked for its face name or
 * text extent.
 */
#include "font_metrics.h"

#include <win/handle.h>

namespace ui {

std::wstring FaceOf(HDC dc, HGDIOBJ font) {
  wchar_t face[LF_FACESIZE] = L"";
  win::Selected selected(dc, font);
  GetTextFaceW(dc, LF_FACESIZE, face);
  return face;
}

int TextHeightOf(HDC dc, HGDIOBJ font) {
  SIZE zero{};
  win::Selected selected(dc, font);
  GetTextExtentPoint32W(dc, L"0", 1, &zero);
  return zero.cy;
}

}  // namespace ui
