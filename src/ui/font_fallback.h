#pragma once
// Fonts for names with letters that the window font lacks: folder and volume names in Japanese,
// Chinese, Greek, ... A bitmap face has the letters of one character set only, and the system links
// such a face to no other, so without this the names would show as the face's default character.
#include "win32.h"

#include <map>
#include <string>
#include <vector>

namespace ui {

class FontFallback {
 public:
  // The font to draw the text in: `base` where it has every character of the text, else a font of
  // base's height and weight in a face that has them all, else `base`. Characters outside the
  // Basic Multilingual Plane (emoji) are left to the system's own fallback. The fonts made are
  // kept; `base` must outlive them in use, not in ownership.
  HFONT For(HDC dc, HFONT base, const std::wstring& text);

 private:
  void FindFaces(HDC dc, const std::wstring& baseFace);
  HFONT FontOf(const std::wstring& face, const LOGFONTW& base);

  bool facesFound_ = false;
  std::vector<std::wstring> faces_;            // to try, the system's links of the base face first
  std::map<std::wstring, GdiObject> fonts_;    // by face, made when first tried
  std::vector<std::wstring> chosen_;           // faces that served before: tried first
};

}  // namespace ui
