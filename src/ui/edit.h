#pragma once
#include "control.h"

#include <string>

namespace ui {

// A single-line edit field.
class TEdit : public TControl {
 public:
  using TControl::TControl;
  void SetProperty(const core::LayoutProperty& p) override;
  void CreateHandle() override;
  bool Windowless() const override { return false; }
  LRESULT Notify(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void Loaded() override;
  // As every dialog's edit: the whole text selected, so that what is typed replaces it.
  void EnteredByKeyboard() override;

  std::wstring Text() const;
  void SetText(const std::wstring& text);
  void SetFocus();

 protected:
  LRESULT ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  std::wstring text_;
  std::wstring labelledBy_;      // the label whose caption names the field for screen readers
  std::wstring accessibleName_;  // its caption, given to the accessibility service when first asked
};

}  // namespace ui
