/*
 * Turns paths and system error codes into text for messages, and WriteFailure joins both in one
 * exception.
 */
#include "win_files.h"

#include <win/system.h>

#include "entry_name.h"
#include "messages.h"

namespace unpacker::win32 {

std::string Shown(const std::wstring& path) { return Escaped(win::Utf8(path)); }

std::string SystemMessage(DWORD code) {
  std::wstring message = win::SystemErrorText(code, win::Widen(kUnknownSystemError));
  if (!message.empty() && message.back() == L'.') message.pop_back();
  return win::Utf8(message);
}

Failure WriteFailure(const std::string& what, const std::wstring& path, DWORD code) {
  return Failure(Failure::Kind::Write, FileFailure(what, Shown(path), SystemMessage(code)), code);
}

std::wstring WithoutPrefix(const std::wstring& path) {
  // "\\?\UNC\server\share" becomes "\\server\share": eight characters go, two come back.
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  // "\\?\C:\a" has its colon at index 5 and becomes "C:\a".
  if (path.size() >= 6 && path[5] == L':') return path.substr(4);
  return path;
}

}  // namespace unpacker::win32
