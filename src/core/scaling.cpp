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

int CentredEdge(int desktopSize, int windowSize) {
  const int edge = (desktopSize - windowSize) / 2;
  return edge < 0 ? 0 : edge;
}

}  // namespace core
