// The setup window as a user meets it: where its controls stand at two display resolutions, what
// it looks like on the screen, how it answers the keyboard and the mouse, and what a broken layout
// does. Each test starts setup.exe in a kit whose unpacker is the recording stand-in.
#include "colour_scheme.h"
#include "display_resolution.h"
#include "setup_window.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace e2e;

// Everything a test makes lies below this folder, made afresh for each test and removed after it.
// Named as a user's kit could be, since the window shows the folder in the screenshot.
const std::wstring kRoot = L"C:\\Instalace";
const std::wstring kKit = kRoot + L"\\Melovar 1.3";
const std::wstring kRecordFile = kRoot + L"\\record.txt";

// build/<tree>/artifacts: files a person looks at after the run (the window's screenshot).
std::wstring ArtifactsFolder() {
  std::string build = SETUP_EXE;
  build.erase(build.rfind('/'));
  return DosPath((build + "/artifacts").c_str());
}

// ---- the layout's numbers ---------------------------------------------------------------------

struct Rect {
  int left, top, width, height;
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "x " << r.left << ".." << r.left + r.width << ", y " << r.top << ".." << r.top + r.height;
}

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

constexpr int kClientWidth = 321, kClientHeight = 153;

// The background picture's 41 rows, top to bottom, by bands of one colour.
struct Band {
  int firstRow, lastRow;
  COLORREF colour;
};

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

COLORREF GradientRow(int row) {
  for (const Band& band : kGradient)
    if (row >= band.firstRow && row <= band.lastRow) return band.colour;
  throw std::out_of_range("the picture has 41 rows");
}

std::string Hex(COLORREF c) {
  char text[8];
  snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// ---- the process and its window --------------------------------------------------------------

// A point of the form's client area on the screen.
POINT OnScreen(HWND form, POINT client) {
  ClientToScreen(form, &client);
  return client;
}

// A child window's rectangle in its form's client area.
Rect ClientRectOf(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

POINT CentreOf(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The pointer moved there as a mouse moves it, so the windows under it hear of it. Under Wine's
// desktop the X server's late report of an earlier move can put the pointer back where it was, so
// it is moved again until it stays.
void MoveMouse(POINT to) {
  const auto there = [&] {
    POINT at{};
    GetCursorPos(&at);
    return at.x == to.x && at.y == to.y;
  };
  for (int attempt = 0; attempt < 20; ++attempt) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input.mi.dx = MulDiv(to.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    input.mi.dy = MulDiv(to.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    if (SendInput(1, &input, sizeof input) != 1) throw std::runtime_error("SendInput failed");
    bool stays = true;
    for (int look = 0; look < 5 && stays; ++look) {
      Sleep(20);
      stays = there();
    }
    if (stays) return;
  }
  throw std::runtime_error("the pointer does not stay where it was moved");
}

void MouseButton(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  if (SendInput(1, &input, sizeof input) != 1) throw std::runtime_error("SendInput failed");
}

// The controls that take the focus, in the tab order.
enum class Focus { List, Drives, Field };

class Window : public testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(kRoot);
    MakeKit(kKit);
  }

  void TearDown() override {
    // Whatever is still running goes before its files do.
    setup_.reset();
    RemoveTree(kRoot);
  }

  const Process& Start(const std::wstring& exe = SetupExe()) {
    setup_ = std::make_unique<Process>(Process::Start(exe, kKit, {{L"SETUP_RECORD_FILE", kRecordFile}}));
    return *setup_;
  }

  // Starts setup.exe and waits for its window in the foreground, the folder list focused.
  SetupWindow StartWindow() {
    MoveMouse({0, 0});  // away from where the window will be
    return WaitForSetupWindow(Start());
  }

  // Waits for setup.exe and all it started to end; its exit code.
  DWORD Finish() { return e2e::Finish(*setup_); }

  size_t UnpackerStarts() const { return ReadRecords(kRecordFile).size(); }

  // Moves the focus with Tab and waits until it arrives: proof that every key before it was handled.
  static void TabTo(const SetupWindow& w, HWND next, bool backwards = false) {
    if (backwards) {
      PressKeys({VK_SHIFT, VK_TAB});
    } else {
      PressKeys({VK_TAB});
    }
    if (!WaitUntil([&] { return FocusOf(w.form) == next; }))
      throw std::runtime_error("Tab took the focus to a " + testing::PrintToString(ClassOf(FocusOf(w.form))) +
                               ", not to a " + testing::PrintToString(ClassOf(next)));
  }

  // Moves the focus from the folder list, where it starts, with Tab.
  static void FocusOn(const SetupWindow& w, Focus focus) {
    const HWND order[] = {w.list, w.drives, w.edit};
    for (int i = 1; i <= static_cast<int>(focus); ++i) TabTo(w, order[i]);
  }

  // The window is open, nothing was started; then Cancel ends it with nothing started.
  void ExpectStillOpenThenCancel(const SetupWindow& w) {
    EXPECT_TRUE(setup_->Running());
    EXPECT_TRUE(IsWindowVisible(w.form));
    EXPECT_EQ(setup_->ProcessesStarted(), 0u);
    PressKeys({VK_MENU, 'S'});
    EXPECT_EQ(Finish(), 0u);
    EXPECT_EQ(UnpackerStarts(), 0u);
  }

  std::unique_ptr<Process> setup_;
};

// ---- geometry ---------------------------------------------------------------------------------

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

// Defined with the other pixel helpers below.
void ExpectBoldHeadingAndCaptionClearOfTheField(const SetupWindow& w, DWORD dpi, const Fraction& scale);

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


// ---- pixels -----------------------------------------------------------------------------------

// The form's client area as drawn on the screen.
struct ClientPixels {
  Capture capture;
  explicit ClientPixels(HWND form) : capture(CaptureClient(form)) {}
  COLORREF At(int x, int y) const { return capture.At(x, y); }
  // The picture's colour on a row, where the strip right of every control shows nothing else.
  COLORREF Background(int y) const { return capture.At(capture.width - 3, y); }
};

COLORREF TextColour() { return GetSysColor(COLOR_WINDOWTEXT); }

// A face at a height in pixels (negative: of its letters), as this process sees the face.
win::GdiObject FontOfHeight(const std::wstring& face, int height, int weight = FW_NORMAL) {
  return win::GdiObject(CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
}

// A face at the window font's height at 96 pixels per inch.
win::GdiObject FontAt96Dpi(const std::wstring& face, int weight = FW_NORMAL) {
  return FontOfHeight(face, -11, weight);
}

// A text's width in the window font at 96 pixels per inch, as this process sees the font.
int TextWidth(const std::wstring& text, int weight) {
  const win::GdiObject font = FontAt96Dpi(L"MS Sans Serif", weight);
  const win::WindowDC screen(nullptr);
  const win::Selected selected(screen, font.get());
  SIZE size{};
  GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// A ring of pixels `inset` pixels inside a rectangle, each side without its corners.
struct Ring {
  std::vector<POINT> topLeft, bottomRight;
};

Ring RingOf(const Rect& r, int inset) {
  Ring ring;
  const int left = r.left + inset, top = r.top + inset;
  const int right = r.left + r.width - 1 - inset, bottom = r.top + r.height - 1 - inset;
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

// What a button's frame shows on the screen: "raised" (light top and left sides, dark bottom and
// right sides), "sunken" (the other way round) or "none" (the picture), always `width` pixels wide
// with the picture inside it.
std::string FrameOf(const ClientPixels& pixels, const Rect& button, int width) {
  constexpr COLORREF kPicture = CLR_INVALID;
  const auto are = [&](const std::vector<POINT>& side, COLORREF colour) {
    return std::all_of(side.begin(), side.end(), [&](POINT p) {
      return pixels.At(p.x, p.y) == (colour == kPicture ? pixels.Background(p.y) : colour);
    });
  };
  Ring outer;
  for (int inset = 0; inset < width; ++inset) {
    const Ring ring = RingOf(button, inset);
    outer.topLeft.insert(outer.topLeft.end(), ring.topLeft.begin(), ring.topLeft.end());
    outer.bottomRight.insert(outer.bottomRight.end(), ring.bottomRight.begin(), ring.bottomRight.end());
  }
  const Ring inner = RingOf(button, width);
  if (!are(inner.topLeft, kPicture) || !are(inner.bottomRight, kPicture)) return "wider than the frame";
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  if (are(outer.topLeft, light) && are(outer.bottomRight, dark)) return "raised";
  if (are(outer.topLeft, dark) && are(outer.bottomRight, light)) return "sunken";
  if (are(outer.topLeft, kPicture) && are(outer.bottomRight, kPicture)) return "none";
  return "something else";
}

// The caption's pixels, relative to the button.
std::set<std::pair<int, int>> CaptionOf(const ClientPixels& pixels, const Rect& button) {
  std::set<std::pair<int, int>> text;
  for (int y = 2; y < button.height - 2; ++y)
    for (int x = 2; x < button.width - 2; ++x)
      if (pixels.At(button.left + x, button.top + y) == TextColour()) text.insert({x, y});
  return text;
}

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

struct FrameCase {
  const char* name;
  DWORD dpi;
  int pixel;  // the layout's pixel there: the frame's width and the held caption's shift
  POINT away;  // a point of the client area between the drive box and Cancel
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class FlatButtons : public Window, public testing::WithParamInterface<FrameCase> {};

// A flat button at rest shows only its caption over the picture; under the pointer a raised frame,
// held a sunken one with the caption a pixel right and down; held with the pointer moved off it,
// no frame again. Released off it, it clicks nothing and the focus has not moved. The frame and the
// shift are a pixel of the layout, two at 200 %.
TEST_P(FlatButtons, FrameFollowsThePointerAndTheLeftButton) {
  const FrameCase& c = GetParam();
  SetupWindow w;
  {
    const DisplayResolution resolution(c.dpi);
    w = StartWindow();
  }
  FocusOn(w, Focus::Field);
  const POINT away = OnScreen(w.form, c.away);
  for (HWND button : {w.unpack, w.cancel}) {
    SCOPED_TRACE(testing::PrintToString(TextOf(button)));
    const Rect bounds = ClientRectOf(button);
    const auto frameBecomes = [&](const std::string& frame, const char* when) {
      std::string shown;
      const bool ok = WaitUntil([&] { return (shown = FrameOf(ClientPixels(w.form), bounds, c.pixel)) == frame; });
      EXPECT_TRUE(ok) << when << ": the frame shows " << shown << ", not " << frame;
      return ok;
    };
    if (!frameBecomes("none", "at rest")) continue;

    MoveMouse(CentreOf(button));
    if (!frameBecomes("raised", "under the pointer")) continue;
    const auto caption = CaptionOf(ClientPixels(w.form), bounds);
    EXPECT_FALSE(caption.empty());

    MouseButton(MOUSEEVENTF_LEFTDOWN);
    if (!frameBecomes("sunken", "held")) continue;
    std::set<std::pair<int, int>> moved;
    for (const auto& [x, y] : caption) moved.insert({x + c.pixel, y + c.pixel});
    EXPECT_EQ(CaptionOf(ClientPixels(w.form), bounds), moved);
    EXPECT_EQ(FocusOf(w.form), w.edit) << "a pressed button takes no focus";

    MoveMouse(away);
    frameBecomes("none", "held, the pointer moved off");
    MouseButton(MOUSEEVENTF_LEFTUP);
    MoveMouse(CentreOf(button));
    frameBecomes("raised", "released off it, the pointer back over it");
    MoveMouse(away);
    frameBecomes("none", "the pointer gone again");
  }
  EXPECT_EQ(FocusOf(w.form), w.edit);
  ExpectStillOpenThenCancel(w);
}

INSTANTIATE_TEST_SUITE_P(Displays, FlatButtons,
                         testing::Values(FrameCase{"At96Dpi", 96, 1, {130, 133}},
                                         FrameCase{"At192Dpi", 192, 2, {270, 276}}),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// ---- colour schemes ---------------------------------------------------------------------------

// The contrast ratio of two colours by the accessibility guidelines (WCAG 2): 1 to 21.
double ContrastRatio(COLORREF a, COLORREF b) {
  const auto luminance = [](COLORREF c) {
    const auto linear = [](int channel) {
      const double v = channel / 255.0;
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(c)) + 0.7152 * linear(GetGValue(c)) + 0.0722 * linear(GetBValue(c));
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How a text shows in a rectangle of the window: how many of its pixels are in the text colour,
// and the least contrast between that colour and any other colour there, what is behind the text.
struct TextLegibility {
  int textPixels = 0;
  double leastContrast = 21;
};

TextLegibility LegibilityIn(const ClientPixels& pixels, const Rect& r) {
  TextLegibility seen;
  for (int y = r.top; y < r.top + r.height; ++y) {
    for (int x = r.left; x < r.left + r.width; ++x) {
      if (pixels.At(x, y) == TextColour()) {
        ++seen.textPixels;
      } else {
        seen.leastContrast = std::min(seen.leastContrast, ContrastRatio(TextColour(), pixels.At(x, y)));
      }
    }
  }
  return seen;
}

// The heading and the field's caption as the layout places them, each as wide as its text.
Rect HeadingBox() { return {5, 5, TextWidth(L"Instalace programu Melovar 1.3", FW_BOLD), 13}; }
Rect CaptionBox() { return {8, 24, TextWidth(L"Adres\u00E1\u0159 um\u00EDst\u011Bn\u00ED", FW_NORMAL), 13}; }

// What a high-contrast user must see: the texts standing out (4.5 is the guidelines' least for
// text), the picture gone for the scheme's window colour, and the buttons framed at rest in the
// text colour, since the picture no longer tells where they are.
void ExpectDrawnInTheScheme(const SetupWindow& w, const ClientPixels& pixels) {
  for (const auto& [what, box] : {std::make_pair("heading", HeadingBox()), std::make_pair("caption", CaptionBox())}) {
    const TextLegibility seen = LegibilityIn(pixels, box);
    EXPECT_GT(seen.textPixels, 50) << what << " is not drawn in the text colour " << Hex(TextColour());
    EXPECT_GE(seen.leastContrast, 4.5) << what;
  }
  for (int y = 0; y < kClientHeight; ++y)
    ASSERT_EQ(Hex(pixels.Background(y)), Hex(GetSysColor(COLOR_BTNFACE))) << "the picture shows at y " << y;
  for (HWND button : {w.unpack, w.cancel}) {
    const Ring ring = RingOf(ClientRectOf(button), 0);
    for (const std::vector<POINT>& side : {ring.topLeft, ring.bottomRight})
      for (const POINT p : side)
        ASSERT_EQ(Hex(pixels.At(p.x, p.y)), Hex(TextColour())) << "frame of " << Utf8(TextOf(button)) << " at x "
                                                               << p.x << ", y " << p.y;
    const TextLegibility caption = LegibilityIn(pixels, ClientRectOf(button));
    EXPECT_GE(caption.leastContrast, 4.5) << Utf8(TextOf(button));
  }
}

struct SchemeCase {
  const char* name;
  SystemColours colours;
};

void PrintTo(const SchemeCase& c, std::ostream* out) { *out << c.name; }

class HighContrast : public Window, public testing::WithParamInterface<SchemeCase> {};

// Set before the start: the window is drawn in the scheme from its first show.
TEST_P(HighContrast, TextsStandOutAndButtonsAreFramedWithoutThePicture) {
  const ColourScheme scheme(GetParam().colours);
  const SetupWindow w = StartWindow();
  ASSERT_TRUE(WaitUntil([&] { return ClientPixels(w.form).At(0, kClientHeight - 1) == GetSysColor(COLOR_BTNFACE); }))
      << "the window was not painted in the scheme's colours";
  ExpectDrawnInTheScheme(w, ClientPixels(w.form));
  MakeFolder(ArtifactsFolder());
  WriteBmp(ArtifactsFolder() + L"\\setup-window-" + Widen(GetParam().name) + L".bmp", CaptureScreen(ScreenRectOf(w.form)));
  ExpectStillOpenThenCancel(w);
}

INSTANTIATE_TEST_SUITE_P(Schemes, HighContrast,
                         testing::Values(SchemeCase{"HighContrastBlack", HighContrastBlack()},
                                         SchemeCase{"YellowOnBlack", YellowOnBlack()}),
                         [](const testing::TestParamInfo<SchemeCase>& info) { return std::string(info.param.name); });

// ---- names in other scripts ------------------------------------------------------------------

// Collects each face once, vertical ('@') forms left out. The system calls it with its own calling
// convention, which a lambda does not have on 32-bit Windows.
int CALLBACK AddFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM faces) {
  auto& list = *reinterpret_cast<std::vector<std::wstring>*>(faces);
  if (font->lfFaceName[0] != L'@' && std::find(list.begin(), list.end(), font->lfFaceName) == list.end())
    list.push_back(font->lfFaceName);
  return 1;
}

// Every face of the system, once.
std::vector<std::wstring> AllFaces() {
  std::vector<std::wstring> all;
  const win::WindowDC screen(nullptr);
  LOGFONTW any{};
  any.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(screen, &any, AddFace, reinterpret_cast<LPARAM>(&all), 0);
  return all;
}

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

// The text as the face draws it at a height (the window font's at 96 pixels per inch unless given),
// in the window text colour on the window colour, cut to the pixels its letters touch.
Capture DrawnText(const std::wstring& face, const std::wstring& text, int fontHeight = -11, int weight = FW_NORMAL) {
  const win::MemoryDC memory(CreateCompatibleDC(win::WindowDC(nullptr)));
  const win::GdiObject font = FontOfHeight(face, fontHeight, weight);
  const win::Selected selectedFont(memory.get(), font.get());
  SIZE size{};
  GetTextExtentPoint32W(memory.get(), text.c_str(), static_cast<int>(text.size()), &size);
  const int width = size.cx + 8, height = size.cy + 8;
  BITMAPINFO info{};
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
  GdiFlush();
  const auto at = [&](int x, int y) {  // a DIB's pixel is 0x00RRGGBB, a COLORREF 0x00BBGGRR
    const DWORD pixel = static_cast<const DWORD*>(bits)[y * width + x];
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  };
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (at(x, y) != GetSysColor(COLOR_WINDOW))
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  Capture ink;
  if (right >= 0) {
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) ink.pixels.push_back(at(x, y));
  }
  return ink;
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

// ---- keyboard ---------------------------------------------------------------------------------

// The first activation focuses the folder list (StartWindow waits for it); Tab goes round the list,
// the drive box and the target field, Shift+Tab the other way.
TEST_F(Window, TabGoesRoundListDrivesAndFieldBothWays) {
  const SetupWindow w = StartWindow();
  TabTo(w, w.drives);
  TabTo(w, w.edit);
  TabTo(w, w.list);
  TabTo(w, w.edit, true);
  TabTo(w, w.drives, true);
  TabTo(w, w.list, true);
  ExpectStillOpenThenCancel(w);
}

// How the focus comes into the target field from the folder list.
enum class Entry { Tab, ShiftTab, ClickRightOfTheText };

struct FieldEntryCase {
  const char* name;
  Entry entry;
  const wchar_t* reads;  // after "T:\Hry" is typed
};

void PrintTo(const FieldEntryCase& c, std::ostream* out) { *out << c.name; }

class FieldEntry : public Window, public testing::WithParamInterface<FieldEntryCase> {};

// Tab or Shift+Tab into the target field selects its text, so a path typed replaces it, as in any
// dialog; a click places the caret where it lands, here after the text, and the typing goes there.
// Unpack then passes what the field reads.
TEST_P(FieldEntry, TypingReplacesTheTextAfterTabAndGoesToTheCaretAfterAClick) {
  const FieldEntryCase& c = GetParam();
  const SetupWindow w = StartWindow();
  switch (c.entry) {
    case Entry::Tab:
      FocusOn(w, Focus::Field);
      break;
    case Entry::ShiftTab:
      TabTo(w, w.edit, true);
      break;
    case Entry::ClickRightOfTheText: {
      RECT client{};
      GetClientRect(w.edit, &client);
      ClickClient(w.edit, {client.right - 4, client.bottom / 2});
      ASSERT_TRUE(WaitUntil([&] { return FocusOf(w.form) == w.edit; })) << "the click did not focus the field";
      break;
    }
  }
  TypeText(L"T:\\Hry");
  EXPECT_TRUE(WaitUntil([&] { return TextOf(w.edit) == c.reads; })) << testing::PrintToString(TextOf(w.edit));
  PressKeys({VK_MENU, 'R'});
  EXPECT_EQ(Finish(), 0u);
  const std::vector<Record> records = ReadRecords(kRecordFile);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records.front().argv.size(), 5u);
  EXPECT_EQ(records.front().argv[4], std::wstring(c.reads) + L'\\');
}

INSTANTIATE_TEST_SUITE_P(
    TabAndClick, FieldEntry,
    testing::Values(FieldEntryCase{"Tab", Entry::Tab, L"T:\\Hry"},
                    FieldEntryCase{"ShiftTab", Entry::ShiftTab, L"T:\\Hry"},
                    FieldEntryCase{"ClickRightOfTheText", Entry::ClickRightOfTheText, L"C:\\T:\\Hry"}),
    [](const testing::TestParamInfo<FieldEntryCase>& info) { return std::string(info.param.name); });

struct AcceleratorCase {
  const char* name;
  Focus focus;
  bool shift;  // the letter typed in upper case
  WORD letter;
  bool unpacks;  // else it cancels
};

void PrintTo(const AcceleratorCase& c, std::ostream* out) { *out << c.name; }

class Accelerator : public Window, public testing::WithParamInterface<AcceleratorCase> {};

TEST_P(Accelerator, ClicksItsButtonFromAnyControlInEitherCase) {
  const AcceleratorCase& c = GetParam();
  const SetupWindow w = StartWindow();
  FocusOn(w, c.focus);
  if (c.shift) {
    PressKeys({VK_MENU, VK_SHIFT, c.letter});
  } else {
    PressKeys({VK_MENU, c.letter});
  }
  EXPECT_EQ(Finish(), 0u);
  EXPECT_EQ(UnpackerStarts(), c.unpacks ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    AltRAndAltS, Accelerator,
    testing::Values(AcceleratorCase{"AltShiftRInField", Focus::Field, true, 'R', true},
                    AcceleratorCase{"AltRInField", Focus::Field, false, 'R', true},
                    AcceleratorCase{"AltRInList", Focus::List, false, 'R', true},
                    AcceleratorCase{"AltRInDrives", Focus::Drives, false, 'R', true},
                    AcceleratorCase{"AltSInList", Focus::List, false, 'S', false},
                    AcceleratorCase{"AltSInDrives", Focus::Drives, false, 'S', false},
                    AcceleratorCase{"AltSInField", Focus::Field, false, 'S', false},
                    AcceleratorCase{"AltShiftSInField", Focus::Field, true, 'S', false}),
    [](const testing::TestParamInfo<AcceleratorCase>& info) { return std::string(info.param.name); });

// Without Alt the letters of the accelerators are only letters: they go into the field.
TEST_F(Window, PlainLettersGoIntoTheFieldAndClickNothing) {
  const SetupWindow w = StartWindow();
  FocusOn(w, Focus::Field);
  PressKeys({VK_END});
  PressKeys({VK_SHIFT, 'R'});
  PressKeys({'R'});
  PressKeys({VK_SHIFT, 'S'});
  PressKeys({'S'});
  EXPECT_TRUE(WaitUntil([&] { return TextOf(w.edit) == L"C:\\RrSs"; })) << testing::PrintToString(TextOf(w.edit));
  ExpectStillOpenThenCancel(w);
}

struct NoButtonKeyCase {
  const char* name;
  Focus focus;
  WORD key;
};

void PrintTo(const NoButtonKeyCase& c, std::ostream* out) { *out << c.name; }

class NoButtonKey : public Window, public testing::WithParamInterface<NoButtonKeyCase> {};

// The window has neither a default nor a cancel button.
TEST_P(NoButtonKey, ClicksNothingAndKeepsTheWindowOpen) {
  const NoButtonKeyCase& c = GetParam();
  const SetupWindow w = StartWindow();
  FocusOn(w, c.focus);
  PressKeys({c.key});
  // The next control takes the focus only once the key before has been handled.
  TabTo(w, c.focus == Focus::Field ? w.list : w.edit);
  EXPECT_EQ(TextOf(w.edit), L"C:\\");
  ExpectStillOpenThenCancel(w);
}

INSTANTIATE_TEST_SUITE_P(
    EnterAndEsc, NoButtonKey,
    testing::Values(NoButtonKeyCase{"EnterInField", Focus::Field, VK_RETURN},
                    NoButtonKeyCase{"EscInField", Focus::Field, VK_ESCAPE},
                    NoButtonKeyCase{"EnterInDrives", Focus::Drives, VK_RETURN},
                    NoButtonKeyCase{"EscInDrives", Focus::Drives, VK_ESCAPE}),
    [](const testing::TestParamInfo<NoButtonKeyCase>& info) { return std::string(info.param.name); });

// Alt+Space opens the window's system menu from whichever control has the focus, and Esc closes
// it again: the Space is neither typed nor taken as a button's key.
class SystemMenuKey : public Window, public testing::WithParamInterface<Focus> {};

TEST_P(SystemMenuKey, AltSpaceOpensTheSystemMenuAndClicksNothing) {
  const SetupWindow w = StartWindow();
  FocusOn(w, GetParam());
  const HWND focused = FocusOf(w.form);
  PressKeys({VK_MENU, VK_SPACE});
  EXPECT_TRUE(WaitUntil([&] { return FindProcessWindow(setup_->Id(), L"#32768") != nullptr; })) << "no system menu";
  PressKeys({VK_ESCAPE});
  EXPECT_TRUE(WaitUntil([&] { return FindProcessWindow(setup_->Id(), L"#32768") == nullptr; })) << "the menu stays";
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(w.form) == focused; })) << "the focus comes back";
  EXPECT_EQ(TextOf(w.edit), L"C:\\");
  ExpectStillOpenThenCancel(w);
}

std::string FocusName(const testing::TestParamInfo<Focus>& info) {
  static const char* const names[] = {"List", "Drives", "Field"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(FromEachControl, SystemMenuKey, testing::Values(Focus::List, Focus::Drives, Focus::Field),
                         FocusName);

// ---- mouse ------------------------------------------------------------------------------------

struct MouseCase {
  const char* name;
  void (*use)(const SetupWindow& w, POINT away);  // away: a point of the window off every control
  bool unpacks;  // else nothing happens
};

void PrintTo(const MouseCase& c, std::ostream* out) { *out << c.name; }

class Mouse : public Window, public testing::WithParamInterface<MouseCase> {};

TEST_P(Mouse, ClicksOnlyOnALeftReleaseOverTheButtonAndLeavesTheFocus) {
  const MouseCase& c = GetParam();
  const SetupWindow w = StartWindow();
  FocusOn(w, Focus::Field);
  c.use(w, OnScreen(w.form, {130, 133}));
  if (c.unpacks) {
    EXPECT_EQ(Finish(), 0u);
    EXPECT_EQ(UnpackerStarts(), 1u);
    return;
  }
  // A key typed now, handled only after every mouse event before it, goes where the focus was.
  TypeText(L"x");
  EXPECT_TRUE(WaitUntil([&] { return TextOf(w.edit).find(L'x') != std::wstring::npos; }))
      << "the field lost the focus";
  ExpectStillOpenThenCancel(w);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Mouse,
    testing::Values(
        MouseCase{"PressedAndReleasedOffIt",
                  [](const SetupWindow& w, POINT away) {
                    MoveMouse(CentreOf(w.unpack));
                    MouseButton(MOUSEEVENTF_LEFTDOWN);
                    MoveMouse(away);
                    MouseButton(MOUSEEVENTF_LEFTUP);
                  },
                  false},
        MouseCase{"PressedMovedOffAndBackReleased",
                  [](const SetupWindow& w, POINT away) {
                    MoveMouse(CentreOf(w.unpack));
                    MouseButton(MOUSEEVENTF_LEFTDOWN);
                    MoveMouse(away);
                    MoveMouse(CentreOf(w.unpack));
                    MouseButton(MOUSEEVENTF_LEFTUP);
                  },
                  true},
        MouseCase{"RightClicks",
                  [](const SetupWindow& w, POINT) {
                    for (HWND button : {w.unpack, w.cancel}) {
                      MoveMouse(CentreOf(button));
                      MouseButton(MOUSEEVENTF_RIGHTDOWN);
                      MouseButton(MOUSEEVENTF_RIGHTUP);
                    }
                  },
                  false},
        MouseCase{"PressedOnCancelReleasedOverUnpack",
                  [](const SetupWindow& w, POINT) {
                    MoveMouse(CentreOf(w.cancel));
                    MouseButton(MOUSEEVENTF_LEFTDOWN);
                    MoveMouse(CentreOf(w.unpack));
                    MouseButton(MOUSEEVENTF_LEFTUP);
                  },
                  false}),
    [](const testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

// What UI automation's Invoke sends: BM_CLICK clicks the button like the mouse.
TEST_F(Window, ButtonMessageClickPressesTheButton) {
  for (const bool unpack : {true, false}) {
    SCOPED_TRACE(unpack ? "Unpack" : "Cancel");
    const SetupWindow w = StartWindow();
    DWORD_PTR result = 0;
    ASSERT_TRUE(
        SendMessageTimeoutW(unpack ? w.unpack : w.cancel, BM_CLICK, 0, 0, SMTO_NORMAL, kMessageTimeoutMs, &result));
    EXPECT_EQ(Finish(), 0u);
    EXPECT_EQ(UnpackerStarts(), unpack ? 1u : 0u);
    DeleteFileW(kRecordFile.c_str());
  }
}

// ---- accessibility ----------------------------------------------------------------------------

// Whether the process has loaded the DLL of that file name.
bool HasLoaded(DWORD processId, const wchar_t* dll) {
  const win::SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
  if (!snapshot) throw std::runtime_error("cannot list the modules of setup.exe");
  MODULEENTRY32W module{};
  module.dwSize = sizeof module;
  bool found = false;
  for (BOOL more = Module32FirstW(snapshot.get(), &module); more && !found;
       more = Module32NextW(snapshot.get(), &module))
    found = lstrcmpiW(module.szModule, dll) == 0;
  return found;
}

// A screen reader asks the field for its accessible object before it reads the field's name: the
// accessibility service is engaged then, not at every start, and the window goes on as before.
TEST_F(Window, AccessibilityServiceIsEngagedWhenAScreenReaderFirstAsks) {
  const SetupWindow w = StartWindow();
  EXPECT_FALSE(HasLoaded(setup_->Id(), L"oleacc.dll"));
  for (int ask = 1; ask <= 2; ++ask) {
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(w.edit, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT),
                                    SMTO_ABORTIFHUNG, 5000, &result)) << ask;
  }
  EXPECT_TRUE(HasLoaded(setup_->Id(), L"oleacc.dll"));
  EXPECT_EQ(TextOf(w.edit), L"C:\\");
  ExpectStillOpenThenCancel(w);
}

// ---- a layout that cannot be read ------------------------------------------------------------

// A resource's type or name: a number or a string.
struct ResourceId {
  WORD number = 0;
  std::wstring text;
  explicit ResourceId(const wchar_t* id) {
    if (IS_INTRESOURCE(id)) {
      number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(id));
    } else {
      text = id;
    }
  }
  const wchar_t* Get() const { return text.empty() ? MAKEINTRESOURCEW(number) : text.c_str(); }
};

struct Resource {
  ResourceId type, name;
  WORD language;
  std::string bytes;
};

// Every resource of an executable: the system lists the types, each type's names and each name's
// languages; the callbacks collect them.
struct ResourceWalk {
  std::vector<ResourceId> types;
  std::vector<std::pair<ResourceId, ResourceId>> names;  // type, name
  std::vector<Resource> found;
  bool unreadable = false;

  static BOOL CALLBACK Type(HMODULE, LPWSTR type, LONG_PTR walk) {
    reinterpret_cast<ResourceWalk*>(walk)->types.emplace_back(type);
    return TRUE;
  }
  static BOOL CALLBACK Name(HMODULE, LPCWSTR type, LPWSTR name, LONG_PTR walk) {
    reinterpret_cast<ResourceWalk*>(walk)->names.emplace_back(ResourceId(type), ResourceId(name));
    return TRUE;
  }
  static BOOL CALLBACK Language(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR walk) {
    const HRSRC found = FindResourceExW(module, type, name, language);
    const HGLOBAL data = found ? LoadResource(module, found) : nullptr;
    auto* self = reinterpret_cast<ResourceWalk*>(walk);
    if (!data) {
      self->unreadable = true;
      return FALSE;
    }
    self->found.push_back(
        {ResourceId(type), ResourceId(name), language,
         std::string(static_cast<const char*>(LockResource(data)), SizeofResource(module, found))});
    return TRUE;
  }
};

std::vector<Resource> ResourcesOf(const std::wstring& exe) {
  const HMODULE module =
      LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) throw std::runtime_error("cannot load setup.exe's resources");
  const win::LibraryHandle loaded(module);
  ResourceWalk walk;
  const auto at = reinterpret_cast<LONG_PTR>(&walk);
  EnumResourceTypesW(module, &ResourceWalk::Type, at);
  for (const ResourceId& type : walk.types) EnumResourceNamesW(module, type.Get(), &ResourceWalk::Name, at);
  for (const auto& [type, name] : walk.names)
    EnumResourceLanguagesW(module, type.Get(), name.Get(), &ResourceWalk::Language, at);
  if (walk.unreadable) throw std::runtime_error("a resource of setup.exe cannot be read");
  return walk.found;
}

bool IsLayout(const Resource& r) {
  return r.type.Get() == MAKEINTRESOURCEW(10) /* RT_RCDATA */ && r.name.text == L"TFORM1";
}

// The executable's layout TFORM1, as text.
std::string LayoutOf(const std::wstring& exe) {
  for (const Resource& r : ResourcesOf(exe))
    if (IsLayout(r)) return r.bytes;
  throw std::runtime_error("setup.exe has no layout TFORM1");
}

// Writes the executable's resources anew with its layout replaced by another text, or without it
// (all of them anew, since Wine's UpdateResourceW without data leaves a resource in place).
void ReplaceLayout(const std::wstring& exe, const std::optional<std::string>& layout) {
  std::vector<Resource> resources = ResourcesOf(exe);
  for (Resource& r : resources)
    if (IsLayout(r)) r.bytes = layout.value_or("");
  const HANDLE update = BeginUpdateResourceW(exe.c_str(), TRUE);
  if (!update) throw std::runtime_error("BeginUpdateResourceW failed");
  bool ok = true;
  for (Resource& r : resources) {
    if (IsLayout(r) && !layout) continue;
    ok = ok && UpdateResourceW(update, r.type.Get(), r.name.Get(), r.language, r.bytes.data(),
                               static_cast<DWORD>(r.bytes.size()));
  }
  if (!EndUpdateResourceW(update, !ok) || !ok) throw std::runtime_error("cannot replace the layout");
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("the layout has no line " + from);
  return text.replace(at, from.size(), to);
}

struct BrokenLayoutCase {
  const char* name;
  // The layout made from setup.exe's own; nothing: no layout at all.
  std::optional<std::string> (*broken)(const std::string& layout);
};

void PrintTo(const BrokenLayoutCase& c, std::ostream* out) { *out << c.name; }

class BrokenLayout : public Window, public testing::WithParamInterface<BrokenLayoutCase> {
 protected:
  // A copy of setup.exe with its layout made by `change`.
  std::wstring CopyWithLayout(std::optional<std::string> (*change)(const std::string&)) {
    const std::wstring exe = kRoot + L"\\bin\\setup.exe";
    MakeFolder(kRoot + L"\\bin");
    CopyFileTo(SetupExe(), exe);
    ReplaceLayout(exe, change(LayoutOf(exe)));
    return exe;
  }
};

TEST_P(BrokenLayout, ShowsAnErrorBoxAndExitsWithOneWithNoWindowAndNothingStarted) {
  const Process& setup = Start(CopyWithLayout(GetParam().broken));
  // The box is read again until its icon has been drawn.
  std::optional<MessageBoxInfo> box;
  WaitUntil([&] { return (box = WaitForMessageBox(setup.Id())) && box->errorIcon; });
  ASSERT_TRUE(box) << "no error box";
  EXPECT_EQ(box->caption, L"setup");  // the application title, from the executable's name
  EXPECT_FALSE(box->text.empty());
  EXPECT_TRUE(box->errorIcon);
  EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(FindWindowW(L"TForm1", nullptr), nullptr) << "a setup window exists";
  ClickButton(box->window, L"OK");

  EXPECT_EQ(Finish(), 1u);
  EXPECT_EQ(setup.ProcessesStarted(), 0u);
  EXPECT_EQ(UnpackerStarts(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    ReplacedInACopy, BrokenLayout,
    testing::Values(
        BrokenLayoutCase{"Missing", [](const std::string&) -> std::optional<std::string> { return {}; }},
        BrokenLayoutCase{"Malformed",
                         [](const std::string& layout) -> std::optional<std::string> {
                           return Replaced(layout, "[Edit1: TEdit]", "[Edit1 TEdit");
                         }},
        BrokenLayoutCase{"UnknownControlClass",
                         [](const std::string& layout) -> std::optional<std::string> {
                           return Replaced(layout, "[Edit1: TEdit]", "[Edit1: TMemo]");
                         }},
        BrokenLayoutCase{"UnknownHandler",
                         [](const std::string& layout) -> std::optional<std::string> {
                           return Replaced(layout, "OnClick = SpeedButton1Click", "OnClick = SpeedButton1Clik");
                         }}),
    [](const testing::TestParamInfo<BrokenLayoutCase>& info) { return std::string(info.param.name); });

// The copy and the rewriting themselves break nothing: the same layout written back starts as usual.
TEST_F(BrokenLayout, TheSameLayoutWrittenBackStarts) {
  const Process& setup = Start(CopyWithLayout([](const std::string& layout) -> std::optional<std::string> {
    return layout;
  }));
  const HWND form = WaitForWindow(setup.Id(), L"TForm1", L"Setup");
  Activate(form);
  PressKeys({VK_MENU, 'S'});
  EXPECT_EQ(Finish(), 0u);
  EXPECT_EQ(setup.ProcessesStarted(), 0u);
}

// A failure inside the creation handler is shown in the error box, and the window shows after it
// and works. Nothing the user does makes FormCreate itself fail, so the copy binds the creation
// event to Unpack, which fails there: no source folder is recorded yet.
TEST_F(BrokenLayout, AFailureInTheCreationHandlerIsShownAndTheWindowShowsAfterIt) {
  const Process& setup = Start(CopyWithLayout([](const std::string& layout) -> std::optional<std::string> {
    const std::string field = "[Edit1: TEdit]";
    return Replaced(Replaced(layout, "OnCreate = FormCreate", "OnCreate = SpeedButton1Click"), field,
                    field + "\nText = D:\\Hry");
  }));
  std::optional<MessageBoxInfo> box;
  WaitUntil([&] { return (box = WaitForMessageBox(setup.Id())) && box->errorIcon; });
  ASSERT_TRUE(box) << "no error box";
  EXPECT_EQ(box->caption, L"setup");
  EXPECT_EQ(box->text, L"Nelze zjistit slo\u017eku, ze kter\u00e9 byla instalace spu\u0161t\u011bna.");
  EXPECT_TRUE(box->errorIcon);
  EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(FindProcessWindow(setup.Id(), L"TForm1"), nullptr) << "the window shows only after the box";
  ClickButton(box->window, L"OK");

  const SetupWindow w = WaitForSetupWindow(setup);
  EXPECT_EQ(TextOf(w.edit), L"D:\\Hry") << "the rest of the creation went on";
  ExpectStillOpenThenCancel(w);
}

}  // namespace
