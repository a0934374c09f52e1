#include "contrast.h"

namespace core {

namespace {

// x^2.4 for x in (0.09, 1]: x² times the square of x's fifth root, which Newton's method reaches
// from 1 to the last bit in 7 steps there. The C library's pow would weigh more in the program than
// all the rest of what follows the colour scheme.
double Pow2point4(double x) {
  double root = 1;
  for (int step = 0; step < 8; ++step) root = (4 * root + x / (root * root * root * root)) / 5;
  return x * x * root * root;
}

double Linear(unsigned char channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : Pow2point4((c + 0.055) / 1.055);
}

}  // namespace

double RelativeLuminance(Rgb colour) {
  return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

double ContrastRatio(Rgb a, Rgb b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

}  // namespace core
