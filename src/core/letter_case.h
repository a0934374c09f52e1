#pragma once
// Lower-casing and comparing names without the system's locale, so the lists look and sort the same
// on every machine and in the native tests. It covers ASCII, Latin-1 and Latin Extended-A: every
// letter of code page 1250 (Czech, Slovak, Polish, Hungarian, ...) and of Western code page 1252.
// Other characters are left as they are.
#include <string>

namespace core {

// The lower-case form of one character (A -> a, Č -> č, Ÿ -> ÿ, İ -> i).
wchar_t LowerLetter(wchar_t c);

// The whole text in lower case.
std::wstring LowerCased(std::wstring text);

// Equal when compared character by character in lower case.
bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b);

}  // namespace core
