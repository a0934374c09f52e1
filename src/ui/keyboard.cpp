#include "keyboard.h"

#include "control.h"
#include "form.h"
#include "speed_button.h"

#include <algorithm>
#include <utility>

namespace ui {

namespace {

// A letter as an accelerator matches it: upper case by the system's own table, as Windows matches
// the menus' and dialogs' accelerators, for letters of any script.
wchar_t KeyLetter(wchar_t c) {
  return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(c)))));
}

}  // namespace

std::vector<TControl*> Keyboard::TabOrder() const {
  // By TabOrder, equals in the order made: each moved back past those of a higher order. A form
  // has a few controls, and this weighs far less in the program than std::stable_sort.
  std::vector<TControl*> order;
  for (const auto& control : controls_) {
    if (!control->TabStop()) continue;
    order.push_back(control.get());
    for (size_t i = order.size() - 1; i > 0 && order[i - 1]->TabOrder() > order[i]->TabOrder(); --i)
      std::swap(order[i - 1], order[i]);
  }
  return order;
}

void Keyboard::FocusNext(bool backwards) {
  const std::vector<TControl*> order = TabOrder();
  if (order.empty()) return;
  const HWND focus = GetFocus();
  const auto current = std::find_if(order.begin(), order.end(), [focus](const TControl* c) {
    return c->Handle() == focus || IsChild(c->Handle(), focus);
  });
  size_t next = 0;
  if (current != order.end()) {
    const size_t at = current - order.begin();
    next = backwards ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
  }
  SetFocus(order[next]->Handle());
  order[next]->EnteredByKeyboard();
}

bool Keyboard::PreTranslateMessage(const MSG& msg) {
  const HWND form = form_.Handle();
  if (!form || (msg.hwnd != form && !IsChild(form, msg.hwnd))) return false;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    FocusNext(GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  // Alt+F4 closes the window whichever control has the focus: the drive box would take the F4 as
  // its own key for dropping down.
  if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4 && (HIWORD(msg.lParam) & KF_ALTDOWN)) {
    form_.Close();
    return true;
  }
  if (msg.message == WM_SYSCHAR && msg.wParam != L' ') {
    const wchar_t typed = KeyLetter(static_cast<wchar_t>(msg.wParam));
    for (const auto& control : controls_) {
      auto* button = dynamic_cast<TSpeedButton*>(control.get());
      if (button && AcceleratorOf(button->Caption()) == typed && IsWindowEnabled(button->Handle())) {
        button->Click();
        return true;
      }
    }
  }
  return false;
}

void Keyboard::Activate(WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    const HWND focus = GetFocus();
    if (focus && IsChild(form_.Handle(), focus)) focusedBeforeDeactivation_ = focus;
  } else if (focusedBeforeDeactivation_ && IsWindow(focusedBeforeDeactivation_)) {
    SetFocus(focusedBeforeDeactivation_);
  } else if (const auto order = TabOrder(); !order.empty()) {
    SetFocus(order.front()->Handle());  // the first activation: the first in the tab order
  }
}

void Keyboard::FormFocused() {
  if (const auto order = TabOrder(); !order.empty())
    SetFocus(focusedBeforeDeactivation_ && IsWindow(focusedBeforeDeactivation_) ? focusedBeforeDeactivation_
                                                                                 : order.front()->Handle());
}

wchar_t AcceleratorOf(const std::wstring& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != L'&') continue;
    if (caption[i + 1] != L'&')
      return KeyLetter(caption[i + 1]);
    ++i;  // "&&" is a literal ampersand
  }
  return 0;
}

}  // namespace ui
