#pragma once
// A form's keyboard, in one place: which controls Tab and Shift+Tab visit and in what order, Alt+F4,
// the buttons' Alt+letter accelerators, and where the focus goes when the window is activated.
// The form passes its keys and activations here. The controls add only what is their own: whether
// they take the focus (TControl::TabStop, from the layout's TabOrder), what entering one by keyboard
// does (TControl::EnteredByKeyboard: an edit selects its text), and the speed button handing the
// focus back (TSpeedButton's WM_SETFOCUS). A plain letter is no accelerator, and there are no default
// or cancel buttons: letters, Enter and Escape go to the focused control.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

class TControl;
class TForm;

class Keyboard {
 public:
  // The form's controls, in layout order; both outlive this.
  Keyboard(TForm& form, const std::vector<std::unique_ptr<TControl>>& controls)
      : form_(form), controls_(controls) {}
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Keys the form handles before the focused control: Tab and Shift+Tab, Alt+F4, Alt+accelerators.
  // True when the key was handled here.
  bool PreTranslateMessage(const MSG& msg);
  // WM_ACTIVATE: the focus kept when the window is left and given back when it is activated again.
  void Activate(WPARAM wParam);
  // WM_SETFOCUS on the form itself: on to the control that had it, else the first in the tab order.
  void FormFocused();

 private:
  std::vector<TControl*> TabOrder() const;
  void FocusNext(bool backwards);

  TForm& form_;
  const std::vector<std::unique_ptr<TControl>>& controls_;
  HWND focusedBeforeDeactivation_ = nullptr;
};

// The letter after "&" in a caption, upper case; 0 when there is none.
wchar_t AcceleratorOf(const std::wstring& caption);

}  // namespace ui
