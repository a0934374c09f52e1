#include "contrast.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ContrastCase {
  const char* what;
  core::Rgb a, b;
  double ratio;
};

// Known values of the guidelines' formula, the 4.5 threshold between two neighbouring greys, and the
// heading's case that made the window unreadable: white text of a high-contrast scheme on the
// picture's top rows.
TEST(Contrast, RatioOfTwoColoursEitherWayRound) {
  const ContrastCase cases[] = {
      {"black on white", {0, 0, 0}, {255, 255, 255}, 21.0},
      {"one colour", {0x80, 0x80, 0x80}, {0x80, 0x80, 0x80}, 1.0},
      {"#767676 on white, just readable", {0x76, 0x76, 0x76}, {255, 255, 255}, 4.542},
      {"#777777 on white, just not", {0x77, 0x77, 0x77}, {255, 255, 255}, 4.478},
      {"black on the picture's darkest row", {0, 0, 0}, {0xC0, 0xC0, 0xC0}, 11.542},
      {"white on the picture's fourth row", {255, 255, 255}, {0xFF, 0xF8, 0xFF}, 1.044},
      {"green weighs most", {0, 255, 0}, {0, 0, 0}, 15.304},
      {"red less", {255, 0, 0}, {0, 0, 0}, 5.252},
      {"blue least", {0, 0, 255}, {0, 0, 0}, 2.444},
      {"dark channels on sRGB's straight part", {10, 10, 10}, {0, 0, 0}, 1.061},
  };
  for (const ContrastCase& c : cases) {
    EXPECT_NEAR(core::ContrastRatio(c.a, c.b), c.ratio, 0.001) << c.what;
    EXPECT_NEAR(core::ContrastRatio(c.b, c.a), c.ratio, 0.001) << c.what << ", the other way round";
  }
  EXPECT_GE(core::ContrastRatio({0x76, 0x76, 0x76}, {255, 255, 255}), core::kMinTextContrast);
  EXPECT_LT(core::ContrastRatio({0x77, 0x77, 0x77}, {255, 255, 255}), core::kMinTextContrast);
}

// Every level of every channel as the guidelines' formula gives it, with the C library's pow.
TEST(Contrast, LuminanceOfEveryChannelLevel) {
  for (int level = 0; level <= 255; ++level) {
    const double c = level / 255.0;
    const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    const auto v = static_cast<unsigned char>(level);
    EXPECT_NEAR(core::RelativeLuminance({v, 0, 0}), 0.2126 * linear, 1e-12) << level;
    EXPECT_NEAR(core::RelativeLuminance({0, v, 0}), 0.7152 * linear, 1e-12) << level;
    EXPECT_NEAR(core::RelativeLuminance({0, 0, v}), 0.0722 * linear, 1e-12) << level;
  }
}

}  // namespace
