#include "scaling.h"

#include <cstdint>

namespace core {

int ScaleValue(int value, int numerator, int denominator) {
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  const std::int64_t half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

Bounds ScaleBounds(const Bounds& b, int numerator, int denominator) {
  const int left = ScaleValue(b.left, numerator, denominator);
  const int top = ScaleValue(b.top, numerator, denominator);
  const int right = ScaleValue(b.left + b.width, numerator, denominator);
  const int bottom = ScaleValue(b.top + b.height, numerator, denominator);
  return {left, top, right - left, bottom - top};
}

bool TextHeightFits(int measured, int designTextHeight, int dpi, int designDpi) {
  // |measured - wanted| <= wanted / 10, in whole numbers: wanted = designTextHeight * dpi / designDpi.
  const std::int64_t wanted = static_cast<std::int64_t>(designTextHeight) * dpi;
  const std::int64_t miss = static_cast<std::int64_t>(measured) * designDpi - wanted;
  return (miss < 0 ? -miss : miss) * 10 <= wanted;
}

int CentredEdge(int desktopSize, int windowSize) {
  const int edge = (desktopSize - windowSize) / 2;
  return edge < 0 ? 0 : edge;
}

}  // namespace core
