#pragma once
// Painting without flicker: an off-screen bitmap that is drawn into, then copied in one go.
#include <windows.h>

#include <win/handle.h>

namespace ui {

// An off-screen bitmap to paint into, copied to the target DC at the end of the scope.
class BufferedPaint {
 public:
  BufferedPaint(HDC target, int width, int height);
  ~BufferedPaint();
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;
  operator HDC() const { return memory_.get(); }

 private:
  HDC target_;
  win::MemoryDC memory_;
  win::GdiObject bitmap_;
  HGDIOBJ old_;
  int width_, height_;
};

}  // namespace ui
