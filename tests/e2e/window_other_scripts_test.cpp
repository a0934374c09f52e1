// The setup window's folder list with a name in letters its font lacks: they show in a face that
// has them.
#include "window_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace e2e;
using namespace e2e::window_tests;

// The faces of the system that have a glyph for every character of the text.
std::vector<std::wstring> FacesWithGlyphsFor(const std::wstring& text) {
  const win::WindowDC screen(nullptr);
  std::vector<std::wstring> faces;
  for (const std::wstring& face : AllFaces()) {
    const win::GdiObject font = FontAt96Dpi(face);
    const win::Selected selected(screen, font.get());
    wchar_t chosen[LF_FACESIZE] = L"";
    GetTextFaceW(screen, LF_FACESIZE, chosen);
    std::vector<WORD> glyphs(text.size());
    if (face == chosen &&
        GetGlyphIndicesW(screen, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR &&
        std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end())
      faces.push_back(face);
  }
  return faces;
}

// Whether the drawn text shows somewhere in the captured pixels, exactly; never when nothing is drawn.
bool Shows(const Capture& where, const Capture& drawn) {
  if (drawn.pixels.empty()) return false;
  for (int dy = 0; dy + drawn.height <= where.height; ++dy) {
    for (int dx = 0; dx + drawn.width <= where.width; ++dx) {
      bool same = true;
      for (int y = 0; y < drawn.height && same; ++y)
        for (int x = 0; x < drawn.width && same; ++x) same = where.At(dx + x, dy + y) == drawn.At(x, y);
      if (same) return true;
    }
  }
  return false;
}

// A folder named partly in Japanese, letters that the window font (a Central European bitmap face)
// lacks: its row shows the Latin part in the window font and the Japanese part as a face with
// glyphs for all of it draws it, not as the window font's default character.
TEST_F(Window, AFolderNamedInLettersTheWindowFontLacksShowsThemInAFaceThatHasThem) {
  const std::wstring latin = L"Hry", japanese = L"\u65E5\u672C\u8A9E\u306E\u30D5\u30A9\u30EB\u30C0";
  const std::wstring name = latin + L" " + japanese;  // "Games Japanese folder"
  const std::vector<std::wstring> faces = FacesWithGlyphsFor(japanese);
  ASSERT_FALSE(faces.empty()) << "no face of the system has Japanese letters";
  ASSERT_EQ(std::find(faces.begin(), faces.end(), L"MS Sans Serif"), faces.end()) << "the window font has them";
  MakeFolder(Join(kKit, name));

  const SetupWindow w = StartWindow();
  // C:\, Instalace, Melovar 1.3 (current), then its one subfolder.
  constexpr int kRow = 3;
  std::wstring shown(64, L'\0');
  shown.resize(SendMessageW(w.list, LB_GETTEXT, kRow, reinterpret_cast<LPARAM>(shown.data())));
  ASSERT_EQ(shown, name);
  RECT row{};
  ASSERT_NE(SendMessageW(w.list, LB_GETITEMRECT, kRow, reinterpret_cast<LPARAM>(&row)), LB_ERR);
  MapWindowPoints(w.list, nullptr, reinterpret_cast<POINT*>(&row), 2);

  const Capture windowFontLatin = DrawnText(L"MS Sans Serif", latin);
  bool latinShown = false, japaneseShown = false;
  WaitUntil([&] {
    const Capture pixels = CaptureScreen(row);
    latinShown = Shows(pixels, windowFontLatin);
    japaneseShown = std::any_of(faces.begin(), faces.end(),
                                [&](const std::wstring& face) { return Shows(pixels, DrawnText(face, japanese)); });
    return latinShown && japaneseShown;
  });
  EXPECT_TRUE(latinShown) << "the Latin letters are not in the window font";
  std::string tried;
  for (const std::wstring& face : faces) tried += " " + Utf8(face);
  EXPECT_TRUE(japaneseShown) << "the row shows the Japanese letters as none of these faces draws them:" << tried;
  ExpectStillOpenThenCancel(w);
}

}  // namespace
