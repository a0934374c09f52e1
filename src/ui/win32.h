#pragma once
// The window layer's small Win32 helpers; the owners of handles and the scopes of a DC are win's.
#include <windows.h>

#include <string>

#include <win/handle.h>

namespace ui {

// An off-screen bitmap to paint into, copied to the target DC at the end of the scope.
class BufferedPaint {
 public:
  BufferedPaint(HDC target, int width, int height);
  ~BufferedPaint();
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;
  operator HDC() const { return memory_.get(); }

 private:
  HDC target_;
  win::MemoryDC memory_;
  win::GdiObject bitmap_;
  HGDIOBJ old_;
  int width_, height_;
};

// The face the system gives for a font: empty when that font could not be made.
std::wstring FaceOf(HDC dc, HGDIOBJ font);

// The height of "0" in the font, the measure a layout is scaled by.
int TextHeightOf(HDC dc, HGDIOBJ font);

// A DLL of the system taken from System32 alone, never from the program's folder or the working
// directory (a medium anyone may have written to); null when it cannot be loaded. For DLLs that are
// not imported directly: only those that Windows always takes from System32 are.
win::LibraryHandle LoadSystemLibrary(const wchar_t* name);

// A modal message box owned by the window (which it disables while shown), centred on the screen
// that shows the window rather than on the window itself. Returns MessageBoxW's result.
int MessageBoxOnScreen(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

}  // namespace ui
