#pragma once
// What screen readers and UI automation read about a control beyond its window.
#include <windows.h>

#include <string>

namespace ui {

// Names a control that shows no caption of its own (an edit named by the label beside it).
// Best effort: without the system's accessibility service the control is simply unnamed.
void SetAccessibleName(HWND control, const std::wstring& name);

// The caption's text as read aloud: the "&" that marks an accelerator is not part of it.
std::wstring WithoutAccelerator(const std::wstring& caption);

}  // namespace ui
