// The setup window's background picture as drawn on the screen: it fills the client area and shows
// behind the labels, which draw only their letters over it.
#include "window_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace e2e;
using namespace e2e::window_tests;

// The picture fills the client area: exact colours on rows well inside a band, and on every row of
// the free strips a colour of the picture's row there or a neighbour's, never a blend. The labels
// draw only their letters over it. The window at rest is kept as build/<tree>/artifacts/setup-window.bmp.
TEST_F(Window, PictureFillsTheClientAreaAndShowsBehindTheLabels) {
  const SetupWindow w = StartWindow();
  const COLORREF bottom = GradientRow(41);
  ASSERT_TRUE(WaitUntil([&] { return ClientPixels(w.form).At(0, kClientHeight - 1) == bottom; }))
      << "the window was not painted";
  const ClientPixels pixels(w.form);
  ASSERT_EQ(pixels.capture.width, kClientWidth);
  ASSERT_EQ(pixels.capture.height, kClientHeight);

  struct Row {
    int y, row;
    std::vector<std::pair<int, int>> spans;  // x from..to where nothing but the picture is drawn
  };
  const Row rows[] = {
      {0, 1, {{0, 320}}},
      {1, 1, {{0, 320}}},
      {65, 18, {{0, 4}, {314, 320}}},
      {125, 34, {{0, 4}, {91, 182}, {314, 320}}},
      {152, 41, {{0, 320}}},
  };
  for (const Row& row : rows) {
    for (const auto& [from, to] : row.spans) {
      for (int x = from; x <= to; ++x) {
        ASSERT_EQ(Hex(pixels.At(x, row.y)), Hex(GradientRow(row.row))) << "at x " << x << ", y " << row.y;
      }
    }
  }
  for (int y = 0; y < kClientHeight; ++y) {
    const int row = y * 41 / kClientHeight + 1;  // the picture's row that falls on y, give or take one
    std::set<COLORREF> allowed;
    for (int r = std::max(1, row - 1); r <= std::min(41, row + 1); ++r) allowed.insert(GradientRow(r));
    for (int x : {0, 4, 314, 320}) {
      ASSERT_TRUE(allowed.count(pixels.At(x, y))) << Hex(pixels.At(x, y)) << " at x " << x << ", y " << y;
    }
  }

  // Above the folder list, outside the target field: the labels' letters or the picture.
  const Rect edit = ClientRectOf(w.edit);
  int headingLeft = kClientWidth, headingRight = -1, captionLeft = kClientWidth, captionRight = -1;
  for (int y = 0; y < 49; ++y) {
    for (int x = 0; x < kClientWidth; ++x) {
      if (x >= edit.left && y >= edit.top && y < edit.top + edit.height) continue;
      const COLORREF p = pixels.At(x, y);
      if (p == pixels.Background(y)) continue;
      ASSERT_EQ(Hex(p), Hex(TextColour())) << "at x " << x << ", y " << y;
      if (y >= 5 && y < 18) {
        headingLeft = std::min(headingLeft, x), headingRight = std::max(headingRight, x);
      } else if (y >= 24 && y < 37) {
        captionLeft = std::min(captionLeft, x), captionRight = std::max(captionRight, x);
      } else {
        ADD_FAILURE() << "text outside the labels' rows at x " << x << ", y " << y;
      }
    }
  }
  // Each label starts at its left edge (the bold face leaves one pixel before its first letter) and
  // the heading shows whole, as wide as its text in the window font in bold.
  EXPECT_GE(headingLeft, 5);
  EXPECT_LE(headingLeft, 6);
  const int headingWidth = TextWidth(L"Instalace programu Melovar 1.3", FW_BOLD);
  EXPECT_LT(headingRight, 5 + headingWidth);
  EXPECT_GE(headingRight, 5 + headingWidth - 3);
  EXPECT_GE(captionLeft, 8);
  EXPECT_LE(captionLeft, 9);
  EXPECT_LT(captionRight, edit.left);

  MakeFolder(ArtifactsFolder());
  RECT outer{};
  GetWindowRect(w.form, &outer);
  WriteBmp(ArtifactsFolder() + L"\\setup-window.bmp", CaptureScreen(outer));

  ExpectStillOpenThenCancel(w);
}

}  // namespace
