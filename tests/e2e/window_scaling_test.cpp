// The setup window at four display resolutions: one factor scales the layout's client area and
// windowed controls to where they stand, the heading shows in the window face's bold and the
// caption ends clear of the field. Each window is kept as a screenshot.
#include "display_resolution.h"
#include "window_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

using namespace e2e;
using namespace e2e::window_tests;

// A scale factor as a fraction, compared exactly.
struct Fraction {
  long long n, d;  // d > 0
  bool operator<(const Fraction& o) const { return n * o.d < o.n * d; }
};

// The layout is given for a text height of 13; on a display where the window font's text height is
// another, every edge is scaled by height / 13 (or more, where a stand-in face's texts are wider)
// and rounded, so touching controls keep touching.
int ScaledEdge(int edge, const Fraction& scale) {
  return static_cast<int>((2 * edge * scale.n + scale.d) / (2 * scale.d));
}

// The windowed controls as the layout places them at 96 pixels per inch.
struct WindowedControl {
  const char* name;
  const wchar_t* className;
  const wchar_t* text;  // a button's caption; null for the others
  Rect bounds;
  bool closedHeightFollowsLayout;  // a drop-down box's closed height is the system's
};

const WindowedControl kWindowedControls[] = {
    {"SpeedButton1", L"Button", L"&Rozbal", {248, 123, 65, 21}, true},
    {"SpeedButton2", L"Button", L"&Storno", {183, 123, 65, 21}, true},
    {"DirectoryListBox1", L"ListBox", nullptr, {5, 49, 308, 65}, true},
    {"DriveComboBox1", L"ComboBox", nullptr, {5, 124, 85, 19}, false},
    {"Edit1", L"Edit", nullptr, {93, 20, 220, 21}, true},
};

// The factors that scale each layout edge to where it stands: [low, high). Empty (low >= high) when
// no one factor puts them all there.
class ScaleRange {
 public:
  void Edge(int layout, int actual) {
    edges_ += " " + std::to_string(layout) + "->" + std::to_string(actual);
    if (layout == 0) {
      consistent_ = consistent_ && actual == 0;
      return;
    }
    // round(layout * s) == actual  <=>  (2 actual - 1) / (2 layout) <= s < (2 actual + 1) / (2 layout)
    low_ = std::max(low_, Fraction{2LL * actual - 1, 2LL * layout});
    high_ = std::min(high_, Fraction{2LL * actual + 1, 2LL * layout});
  }
  bool Empty() const { return !consistent_ || !(low_ < high_); }
  const Fraction& Low() const { return low_; }
  const Fraction& High() const { return high_; }
  const std::string& Edges() const { return edges_; }  // each "layout->actual"

 private:
  std::string edges_;
  bool consistent_ = true;
  Fraction low_{0, 1}, high_{1000, 1};
};

// The window font's height on a display: the layout's -11 converted, halves away from zero.
int FontHeightAt(DWORD dpi) { return -static_cast<int>((11 * dpi * 2 + 96) / 192); }

bool Same(const Capture& a, const Capture& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// The pixels of a drawn text that its letters cover whole, cut to those: they are the text's colour
// over any background, where smoothed edges blend with it.
Capture Solid(const Capture& drawn) {
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  int left = drawn.width, top = drawn.height, right = -1, bottom = -1;
  for (int y = 0; y < drawn.height; ++y)
    for (int x = 0; x < drawn.width; ++x)
      if (drawn.At(x, y) == text)
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  Capture solid;
  if (right < 0) return solid;
  solid.width = right - left + 1;
  solid.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      solid.pixels.push_back(drawn.At(x, y) == text ? text : GetSysColor(COLOR_WINDOW));
  return solid;
}

int InkOf(const Capture& drawn) {
  return static_cast<int>(std::count(drawn.pixels.begin(), drawn.pixels.end(), GetSysColor(COLOR_WINDOWTEXT)));
}

// The text drawn again `pixels` times, each a pixel further right: a face emboldened by overstriking.
Capture Overstruck(const Capture& drawn, int pixels) {
  Capture wider;
  wider.width = drawn.width + pixels;
  wider.height = drawn.height;
  for (int y = 0; y < wider.height; ++y) {
    for (int x = 0; x < wider.width; ++x) {
      bool ink = false;
      for (int i = 0; i <= pixels; ++i)
        ink = ink || (x - i >= 0 && x - i < drawn.width && drawn.At(x - i, y) == GetSysColor(COLOR_WINDOWTEXT));
      wider.pixels.push_back(GetSysColor(ink ? COLOR_WINDOWTEXT : COLOR_WINDOW));
    }
  }
  return wider;
}

// The window's text in a part of the client area, as Solid gives a drawn text, and where it starts.
struct Ink {
  Capture drawn;
  int left = 0, top = 0;
};

Ink InkIn(const ClientPixels& pixels, const RECT& area) {
  int left = area.right, top = area.bottom, right = -1, bottom = -1;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (pixels.At(x, y) == TextColour())
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  Ink ink;
  if (right < 0) return ink;
  ink.left = left;
  ink.top = top;
  ink.drawn.width = right - left + 1;
  ink.drawn.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      ink.drawn.pixels.push_back(GetSysColor(pixels.At(x, y) == TextColour() ? COLOR_WINDOWTEXT : COLOR_WINDOW));
  return ink;
}

// The caption is in the window font: the face that draws it as shown at the window font's height on
// this display (its solid pixels: a scalable face's edges are smoothed into the picture). The
// heading is that face in bold: as the face draws its bold, or overstruck a pixel or more where the
// face's bold is drawn no thicker than its regular; either way with clearly more ink than the face's
// regular. And the caption ends at least as far before the field as it does at 96 DPI, scaled.
void ExpectBoldHeadingAndCaptionClearOfTheField(const SetupWindow& w, DWORD dpi, const Fraction& scale) {
  const ClientPixels pixels(w.form);
  const std::wstring heading = L"Instalace programu Melovar 1.3";
  const std::wstring caption = L"Adres\u00E1\u0159 um\u00EDst\u011Bn\u00ED";
  const Rect edit = ClientRectOf(w.edit), list = ClientRectOf(w.list);
  // Above the field only the heading shows, left of it only the caption.
  const Ink headingInk = InkIn(pixels, {0, 0, pixels.capture.width, edit.top});
  const Ink captionInk = InkIn(pixels, {0, edit.top, edit.left, list.top});
  ASSERT_FALSE(headingInk.drawn.pixels.empty()) << "no heading";
  ASSERT_FALSE(captionInk.drawn.pixels.empty()) << "no caption";

  const int height = FontHeightAt(dpi);
  std::wstring face;
  for (const std::wstring& candidate : AllFaces()) {
    if (Same(Solid(DrawnText(candidate, caption, height)), captionInk.drawn)) {
      face = candidate;
      break;
    }
  }
  ASSERT_FALSE(face.empty()) << "no face draws the caption as it shows, at the window font's height " << height;

  // The weight the heading's font has, as its letters show it: the face's bold (its own letters and
  // spacing), not its regular, overstruck or not.
  const Capture bold = Solid(DrawnText(face, heading, height, FW_BOLD));
  const Capture regular = Solid(DrawnText(face, heading, height, FW_NORMAL));
  const auto drawnAs = [&](const Capture& weight) {
    for (int overstrike = 0; overstrike <= 3; ++overstrike)
      if (Same(Overstruck(weight, overstrike), headingInk.drawn)) return true;
    return false;
  };
  EXPECT_TRUE(drawnAs(bold)) << "the heading is not " << Utf8(face) << " in bold";
  EXPECT_FALSE(drawnAs(regular)) << "the heading is " << Utf8(face) << " in its regular weight";
  const int regularInk = InkOf(regular);
  EXPECT_GE(InkOf(headingInk.drawn) * 4, regularInk * 5)
      << "the heading inks " << InkOf(headingInk.drawn) << " pixels, " << Utf8(face) << " regular " << regularInk;

  // The caption's label starts at 8, the field at 93.
  const int captionRight = captionInk.left + captionInk.drawn.width;
  const int gapAt96 = 93 - (8 + TextWidth(caption, FW_NORMAL));
  EXPECT_GE(edit.left - captionRight, ScaledEdge(93, scale) - ScaledEdge(93 - gapAt96, scale))
      << "the caption ends at x " << captionRight << ", before the field at " << edit << "; at 96 DPI " << gapAt96
      << " pixels before it";
}

struct ResolutionCase {
  const char* name;
  DWORD dpi;
  // The text height of "0" in the window font there, from..to. MS Sans Serif -11 converted for the
  // display (-14 at 120 pixels per inch) comes from the bitmap face's 120-dpi file, 16 pixels high.
  // That is its largest: above it a scalable face stands in, within a tenth of 13 * dpi / 96. The
  // layout is scaled by that height against 13, or more where the stand-in's texts are wider.
  std::pair<int, int> textHeights;
  // Where the text height is known: the client area and the spans from..to (the buttons touch, the
  // list ends with Unpack). Zero elsewhere: the edges are checked by the one factor alone.
  int clientWidth, clientHeight;
  std::pair<int, int> cancelX, unpackX, listX;
};

void PrintTo(const ResolutionCase& c, std::ostream* out) { *out << c.name; }

class Geometry : public Window, public testing::WithParamInterface<ResolutionCase> {};

// The client area and the windowed controls where one factor puts the layout, the heading in the
// window face's bold and the caption clear of the field; the window kept as a screenshot.
TEST_P(Geometry, ClientAreaControlsAndLabelsStandWhereTheScaledLayoutPutsThem) {
  const ResolutionCase& c = GetParam();
  SetupWindow w;
  {
    const DisplayResolution resolution(c.dpi);
    w = StartWindow();
  }

  RECT client{};
  GetClientRect(w.form, &client);
  // One factor scales every edge of the layout to where it stands: the client area's and the
  // windowed controls'.
  ScaleRange range;
  range.Edge(kClientWidth, client.right);
  range.Edge(kClientHeight, client.bottom);
  for (const WindowedControl& control : kWindowedControls) {
    const HWND child = control.text ? ButtonReading(w.form, control.text) : OnlyChild(w.form, control.className);
    const Rect r = control.bounds, actual = ClientRectOf(child);
    range.Edge(r.left, actual.left);
    range.Edge(r.top, actual.top);
    range.Edge(r.left + r.width, actual.left + actual.width);
    if (control.closedHeightFollowsLayout) range.Edge(r.top + r.height, actual.top + actual.height);
  }
  ASSERT_FALSE(range.Empty()) << "no one factor scales the layout's edges to where they stand:" << range.Edges();
  const Fraction scale = range.Low();
  // At least the text height's factor, which the lowest height of the face there gives.
  EXPECT_LT((Fraction{c.textHeights.first, 13}), range.High())
      << "the client width " << client.right << " is less than the layout's for a text height of "
      << c.textHeights.first;
  if (c.clientWidth) {
    EXPECT_EQ(client.right, c.clientWidth);
    EXPECT_EQ(client.bottom, c.clientHeight);
    EXPECT_EQ(ScaledEdge(kClientWidth, Fraction{c.textHeights.first, 13}), client.right)
        << "scaled by the text height alone";
  }

  const auto xSpan = [](HWND child) {
    const Rect r = ClientRectOf(child);
    return std::make_pair(r.left, r.left + r.width);
  };
  if (c.clientWidth) {
    EXPECT_EQ(xSpan(w.cancel), c.cancelX);
    EXPECT_EQ(xSpan(w.unpack), c.unpackX);
    EXPECT_EQ(xSpan(w.list), c.listX);
  }
  EXPECT_EQ(xSpan(w.cancel).second, xSpan(w.unpack).first);
  EXPECT_EQ(xSpan(w.edit).second, xSpan(w.unpack).second);
  EXPECT_EQ(xSpan(w.list).second, xSpan(w.unpack).second);

  // A tool window at the desktop's centre that cannot be resized, minimised or maximised.
  RECT outer{};
  GetWindowRect(w.form, &outer);
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXVIRTUALSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYVIRTUALSCREEN) - (outer.bottom - outer.top)) / 2);
  const LONG style = GetWindowLongW(w.form, GWL_STYLE), exStyle = GetWindowLongW(w.form, GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

  // The window as drawn at this scale, kept for a person to look at: build/<tree>/artifacts.
  ASSERT_TRUE(WaitUntil([&] { return CaptureClient(w.form).At(0, client.bottom - 1) == GradientRow(41); }))
      << "the window was not painted";
  MakeFolder(ArtifactsFolder());
  WriteBmp(ArtifactsFolder() + L"\\setup-window-" + std::to_wstring(c.dpi) + L"dpi.bmp", CaptureScreen(outer));

  ExpectBoldHeadingAndCaptionClearOfTheField(w, c.dpi, scale);
  ExpectStillOpenThenCancel(w);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, Geometry,
    testing::Values(ResolutionCase{"At96Dpi", 96, {13, 13}, 321, 153, {183, 248}, {248, 313}, {5, 313}},
                    ResolutionCase{"At120Dpi", 120, {16, 16}, 395, 188, {225, 305}, {305, 385}, {6, 385}},
                    ResolutionCase{"At144Dpi", 144, {18, 21}, 0, 0, {}, {}, {}},
                    ResolutionCase{"At192Dpi", 192, {24, 28}, 0, 0, {}, {}, {}}),
    [](const testing::TestParamInfo<ResolutionCase>& info) { return std::string(info.param.name); });

}  // namespace
