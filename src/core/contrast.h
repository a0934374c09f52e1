#pragma once
// Whether text stands out from what it is drawn on: the contrast ratio of two colours as the web's
// accessibility guidelines measure it (WCAG 2), from 1 (the same) to 21 (black on white).

namespace core {

struct Rgb {
  unsigned char r = 0, g = 0, b = 0;
};

// The least ratio at which text of the window's size reads well (WCAG's level AA for body text).
inline constexpr double kMinTextContrast = 4.5;

// The colour's relative luminance: 0 for black, 1 for white, each channel taken out of sRGB's curve.
double RelativeLuminance(Rgb colour);

// (lighter + 0.05) / (darker + 0.05) of the two luminances; the order of the colours does not matter.
double ContrastRatio(Rgb a, Rgb b);

}  // namespace core
