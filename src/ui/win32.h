#pragma once
// Small owners for Win32 handles and GDI objects, so nothing is freed by hand.
#include <windows.h>

#include <utility>

namespace ui {

template <typename T, typename Traits>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(T h) : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Traits::Invalid())) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    reset(std::exchange(o.h_, Traits::Invalid()));
    return *this;
  }
  ~UniqueHandle() { reset(); }
  T get() const { return h_; }
  // Gives up the handle without closing it (the system has closed it already).
  T release() { return std::exchange(h_, Traits::Invalid()); }
  explicit operator bool() const { return h_ != Traits::Invalid(); }
  void reset(T h = Traits::Invalid()) {
    if (h == h_) return;
    if (h_ != Traits::Invalid()) Traits::Close(h_);
    h_ = h;
  }

 private:
  T h_ = Traits::Invalid();
};

struct KernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct GdiTraits {
  static HGDIOBJ Invalid() { return nullptr; }
  static void Close(HGDIOBJ h) { DeleteObject(h); }
};
struct WindowTraits {
  static HWND Invalid() { return nullptr; }
  static void Close(HWND h) { DestroyWindow(h); }
};
struct IconTraits {
  static HICON Invalid() { return nullptr; }
  static void Close(HICON h) { DestroyIcon(h); }
};

struct LibraryTraits {
  static HMODULE Invalid() { return nullptr; }
  static void Close(HMODULE h) { FreeLibrary(h); }
};

struct HookTraits {
  static HHOOK Invalid() { return nullptr; }
  static void Close(HHOOK h) { UnhookWindowsHookEx(h); }
};

struct MemoryDCTraits {
  static HDC Invalid() { return nullptr; }
  static void Close(HDC h) { DeleteDC(h); }
};

using KernelHandle = UniqueHandle<HANDLE, KernelHandleTraits>;
using LibraryHandle = UniqueHandle<HMODULE, LibraryTraits>;
using GdiObject = UniqueHandle<HGDIOBJ, GdiTraits>;
using WindowHandle = UniqueHandle<HWND, WindowTraits>;
using IconHandle = UniqueHandle<HICON, IconTraits>;
using HookHandle = UniqueHandle<HHOOK, HookTraits>;
using MemoryDC = UniqueHandle<HDC, MemoryDCTraits>;  // from CreateCompatibleDC

// A device context of a window (or of the screen for nullptr), released at scope end.
class WindowDC {
 public:
  explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~WindowDC() { ReleaseDC(hwnd_, dc_); }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  operator HDC() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// Selects a GDI object into a DC for the scope.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ obj) : dc_(dc), old_(SelectObject(dc, obj)) {}
  ~Selected() { SelectObject(dc_, old_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Restores the DC's state, clipping included, at the end of the scope.
class SavedDC {
 public:
  explicit SavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  ~SavedDC() { RestoreDC(dc_, saved_); }
  SavedDC(const SavedDC&) = delete;
  SavedDC& operator=(const SavedDC&) = delete;

 private:
  HDC dc_;
  int saved_;
};

// An off-screen bitmap to paint into, copied to the target DC at the end of the scope.
class BufferedPaint {
 public:
  BufferedPaint(HDC target, int width, int height);
  ~BufferedPaint();
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;
  operator HDC() const { return memory_; }

 private:
  HDC target_;
  HDC memory_;
  GdiObject bitmap_;
  HGDIOBJ old_;
  int width_, height_;
};

// A DLL of the system taken from System32 alone, never from the program's folder or the working
// directory (a medium anyone may have written to); null when it cannot be loaded. For DLLs that are
// not imported directly: only those that Windows always takes from System32 are.
LibraryHandle LoadSystemLibrary(const wchar_t* name);

// A modal message box owned by the window (which it disables while shown), centred on the screen
// that shows the window rather than on the window itself. Returns MessageBoxW's result.
int MessageBoxOnScreen(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

}  // namespace ui
