/*
 * Paints off screen, loads libraries and fetches texts from Win32, handling the buffers and
 * terminators those calls involve.
 */
#include "win32.h"

#include <core/text.h>

#include <vector>

namespace ui {

// The bitmap is made from the target because a new memory DC holds a monochrome one. old_ uses
// memory_ and bitmap_, so the order in which the members are declared matters.
BufferedPaint::BufferedPaint(HDC target, int width, int height)
    : target_(target),
      memory_(CreateCompatibleDC(target)),
      bitmap_(CreateCompatibleBitmap(target, width, height)),
      old_(SelectObject(memory_, bitmap_.get())),
      width_(width),
      height_(height) {}

// Copies while the bitmap is still selected; the target DC must outlive this object.
BufferedPaint::~BufferedPaint() {
  BitBlt(target_, 0, 0, width_, height_, memory_, 0, 0, SRCCOPY);
  SelectObject(memory_, old_);
  DeleteDC(memory_);
}

LibraryHandle LoadSystemLibrary(const wchar_t* name) {
  return LibraryHandle(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

std::wstring SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : L"";
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return text.empty() ? L"Error " + core::DecimalText(code) : text;
}

std::wstring Widen(const char* utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  // The length counts the terminator: 0 is a failure, 1 an empty text, and "abc" gives 4 for a
  // string of 3.
  if (length <= 1) return L"";
  std::wstring text(length - 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), length);
  return text;
}

std::wstring ModuleFileName(HMODULE module) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A length equal to the buffer's size means a cut path, so 260 grows to 520 and onwards; a
    // failure gives 0, hence an empty string.
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace ui
