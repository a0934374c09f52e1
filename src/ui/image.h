#pragma once
#include "control.h"

#include <vector>

namespace ui {

// A picture stretched over its bounds, rows and columns repeated, never blended.
class TImage : public TControl {
 public:
  using TControl::TControl;
  void SetProperty(const core::LayoutProperty& p) override;
  void Paint(HDC dc) const override;  // nothing when the form keeps to the scheme's colours
  bool Obscures(COLORREF text) const override;

 private:
  std::vector<unsigned char> bitmap_;  // the BMP file's bytes
  const BITMAPINFO* info_ = nullptr;
  const void* bits_ = nullptr;
  bool stretch_ = false;
};

}  // namespace ui
