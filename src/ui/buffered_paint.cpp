/*
 * Lends out a memory DC for the length of a scope and copies its picture to the target when the
 * scope ends.
 */
#include "buffered_paint.h"

namespace ui {

BufferedPaint::BufferedPaint(HDC target, int width, int height)
    : target_(target),
      memory_(CreateCompatibleDC(target)),
      bitmap_(CreateCompatibleBitmap(target, width, height)),
      old_(SelectObject(memory_.get(), bitmap_.get())),
      width_(width),
      height_(height) {}

BufferedPaint::~BufferedPaint() {
  BitBlt(target_, 0, 0, width_, height_, memory_.get(), 0, 0, SRCCOPY);
  // GDI does not delete a bitmap still selected into a DC.
  SelectObject(memory_.get(), old_);
}

}  // namespace ui
