#pragma once
// The program's message boxes, shown where the user is looking.
#include <windows.h>

namespace ui {

// A modal message box owned by the window (which it disables while shown), centred on the screen
// that shows the window rather than on the window itself. Returns MessageBoxW's result.
int MessageBoxOnScreen(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

}  // namespace ui
