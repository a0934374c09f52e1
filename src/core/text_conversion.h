#pragma once
// Numbers and names turned into the texts of failures. (UTF-8 is utf8.h's.)
#include <string>

namespace core {

// A whole number in decimal digits.
std::wstring DecimalText(long long value);

// Names and messages that are plain ASCII, as narrow text (anything else becomes "?").
std::string AsciiText(const std::wstring& text);

}  // namespace core
