/*
 * Supplies expected values and measurements for checking a window's layout and drawing. Some
 * helpers turn window handles into rectangles or points, in screen or parent client coordinates.
 * Others give the expected picture colours, list the pixels along a rectangle's edge, or measure
 * and draw text with GDI. The text helpers share one font factory, so a height and weight mean the
 * same in a measured width as in a drawn sample. Nothing is kept between calls.
 */
#include "window_tests.h"

#include <algorithm>
#include <cstdio>

namespace e2e::window_tests {

// Cuts SETUP_EXE at its last forward slash and puts the artifacts folder beside the program. The
// path must contain a '/': without one, erase gets npos and throws std::out_of_range.
std::wstring ArtifactsFolder() {
  std::string build = SETUP_EXE;
  build.erase(build.rfind('/'));
  return DosPath((build + "/artifacts").c_str());
}

// The second number on each axis is exclusive: left 10 with width 5 prints "x 10..15", though the
// last column inside is 14.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "x " << r.left << ".." << r.left + r.width << ", y " << r.top << ".." << r.top + r.height;
}

namespace {

// The background picture's 41 rows, top to bottom, by bands of one colour.
struct Band {
  // Both ends are inclusive, and rows count from 1.
  int firstRow, lastRow;
  COLORREF colour;
};

// The bands must stay contiguous from 1 to 41, since a row in a gap would make GradientRow throw.
const Band kGradient[] = {
    {1, 3, RGB(0xFF, 0xFF, 0xFF)},   {4, 4, RGB(0xFF, 0xF8, 0xFF)},   {5, 6, RGB(0xF0, 0xF8, 0xF0)},
    {7, 8, RGB(0xF0, 0xF7, 0xF0)},   {9, 10, RGB(0xF0, 0xF0, 0xF0)},  {11, 11, RGB(0xEF, 0xF0, 0xEF)},
    {12, 14, RGB(0xEF, 0xEF, 0xEF)}, {15, 15, RGB(0xEF, 0xE8, 0xEF)}, {16, 16, RGB(0xE0, 0xE8, 0xE0)},
    {17, 19, RGB(0xE0, 0xE7, 0xE0)}, {20, 20, RGB(0xE0, 0xE0, 0xE0)}, {21, 22, RGB(0xDF, 0xE0, 0xDF)},
    {23, 24, RGB(0xDF, 0xDF, 0xDF)}, {25, 26, RGB(0xDF, 0xD8, 0xDF)}, {27, 27, RGB(0xD0, 0xD8, 0xD0)},
    {28, 30, RGB(0xD0, 0xD7, 0xD0)}, {31, 31, RGB(0xD0, 0xD0, 0xD0)}, {32, 32, RGB(0xCF, 0xD0, 0xCF)},
    {33, 35, RGB(0xCF, 0xCF, 0xCF)}, {36, 36, RGB(0xCF, 0xC8, 0xCF)}, {37, 38, RGB(0xC0, 0xC8, 0xC0)},
    {39, 40, RGB(0xC0, 0xC7, 0xC0)}, {41, 41, RGB(0xC0, 0xC0, 0xC0)},
};

}  // namespace

// Row 18 falls in the band 17 to 19 and gives #E0E7E0; row 0 or 42 matches no band and throws.
COLORREF GradientRow(int row) {
  for (const Band& band : kGradient)
    if (row >= band.firstRow && row <= band.lastRow) return band.colour;
  throw std::out_of_range("the picture has 41 rows");
}

std::string Hex(COLORREF c) {
  // Exactly '#', six digits and the terminating null.
  char text[8];
  snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

POINT OnScreen(HWND form, POINT client) {
  ClientToScreen(form, &client);
  return client;
}

Rect ClientRectOf(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // A RECT is laid out as two POINTs, so one call converts both corners from screen to parent
  // coordinates.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The result is in screen coordinates, unlike ClientRectOf's.
POINT CentreOf(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

COLORREF TextColour() { return GetSysColor(COLOR_WINDOWTEXT); }

// The font mapper substitutes another face when the named one is not installed, so a valid handle
// does not prove that the face exists.
win::GdiObject FontOfHeight(const std::wstring& face, int height, int weight) {
  return win::GdiObject(CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
}

win::GdiObject FontAt96Dpi(const std::wstring& face, int weight) {
  return FontOfHeight(face, -11, weight);
}

int TextWidth(const std::wstring& text, int weight) {
  const win::GdiObject font = FontAt96Dpi(L"MS Sans Serif", weight);
  const win::WindowDC screen(nullptr);
  // Named so that the selection lasts through the measurement; a temporary would end at the
  // semicolon.
  const win::Selected selected(screen, font.get());
  SIZE size{};
  GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

Ring RingOf(const Rect& r, int inset) {
  Ring ring;
  const int left = r.left + inset, top = r.top + inset;
  // The last column and row inside the rectangle, hence the -1. A 5 by 4 rectangle at (10, 20)
  // with inset 0 gives right 14 and bottom 23.
  const int right = r.left + r.width - 1 - inset, bottom = r.top + r.height - 1 - inset;
  // Starting after one corner and stopping before the other leaves the corners out. When the inset
  // leaves no more than two columns, these sides stay empty.
  for (int x = left + 1; x < right; ++x) {
    ring.topLeft.push_back({x, top});
    ring.bottomRight.push_back({x, bottom});
  }
  for (int y = top + 1; y < bottom; ++y) {
    ring.topLeft.push_back({left, y});
    ring.bottomRight.push_back({right, y});
  }
  return ring;
}

namespace {

// Collects each face once, vertical ('@') forms left out. The system calls it with its own calling
// convention, which a lambda does not have on 32-bit Windows.
int CALLBACK AddFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM faces) {
  // The list is the caller's, passed through the LPARAM of EnumFontFamiliesExW.
  auto& list = *reinterpret_cast<std::vector<std::wstring>*>(faces);
  // The system reports a face again for each character set it supports, hence the search for
  // duplicates.
  if (font->lfFaceName[0] != L'@' && std::find(list.begin(), list.end(), font->lfFaceName) == list.end())
    list.push_back(font->lfFaceName);
  // Nonzero continues the enumeration; zero would stop it at the first face.
  return 1;
}

}  // namespace

std::vector<std::wstring> AllFaces() {
  std::vector<std::wstring> all;
  const win::WindowDC screen(nullptr);
  LOGFONTW any{};
  // Asks for every character set; with the face name left empty, all faces are enumerated.
  any.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(screen, &any, AddFace, reinterpret_cast<LPARAM>(&all), 0);
  return all;
}

Capture DrawnText(const std::wstring& face, const std::wstring& text, int fontHeight, int weight) {
  const win::MemoryDC memory(CreateCompatibleDC(win::WindowDC(nullptr)));
  const win::GdiObject font = FontOfHeight(face, fontHeight, weight);
  const win::Selected selectedFont(memory.get(), font.get());
  SIZE size{};
  GetTextExtentPoint32W(memory.get(), text.c_str(), static_cast<int>(text.size()), &size);
  // Four spare pixels on each side leave room for letters that reach beyond the measured extent.
  const int width = size.cx + 8, height = size.cy + 8;
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down, so row 0 is the top one. At 32 bits per pixel
  // rows have no padding, which lets a pixel be found at y * width + x.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const win::GdiObject bitmap(CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) throw std::runtime_error("CreateDIBSection failed");
  const win::Selected selectedBitmap(memory.get(), bitmap.get());
  RECT all{0, 0, width, height};
  FillRect(memory.get(), &all, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(memory.get(), TRANSPARENT);
  SetTextColor(memory.get(), GetSysColor(COLOR_WINDOWTEXT));
  TextOutW(memory.get(), 4, 4, text.c_str(), static_cast<int>(text.size()));
  // GDI may batch drawing calls, so they must be completed before the bitmap's memory is read
  // directly.
  GdiFlush();
  const auto at = [&](int x, int y) {  // a DIB's pixel is 0x00RRGGBB, a COLORREF 0x00BBGGRR
    const DWORD pixel = static_cast<const DWORD*>(bits)[y * width + x];
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  };
  // The box starts inside out, so the first inked pixel sets all four edges. Any pixel that
  // differs from the window colour counts, including the blended edges of smoothed letters.
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (at(x, y) != GetSysColor(COLOR_WINDOW))
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  Capture ink;
  // If nothing was inked, as with blank text, right is still -1 and the Capture is returned
  // without pixels.
  if (right >= 0) {
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) ink.pixels.push_back(at(x, y));
  }
  return ink;
}

}  // namespace e2e::window_tests
