#pragma once
// Owners of Windows handles and COM interfaces, so that nothing is freed by hand. Each kind's traits
// say what "none" is and how it is closed; traits that are never used cost nothing, so a program
// that owns only kernel handles imports nothing from user32 or gdi32 for them. Beside them, the
// scopes of a DC that are undone by another call than a close: a window's DC, an object selected
// into a DC, a DC's saved state; and the scope of a held lock.
#include <windows.h>

#include <utility>

namespace win {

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
  ~UniqueHandle() { Close(); }
  T get() const { return h_; }
  // Gives up the handle without closing it (the system has closed it already).
  T release() { return std::exchange(h_, Traits::Invalid()); }
  explicit operator bool() const { return h_ != Traits::Invalid(); }
  void reset(T h = Traits::Invalid()) {
    if (h == h_) return;
    Close();
    h_ = h;
  }
  // Closes it now. Whether the system took the close: a file's last write errors show there,
  // GetLastError says which. Nothing to close is a close taken.
  bool Close() {
    const T h = std::exchange(h_, Traits::Invalid());
    return h == Traits::Invalid() || Traits::Close(h);
  }

 private:
  T h_ = Traits::Invalid();
};

// Kernel objects whose makers give null for none: CreateThread, CreateEventW, CreateJobObjectW,
// OpenProcess, OpenProcessToken, CreateProcessW's process and thread.
struct KernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static bool Close(HANDLE h) { return CloseHandle(h); }
};
// Those whose makers give INVALID_HANDLE_VALUE for none: CreateFileW (and CreateToolhelp32Snapshot,
// which neither program calls: the window driver, tools/driver, names its owner).
struct FileHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE h) { return CloseHandle(h); }
};
// FindFirstFileW's and FindFirstFileExW's.
struct FindHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE h) { return FindClose(h); }
};
struct RegistryKeyTraits {
  static HKEY Invalid() { return nullptr; }
  static bool Close(HKEY h) { return RegCloseKey(h) == ERROR_SUCCESS; }
};
struct LibraryTraits {
  static HMODULE Invalid() { return nullptr; }
  static bool Close(HMODULE h) { return FreeLibrary(h); }
};
struct GdiTraits {
  static HGDIOBJ Invalid() { return nullptr; }
  static bool Close(HGDIOBJ h) { return DeleteObject(h); }
};
// CreateCompatibleDC's.
struct MemoryDCTraits {
  static HDC Invalid() { return nullptr; }
  static bool Close(HDC h) { return DeleteDC(h); }
};
struct WindowTraits {
  static HWND Invalid() { return nullptr; }
  static bool Close(HWND h) { return DestroyWindow(h); }
};
struct IconTraits {
  static HICON Invalid() { return nullptr; }
  static bool Close(HICON h) { return DestroyIcon(h); }
};
struct HookTraits {
  static HHOOK Invalid() { return nullptr; }
  static bool Close(HHOOK h) { return UnhookWindowsHookEx(h); }
};
// A COM interface, given up by its Release.
template <typename Interface>
struct ComTraits {
  static Interface* Invalid() { return nullptr; }
  static bool Close(Interface* p) {
    p->Release();
    return true;
  }
};

using KernelHandle = UniqueHandle<HANDLE, KernelHandleTraits>;
using FileHandle = UniqueHandle<HANDLE, FileHandleTraits>;
using FindHandle = UniqueHandle<HANDLE, FindHandleTraits>;
using RegistryKey = UniqueHandle<HKEY, RegistryKeyTraits>;
using LibraryHandle = UniqueHandle<HMODULE, LibraryTraits>;
using GdiObject = UniqueHandle<HGDIOBJ, GdiTraits>;
using MemoryDC = UniqueHandle<HDC, MemoryDCTraits>;
using WindowHandle = UniqueHandle<HWND, WindowTraits>;
using IconHandle = UniqueHandle<HICON, IconTraits>;
using HookHandle = UniqueHandle<HHOOK, HookTraits>;
template <typename Interface>
using ComPointer = UniqueHandle<Interface*, ComTraits<Interface>>;

// A device context of a window (or of the screen for nullptr), released at scope end: its release
// needs the window, so it is not one of the owners above.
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

// Selects a GDI object into a DC for the scope; what it replaced comes back at the end, so the
// object can be deleted after.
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

// Holds a slim reader/writer lock alone for the scope.
class Locked {
 public:
  explicit Locked(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~Locked() { ReleaseSRWLockExclusive(&lock_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  SRWLOCK& lock_;
};

}  // namespace win
