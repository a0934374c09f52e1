#pragma once
// Letter case, one function per purpose, each named by what it matches:
// - Lower-casing and comparing names without the system's locale, so the lists look and sort the
//   same on every machine and in the native tests (LowerLetter, LowerCased, EqualIgnoringCase). It
//   covers ASCII, Latin-1 and Latin Extended-A: every letter of code page 1250 (Czech, Slovak,
//   Polish, Hungarian, ...) and of Western code page 1252. Other characters are left as they are.
// - Comparing ASCII names (the unpacker's working folder, Windows' device names), byte by byte.
// - Predicting, off Windows, which names a Windows volume holds as one (WindowsNameKey).
// (On Windows, the program asks the system itself: win::SamePath for names on a volume, and
// CharUpperW for an accelerator's letter, ui/keyboard.cpp.)
#include <string>
#include <string_view>

namespace core {

// The lower-case form of one character (A -> a, Č -> č, Ÿ -> ÿ, İ -> i).
wchar_t LowerLetter(wchar_t c);

// The whole text in lower case.
std::wstring LowerCased(std::wstring text);

// Equal when compared character by character in lower case.
bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b);

// Equal when compared byte by byte with A-Z as a-z; other bytes, UTF-8 ones included, must match.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// A name's key by which Windows compares names, letter case ignored: names with equal keys are
// one file there. Each character of the Basic Multilingual Plane by its upper-case form in the C
// library's table, for which the caller sets a UTF-8 LC_CTYPE (C.UTF-8); characters beyond it as
// they are, since Windows' case table holds one entry per UTF-16 unit. For the kit builder's
// check, which runs natively.
std::wstring WindowsNameKey(std::wstring name);

}  // namespace core
