/*
 * Whole-number arithmetic for fitting a window to its text size and its desktop: scaling,
 * comparing text measures and sharing out a length among cells. Products are formed in 64 bits, so
 * they cannot overflow before they are divided or compared. Ratios are kept as two integers and
 * compared by cross-multiplying, which needs positive denominators.
 */
#include "scaling.h"

#include <cstdint>
#include <cstdlib>

namespace core {

int ScaleValue(int value, int numerator, int denominator) {
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  // Division cuts toward zero, so half is added away from zero to round both signs alike: 5 * 3 /
  // 2 gives 8 and -5 * 3 / 2 gives -8. The denominator must be positive.
  const std::int64_t half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

Bounds ScaleBounds(const Bounds& b, int numerator, int denominator) {
  const int left = ScaleValue(b.left, numerator, denominator);
  const int top = ScaleValue(b.top, numerator, denominator);
  // Scales the far edge, not the width, so that neighbours sharing an edge still share it. At 3/2,
  // left 1 and width 1 give edges 2 and 3; a width scaled alone would be 2 and overlap the
  // neighbour.
  const int right = ScaleValue(b.left + b.width, numerator, denominator);
  const int bottom = ScaleValue(b.top + b.height, numerator, denominator);
  return {left, top, right - left, bottom - top};
}

bool TextHeightFits(int measured, int designTextHeight, int dpi, int designDpi) {
  // |measured - wanted| <= wanted / 10, in whole numbers: wanted = designTextHeight * dpi / designDpi.
  const std::int64_t wanted = static_cast<std::int64_t>(designTextHeight) * dpi;
  // Both sides are multiplied by designDpi to avoid a division. With design height 13 at 96 dpi,
  // 144 dpi wants 1872; a measured 20 misses by 48 and fits, 22 misses by 240 and does not.
  const std::int64_t miss = static_cast<std::int64_t>(measured) * designDpi - wanted;
  return (miss < 0 ? -miss : miss) * 10 <= wanted;
}

Ratio TextHeightScale(int textHeight, int designTextHeight) {
  if (textHeight <= 0 || designTextHeight <= 0) return {};
  return {textHeight, designTextHeight};
}

Ratio WidenedForText(const Ratio& scale, const TextWidth& width) {
  if (width.measured <= 0 || width.design <= 0) return scale;
  const bool wider = static_cast<std::int64_t>(width.measured) * scale.denominator >
                     static_cast<std::int64_t>(scale.numerator) * width.design;
  return wider ? Ratio{width.measured, width.design} : scale;
}

std::vector<int> GridEdges(const std::vector<int>& weights, int size) {
  const int cells = static_cast<int>(weights.size());
  std::vector<int> edges(cells + 1, 0);
  if (cells == 0) return edges;
  // With fewer pixels than cells some cells get no width, and the weights play no part: 3 cells in
  // 2 pixels have edges 0, 1, 1, 2.
  if (size < cells) {
    for (int i = 0; i <= cells; ++i) edges[i] = ScaleValue(i, size, cells);
    return edges;
  }
  // The leftover pixels one at a time, each to the cell of least weight not yet given one; among
  // equals the one nearer the middle, then the first.
  const int even = size / cells;
  // Twice the distance from the middle, to stay in whole numbers: four cells give 3, 1, 1, 3.
  const auto fromMiddle = [cells](int i) { return std::abs(2 * i + 1 - cells); };
  std::vector<int> widths(cells, even);
  // There are fewer leftover pixels than cells, so each round finds a cell without one and best is
  // never left at -1. Three equal weights in 11 pixels give widths 4, 4, 3.
  for (int given = 0; given < size % cells; ++given) {
    int best = -1;
    for (int i = 0; i < cells; ++i) {
      if (widths[i] > even) continue;
      if (best < 0 || weights[i] < weights[best] ||
          (weights[i] == weights[best] && fromMiddle(i) < fromMiddle(best)))
        best = i;
    }
    ++widths[best];
  }
  for (int i = 0; i < cells; ++i) edges[i + 1] = edges[i] + widths[i];
  return edges;
}

int CentredEdge(int desktopSize, int windowSize) {
  const int edge = (desktopSize - windowSize) / 2;
  // A window larger than the desktop starts at 0, which keeps its top or left edge in view.
  return edge < 0 ? 0 : edge;
}

}  // namespace core
