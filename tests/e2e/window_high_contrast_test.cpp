// The setup window in a high-contrast colour scheme set before it starts: its texts stand out, the
// picture gives way to the scheme's colour and the buttons are framed at rest.
#include "colour_scheme.h"
#include "window_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace e2e;
using namespace e2e::window_tests;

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

}  // namespace
