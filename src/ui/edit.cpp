#include "edit.h"

#include "accessibility.h"
#include "application.h"
#include "form.h"
#include "label.h"

#include <core/text_conversion.h>

#include <utility>

namespace ui {

void TEdit::SetProperty(const core::LayoutProperty& p) {
  if (p.name == L"Text") {
    text_ = p.value;
  } else if (p.name == L"LabelledBy") {
    labelledBy_ = p.value;
  } else {
    TControl::SetProperty(p);
  }
}

void TEdit::CreateHandle() { CreateChild(L"Edit", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, text_); }

void TEdit::Loaded() {
  if (labelledBy_.empty()) return;
  const auto* label = dynamic_cast<const TLabel*>(Owner().FindControl(labelledBy_));
  if (!label)
    throw core::LayoutError(core::AsciiText(Name()) + " is labelled by " + core::AsciiText(labelledBy_) +
                            ", which is no label");
  accessibleName_ = WithoutAccelerator(label->Caption());
}

LRESULT TEdit::ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Screen readers and UI automation ask the field for its accessible object before they read its
  // name: the name is given then, so that a start without them loads no accessibility service.
  if (msg == WM_GETOBJECT && !accessibleName_.empty()) {
    Owner().Application().InitializeCom();
    SetAccessibleName(Handle(), std::exchange(accessibleName_, std::wstring()));
  }
  return DefaultProc(msg, wParam, lParam);
}

std::wstring TEdit::Text() const {
  std::wstring text(GetWindowTextLengthW(Handle()) + 1, L'\0');
  text.resize(GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size())));
  return text;
}

// A path chosen or typed may name a folder in letters the window font lacks: the whole text is then
// shown in a face that has them.
LRESULT TEdit::Notify(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    win::WindowDC dc(Handle());
    const HFONT font = Owner().FontFor(dc, Text());
    if (reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)) != font)
      SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  return 0;
}

void TEdit::SetText(const std::wstring& text) { SetWindowTextW(Handle(), text.c_str()); }

void TEdit::SetFocus() { ::SetFocus(Handle()); }

void TEdit::EnteredByKeyboard() { SendMessageW(Handle(), EM_SETSEL, 0, -1); }

}  // namespace ui
