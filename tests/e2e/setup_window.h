#pragma once
// The setup window as a test finds it: the form and its five windowed controls.
#include "driver.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

struct SetupWindow {
  HWND form = nullptr;
  HWND list = nullptr;    // DirectoryListBox1
  HWND drives = nullptr;  // DriveComboBox1
  HWND edit = nullptr;    // Edit1, the target field
  HWND unpack = nullptr;  // SpeedButton1 "&Rozbal"
  HWND cancel = nullptr;  // SpeedButton2 "&Storno"
};

// The one child window of that class.
inline HWND OnlyChild(HWND parent, const wchar_t* className) {
  const std::vector<HWND> children = ChildWindows(parent, className);
  if (children.size() != 1) throw std::runtime_error("the window has no single child of a class it needs");
  return children.front();
}

inline HWND ButtonReading(HWND form, const std::wstring& caption) {
  for (HWND button : ChildWindows(form, L"Button"))
    if (TextOf(button) == caption) return button;
  throw std::runtime_error("the window has no button reading its caption");
}

// The process's setup window once it shows, brought to the foreground, once the folder list has
// the focus that the first activation gives it.
inline SetupWindow WaitForSetupWindow(const Process& setup) {
  SetupWindow w;
  w.form = WaitForWindow(setup.Id(), L"TForm1", L"Setup");
  w.list = OnlyChild(w.form, L"ListBox");
  w.drives = OnlyChild(w.form, L"ComboBox");
  w.edit = OnlyChild(w.form, L"Edit");
  w.unpack = ButtonReading(w.form, L"&Rozbal");
  w.cancel = ButtonReading(w.form, L"&Storno");
  Activate(w.form);
  if (!WaitUntil([&] { return FocusOf(w.form) == w.list; }))
    throw std::runtime_error("the folder list did not get the focus");
  return w;
}

}  // namespace e2e
