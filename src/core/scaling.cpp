#include "scaling.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>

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

std::vector<int> GridEdges(const std::vector<int>& weights, int size) {
  const int cells = static_cast<int>(weights.size());
  std::vector<int> edges(cells + 1, 0);
  if (cells == 0) return edges;
  if (size < cells) {
    for (int i = 0; i <= cells; ++i) edges[i] = ScaleValue(i, size, cells);
    return edges;
  }
  std::vector<int> order(cells);
  std::iota(order.begin(), order.end(), 0);
  const auto fromMiddle = [cells](int i) { return std::abs(2 * i + 1 - cells); };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return weights[a] != weights[b] ? weights[a] < weights[b] : fromMiddle(a) < fromMiddle(b);
  });
  std::vector<int> widths(cells, size / cells);
  for (int i = 0; i < size % cells; ++i) ++widths[order[i]];
  std::partial_sum(widths.begin(), widths.end(), edges.begin() + 1);
  return edges;
}

int CentredEdge(int desktopSize, int windowSize) {
  const int edge = (desktopSize - windowSize) / 2;
  return edge < 0 ? 0 : edge;
}

}  // namespace core
