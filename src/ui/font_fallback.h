#pragma once
// Fonts for names with letters that the window font lacks: folder and volume names in Japanese,
// Chinese, Greek, ... A bitmap face has the letters of one character set only, and the system links
// such a face to no other, so without this the names would show as the face's default character.
#include <windows.h>

#include <win/handle.h>

#include <string>
#include <vector>

namespace ui {

// Characters [begin, begin + length) of a text, drawn in one font.
struct TextRun {
  size_t begin, length;
  HFONT font;
};

// For one base font, the same on every call. Characters outside the Basic Multilingual Plane
// (emoji) are left to the system's own fallback. The fonts made are kept for the object's life.
class FontFallback {
 public:
  // The one font to draw the whole text in (an edit control has one): `base` where it has every
  // character, else a font of base's height and weight in a face that has them all, else `base`.
  HFONT For(HDC dc, HFONT base, const std::wstring& text);
  // The text in runs: those of characters that `base` has in `base`, the others each in a font of
  // base's height and weight in a face that has them, as the system's font linking does. One run
  // in `base` when it has them all.
  std::vector<TextRun> Runs(HDC dc, HFONT base, const std::wstring& text);

 private:
  struct Face {
    std::wstring name;
    win::GdiObject font;  // made when first tried
  };
  void FindFaces(HDC dc, const wchar_t* baseFace);
  void AddFace(const wchar_t* name);  // unless there already
  void AddLinkedFaces(const wchar_t* face);
  static int CALLBACK AddEnumerated(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM fallback);
  HFONT FontOf(Face& face, const LOGFONTW& base);
  // A font in a face that has every character of the text; null when no face has them all.
  HFONT Covering(HDC dc, const LOGFONTW& base, const std::wstring& text);

  // Plain vectors searched in turn, not maps and sets: a few dozen faces, and less code in the exe.
  bool facesFound_ = false;
  // To try, each once: first those that served before, in that order; then the others, the
  // system's links of the base face first.
  std::vector<Face> faces_;
  size_t served_ = 0;            // how many of faces_ served before
  std::wstring uncovered_;       // characters that no face has
};

// The width of the text drawn in its runs.
int RunsWidth(HDC dc, const std::wstring& text, const std::vector<TextRun>& runs);

// Draws the text in its runs on one line, centred vertically in the rectangle, with the DC's colours
// and background mode; where it is too wide, cut with "..." in `base` at its end.
void DrawRuns(HDC dc, HFONT base, const std::wstring& text, const std::vector<TextRun>& runs, const RECT& r);

}  // namespace ui
