// The setup window's flat buttons as drawn on the screen: the frame and the caption follow the
// pointer and the left button, at the layout's pixel and at twice it.
#include "display_resolution.h"
#include "window_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace e2e;
using namespace e2e::window_tests;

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

}  // namespace
