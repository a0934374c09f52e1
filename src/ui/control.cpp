/*
 * Carries a control from its layout settings to a live native window and routes that window's
 * messages to the object. Settings fill the design bounds, scaling derives the real bounds from
 * them, and the window is created at those. From then on each message finds the object through the
 * window's user data and passes through the virtual ControlProc, which by default hands it to the
 * class's original procedure. What a handler throws ends up in the application's error box.
 */
#include "control.h"

#include "application.h"
#include "form.h"

#include <core/text_conversion.h>

#include <utility>

namespace ui {

TControl::TControl(TForm& owner, std::wstring name) : owner_(owner), name_(std::move(name)) {}

TControl::~TControl() = default;

void TControl::SetProperty(const core::LayoutProperty& p) {
  if (p.name == L"Left") {
    design_.left = core::LayoutInt(p);
  } else if (p.name == L"Top") {
    design_.top = core::LayoutInt(p);
  } else if (p.name == L"Width") {
    design_.width = core::LayoutInt(p);
  } else if (p.name == L"Height") {
    design_.height = core::LayoutInt(p);
  } else if (p.name == L"TabOrder") {
    tabOrder_ = core::LayoutInt(p);
  } else {
    // Derived classes take their own names first and pass on the rest, so a name that gets here is
    // known to none of them.
    UnknownSetting(p);
  }
}

void TControl::UnknownSetting(const core::LayoutProperty& p) const {
  throw core::LayoutError(core::AsciiText(name_) + " has no setting " + core::AsciiText(p.name), p.line);
}

void TControl::ScaleBy(int numerator, int denominator) {
  // Computed from the design bounds each time, so scaling again never adds up rounding errors.
  bounds_ = core::ScaleBounds(design_, numerator, denominator);
}

TNotifyEvent TControl::Handler(const core::LayoutProperty& p) const { return owner_.Handler(p); }

void TControl::Raise(const TNotifyEvent& event) { owner_.Application().Call(event, this); }

LRESULT TControl::Notify(UINT, WPARAM, LPARAM) { return 0; }

void TControl::CreateChild(const wchar_t* className, DWORD style, DWORD exStyle, const std::wstring& text,
                           int height) {
  // Bounds and id must be set before this. The id travels in the menu argument, as for any child
  // window, and comes back in WM_COMMAND.
  HWND hwnd = CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, bounds_.left,
                              bounds_.top, bounds_.width, height < 0 ? bounds_.height : height,
                              owner_.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                              owner_.Application().Instance(), nullptr);
  if (!hwnd) throw core::LayoutError("cannot create " + core::AsciiText(name_));
  handle_.reset(hwnd);
  // Stored before the procedure is swapped, because StaticControlProc finds the object only
  // through it.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Subclassed by hand: SetWindowSubclass is made for this, but it lives in comctl32, which Windows
  // does not always take from System32, so the program may not import it directly.
  originalProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StaticControlProc)));
  // Without this the control would draw in the system font.
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(owner_.Font()), FALSE);
}

LRESULT TControl::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(originalProc_, Handle(), msg, wParam, lParam);
}

LRESULT TControl::ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefaultProc(msg, wParam, lParam); }

LRESULT CALLBACK TControl::StaticControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The system's control classes leave GWLP_USERDATA to the program that makes the window.
  auto* control = reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!control) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // Kept in a local and called with hwnd below, since Handle() is empty once the handle is
    // released.
    const WNDPROC original = control->originalProc_;
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    control->handle_.release();  // gone with the form's window: nothing left to destroy
    return CallWindowProcW(original, hwnd, msg, wParam, lParam);
  }
  try {
    return control->ControlProc(msg, wParam, lParam);
  } catch (...) {
    // An exception must not unwind through the system code that called this procedure.
    control->owner_.Application().HandleException();
    return 0;
  }
}

}  // namespace ui
