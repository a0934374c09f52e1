#pragma once
#include "control.h"

#include <string>

namespace ui {

// Static text on one line, sized to its text, drawing no background of its own: an opaque one fills
// behind its letters in the form's background colour.
class TLabel : public TControl {
 public:
  using TControl::TControl;
  void SetProperty(const core::LayoutProperty& p) override;
  core::TextWidth WidthOfText() override;
  void Loaded() override;
  void Paint(HDC dc) const override;
  const std::wstring& Caption() const { return caption_; }

 private:
  HFONT Font() const;
  void MakeFont();
  SIZE TextExtent() const;
  std::wstring caption_;
  bool parentFont_ = true;
  bool bold_ = false;
  bool transparent_ = false;
  win::GdiObject ownFont_;
  int overstrike_ = 0;  // pixels the text is drawn again to the right, to embolden it
};

}  // namespace ui
