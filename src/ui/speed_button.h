#pragma once
#include "control.h"

#include <string>

namespace ui {

// A flat push button that never takes the keyboard focus. It is a real button window, so that
// screen readers and UI automation see a push button named by its caption, but it paints and
// tracks the mouse itself.
class TSpeedButton : public TControl {
 public:
  using TControl::TControl;
  void SetProperty(const core::LayoutProperty& p) override;
  void CreateHandle() override;
  bool Windowless() const override { return false; }
  LRESULT Notify(UINT msg, WPARAM wParam, LPARAM lParam) override;

  const std::wstring& Caption() const { return caption_; }
  void Click();

 protected:
  LRESULT ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void PaintButton(HDC dc) const;
  void SetState(bool hot, bool down);
  bool PointerInside(LPARAM lParam) const;
  // Asks to be told when the pointer leaves; false when it is no longer over the button. Wine
  // watches nothing when the pointer has moved on before the move that brought it here is
  // handled, and then no WM_MOUSELEAVE would come to take the frame away.
  bool WatchLeave() const;

  std::wstring caption_;
  bool flat_ = false;
  TNotifyEvent onClick_;
  bool hot_ = false;      // the pointer is over the button
  bool tracking_ = false; // the left button went down on it and is still held
  bool down_ = false;     // held with the pointer over it: drawn pressed
};

}  // namespace ui
