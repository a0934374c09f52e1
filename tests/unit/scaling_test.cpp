#include "scaling.h"

#include <gtest/gtest.h>

#include <vector>

namespace core {
void PrintTo(const Bounds& b, std::ostream* out) {
  *out << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}";
}
void PrintTo(const Ratio& r, std::ostream* out) { *out << r.numerator << "/" << r.denominator; }
}  // namespace core

namespace {

TEST(Scaling, SixteenThirteenthsKeepsTouchingControlsTouching) {
  struct Case { core::Bounds at96, scaled; };
  const Case cases[] = {
      {{0, 0, 321, 153}, {0, 0, 395, 188}},      // client area
      {{183, 123, 65, 21}, {225, 151, 80, 26}},  // SpeedButton2: x 225..305
      {{248, 123, 65, 21}, {305, 151, 80, 26}},  // SpeedButton1: x 305..385
      {{5, 49, 308, 65}, {6, 60, 379, 80}},      // folder list: x 6..385
  };
  for (const Case& c : cases) EXPECT_EQ(core::ScaleBounds(c.at96, 16, 13), c.scaled);
  EXPECT_EQ(core::ScaleValue(-11, 120, 96), -14);  // the font at 120 DPI: -13.75
  EXPECT_EQ(core::ScaleValue(-11, 144, 96), -17);  // -16.5, half away from zero
}

// The bitmap face's largest size gives "0" 16 pixels high: right at 120 DPI, too small above.
TEST(Scaling, TextHeightFitsWithinATenthOfTheConvertedHeight) {
  struct Case { int measured, dpi; bool fits; };
  const Case cases[] = {
      {13, 96, true},   {12, 96, true},   {14, 96, true},   {11, 96, false},  {15, 96, false},
      {16, 120, true},  {16, 144, false}, {18, 144, true},  {21, 144, true},  {17, 144, false},
      {22, 144, false}, {16, 192, false}, {24, 192, true},  {28, 192, true},  {23, 192, false},
      {29, 192, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(core::TextHeightFits(c.measured, 13, c.dpi, 96), c.fits) << c.measured << " px at " << c.dpi << " DPI";
}

// The caption "Adresář umístění" is 80 pixels in the layout; the heading's label is given 218.
TEST(Scaling, AStandInFaceWiderThanItsHeightWidensTheLayout) {
  struct Case {
    const char* what;
    int textHeight;
    std::vector<core::TextWidth> widths;
    core::Ratio scale;
  };
  const Case cases[] = {
      {"the layout's face at 96 DPI", 13, {}, {13, 13}},
      {"the layout's face at 120 DPI", 16, {}, {16, 13}},
      {"a smaller text height shrinks it", 12, {}, {12, 13}},
      {"a stand-in as wide as its height", 21, {{129, 80}, {250, 218}}, {21, 13}},
      {"a stand-in whose caption is wider", 21, {{136, 80}, {280, 218}}, {136, 80}},
      {"the widest text counts", 21, {{136, 80}, {400, 218}}, {400, 218}},
      {"a narrower text never shrinks it", 16, {{60, 80}}, {16, 13}},
      {"a width the layout does not give", 16, {{136, 0}, {0, 80}}, {16, 13}},
      {"no text height measured", 0, {{90, 80}}, {90, 80}},
      {"nor a text narrower than the layout's", 0, {{70, 80}}, {1, 1}},
  };
  for (const Case& c : cases) {
    core::Ratio scale = core::TextHeightScale(c.textHeight, 13);
    for (const core::TextWidth& width : c.widths) scale = core::WidenedForText(scale, width);
    EXPECT_EQ(scale, c.scale) << c.what;
  }
  // At 144 DPI with the wider caption: the caption, 136 wide from x 14, ends where the layout's 80
  // from x 8 end scaled, and keeps the layout's 5 pixels, scaled, before the field at 93.
  const core::Bounds caption = core::ScaleBounds({8, 24, 80, 13}, 136, 80);
  EXPECT_EQ(caption.left + 136, caption.left + caption.width);
  EXPECT_EQ(core::ScaleValue(93, 136, 80) - (caption.left + caption.width), 8);
}

// A picture's columns: outlines (weight 9) at 1 and 6, empty margins (weight 99) at 0 and 7.
TEST(Scaling, GridEdgesKeepOutlinesOneThicknessAndGrowTheFills) {
  const std::vector<int> weights = {99, 9, 1, 0, 0, 2, 9, 99};
  struct Case { int size; std::vector<int> edges; };
  const Case cases[] = {
      {8, {0, 1, 2, 3, 4, 5, 6, 7, 8}},            // the grid's own size
      {16, {0, 2, 4, 6, 8, 10, 12, 14, 16}},       // twice: every cell alike
      {10, {0, 1, 2, 3, 5, 7, 8, 9, 10}},          // the two lightest, 3 and 4, grow
      {12, {0, 1, 2, 4, 6, 8, 10, 11, 12}},        // then 2 and 5; the outlines stay one pixel
      {20, {0, 2, 4, 7, 10, 13, 16, 18, 20}},      // two pixels each, the four fills three
      {21, {0, 2, 5, 8, 11, 14, 17, 19, 21}},      // more left over than fills: the outline nearer the middle
      {4, {0, 1, 1, 2, 2, 3, 3, 4, 4}},            // shorter than a pixel a cell: even
  };
  for (const Case& c : cases) {
    const std::vector<int> edges = core::GridEdges(weights, c.size);
    EXPECT_EQ(edges, c.edges) << c.size;
  }
}

TEST(Scaling, CentredNeverNegative) {
  EXPECT_EQ(core::CentredEdge(1024, 333), 345);
  EXPECT_EQ(core::CentredEdge(1024, 334), 345);
  EXPECT_EQ(core::CentredEdge(300, 333), 0);
}

}  // namespace
