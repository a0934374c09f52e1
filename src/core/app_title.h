#pragma once
// The application title, which the program derives from its file name rather than stores.
#include <string>

namespace core {

// The application title from the executable's path: the file name without its folder and without
// everything from its first ".", every letter after the first in lower case, the first unchanged.
std::wstring AppTitleFromExePath(const std::wstring& exePath);

}  // namespace core
