#pragma once
// Scaling the layout's pixel numbers from the design display to this one.

#include <vector>

namespace core {

struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Bounds& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
};

// value * numerator / denominator to the nearest whole number, halves away from zero.
int ScaleValue(int value, int numerator, int denominator);

// Scales the edges, not the sizes, so controls that touch keep touching.
Bounds ScaleBounds(const Bounds& b, int numerator, int denominator);

// A scale factor, numerator / denominator, both positive.
struct Ratio {
  int numerator = 1, denominator = 1;
  bool operator==(const Ratio& o) const { return numerator == o.numerator && denominator == o.denominator; }
};

// A text's width on this display, and the width the layout gives it.
struct TextWidth {
  int measured = 0, design = 0;
};

// The factor the layout is scaled by: the window font's text height against the layout's; 1/1 when
// either is not known.
Ratio TextHeightScale(int textHeight, int designTextHeight);

// The scale, or larger where a face stands in for the layout's and one of its texts is wider against
// the layout's width for it: a stand-in face may be wider for its height than the face the layout was
// made with, and its texts would run into the controls after them. A width of 0 changes nothing.
Ratio WidenedForText(const Ratio& scale, const TextWidth& width);

// Whether a face gives the layout's text height on this display: the measured height of "0" within
// a tenth of designTextHeight * dpi / designDpi. A bitmap face that has no size near the converted
// font height misses it, and a layout scaled by its measure would not follow the display.
bool TextHeightFits(int measured, int designTextHeight, int dpi, int designDpi);

// Where the lines of a row of cells fall when it is drawn `size` pixels long: edges[i] starts cell
// i, edges.back() == size. Every cell gets the same whole number of pixels, and the pixels left
// over go one each to the cells of least weight, ties to the cell nearer the middle; so cells of
// more weight (a picture's outlines) all keep one thickness while the others grow. Shorter than
// one pixel a cell, the cells are spread evenly.
std::vector<int> GridEdges(const std::vector<int>& weights, int size);

// Placement at the desktop's centre, measured from the primary screen's corner:
// (desktop - window) / 2 with the fraction dropped, never negative.
int CentredEdge(int desktopSize, int windowSize);

}  // namespace core
