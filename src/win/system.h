#pragma once
// Small Windows helpers that the program, the unpacker and the tests share: texts in UTF-8 and
// UTF-16, the system's error texts, and paths the system hands out in buffers of unknown size.
#include <windows.h>

#include <string>
#include <string_view>

namespace win {

// UTF-8 (as from std::exception::what) to UTF-16, and back.
std::wstring Widen(std::string_view utf8);
std::string Utf8(std::wstring_view text);

// The system's text for an error code, without the trailing line break; for a code the system has
// no text for, unknown followed by the number.
std::wstring SystemErrorText(DWORD code, std::wstring_view unknown = L"Error ");

// The working directory, whatever its length; empty when the system cannot tell it.
std::wstring WorkingDirectory();

// The module's file name, whatever its length.
std::wstring ModuleFileName(HMODULE module);

}  // namespace win
