/*
 * Writes messages and one self-overwriting progress line to a console, or plain lines to a file or
 * pipe. The constructor measures the window once, and a width of 0 turns off both wrapping and
 * progress. Progress leaves its length in shownProgress_, which Write uses to wipe that line
 * before a message.
 */
#include "console.h"

#include <algorithm>

#include <win/system.h>

namespace unpacker::win32 {

Console::Console() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {
  DWORD mode;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleMode(out_, &mode) && GetConsoleScreenBufferInfo(out_, &info)) {
    // Both edges are inclusive: columns 0 to 79 give 79, one less than the window holds.
    width_ = static_cast<size_t>(std::max(info.srWindow.Right - info.srWindow.Left, 20));
  }
}

void Console::Progress(const std::string& utf8) {
  if (!width_) return;
  std::wstring line = win::Widen(utf8);
  // Blanks cover what a longer line left: 12 characters after 30 are padded to 30.
  line.resize(std::max(line.size(), shownProgress_), L' ');
  shownProgress_ = line.size();
  WriteRaw(out_, L"\r" + line);
}

std::wstring Console::Fitted(const std::string& line) const {
  if (!width_) return win::Widen(line) + L"\r\n";
  std::wstring text;
  for (const std::string& part : WrappedLines(line, width_)) text += win::Widen(part) + L"\r\n";
  return text;
}

void Console::Write(DWORD which, const std::wstring& text) {
  if (shownProgress_) {  // the line goes: messages start at the left edge
    WriteRaw(out_, L"\r" + std::wstring(shownProgress_, L' ') + L"\r");
    shownProgress_ = 0;
  }
  WriteRaw(GetStdHandle(which), text);
}

void Console::WriteRaw(HANDLE handle, const std::wstring& text) {
  DWORD mode, written;
  // Asked of each handle, since output and errors can be redirected separately.
  if (GetConsoleMode(handle, &mode)) {
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  } else {
    const std::string bytes = win::Utf8(text);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
}

}  // namespace unpacker::win32
