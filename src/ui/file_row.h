#pragma once
// An entry's row of the folder list and of the drive box, drawn the same in both.
#include "font_fallback.h"
#include "form.h"

#include <windows.h>

#include <win/handle.h>

#include <string>

namespace ui {

// Where a row's picture and text go, in pixels on this display.
struct RowLayout {
  int pictureLeft;
  int pictureSize;
  int gap;  // between picture and text
};

// An entry's row: background, picture, text and focus, in the colours of its state. Without a
// text (no entry: the closed drive box without a drive) only the background and focus. Letters
// that the window font lacks are drawn in a face that has them.
template <typename DrawPicture>
void DrawRow(const DRAWITEMSTRUCT& item, const TForm& form, const RowLayout& layout, const std::wstring* text,
             DrawPicture drawPicture) {
  const HDC dc = item.hDC;
  const RECT& row = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  win::SavedDC saved(dc);
  IntersectClipRect(dc, row.left, row.top, row.right, row.bottom);
  FillRect(dc, &row, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (text) {
    drawPicture(dc, layout.pictureLeft, row.top + (row.bottom - row.top - layout.pictureSize) / 2,
                layout.pictureSize);
    const RECT textRect{layout.pictureLeft + layout.pictureSize + layout.gap, row.top, row.right, row.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawRuns(dc, form.Font(), *text, form.TextRuns(dc, *text), textRect);
  }
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &row);
}

constexpr auto kNoPicture = [](HDC, int, int, int) {};

}  // namespace ui
