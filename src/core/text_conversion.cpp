#include "text_conversion.h"

namespace core {

// std::to_wstring formats through the C runtime's printf, a large part of a small program.
std::wstring DecimalText(long long value) {
  const std::string digits = std::to_string(value);
  return std::wstring(digits.begin(), digits.end());
}

std::string AsciiText(const std::wstring& text) {
  std::string ascii;
  ascii.reserve(text.size());
  for (wchar_t c : text) ascii += (c > 0 && c < 128) ? static_cast<char>(c) : '?';
  return ascii;
}

}  // namespace core
