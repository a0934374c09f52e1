#pragma once
// Texts the program derives rather than stores.
#include <string>

namespace core {

// The application title from the executable's path: the file name without its folder and without
// everything from its first ".", every letter after the first in lower case, the first unchanged.
std::wstring AppTitleFromExePath(const std::wstring& exePath);

// An error box's text: the failure's message with a full stop appended unless it ends in one.
std::wstring WithFullStop(const std::wstring& message);

}  // namespace core
