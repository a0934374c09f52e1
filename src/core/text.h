#pragma once
// Small conversions for the texts of failures.
#include <string>

namespace core {

// A whole number in decimal digits.
std::wstring DecimalText(long long value);

// Names and messages that are plain ASCII, as narrow text (anything else becomes "?").
std::string AsciiText(const std::wstring& text);

}  // namespace core
