#pragma once
// Colour schemes for a test. Wine refuses to turn high contrast on (SPI_SETHIGHCONTRAST), but sets
// system colours (SetSysColors) and keeps them for the session: a test sets a high-contrast scheme
// that way and puts the usual one back.
#include <windows.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace e2e {

using SystemColours = std::vector<std::pair<int, COLORREF>>;

// Windows' "High Contrast Black", as far as a window of ours uses it.
inline SystemColours HighContrastBlack() {
  return {{COLOR_WINDOW, RGB(0, 0, 0)},          {COLOR_WINDOWTEXT, RGB(255, 255, 255)},
          {COLOR_BTNFACE, RGB(0, 0, 0)},         {COLOR_BTNTEXT, RGB(255, 255, 255)},
          {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, {COLOR_BTNSHADOW, RGB(128, 128, 128)},
          {COLOR_3DLIGHT, RGB(192, 192, 192)},   {COLOR_3DDKSHADOW, RGB(255, 255, 255)},
          {COLOR_HIGHLIGHT, RGB(26, 235, 255)},  {COLOR_HIGHLIGHTTEXT, RGB(0, 0, 0)},
          {COLOR_GRAYTEXT, RGB(63, 242, 63)}};
}

// The same with yellow text, as the system's "High Contrast #1" has it.
inline SystemColours YellowOnBlack() {
  SystemColours scheme = HighContrastBlack();
  for (auto& [index, colour] : scheme)
    if (index == COLOR_WINDOWTEXT || index == COLOR_BTNTEXT) colour = RGB(255, 255, 0);
  return scheme;
}

// Sets the colours for every program of the session, which hear of it (WM_SYSCOLORCHANGE). At the
// end of the scope the colours before are set again and Wine's record of the change is removed, so
// that programs started later find the usual scheme.
class ColourScheme {
 public:
  explicit ColourScheme(const SystemColours& colours) {
    for (const auto& [index, colour] : colours) old_.emplace_back(index, GetSysColor(index));
    Set(colours);
  }
  ~ColourScheme() {
    Set(old_);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\Temporary System Parameters\\Control Panel\\Colors");
  }
  ColourScheme(const ColourScheme&) = delete;
  ColourScheme& operator=(const ColourScheme&) = delete;

 private:
  static void Set(const SystemColours& colours) {
    std::vector<int> indices;
    std::vector<COLORREF> values;
    for (const auto& [index, colour] : colours) indices.push_back(index), values.push_back(colour);
    if (!SetSysColors(static_cast<int>(indices.size()), indices.data(), values.data()))
      throw std::runtime_error("SetSysColors failed");
  }
  SystemColours old_;
};

}  // namespace e2e
