#include "letter_case.h"

namespace core {

wchar_t LowerLetter(wchar_t c) {
  const unsigned u = static_cast<unsigned>(c);
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<wchar_t>(u + 0x20) : c;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<wchar_t>(u + 0x20);  // À..Þ but ×
  if (u < 0x100 || u > 0x17F) return c;
  // Latin Extended-A pairs capital and small letters next to each other; only the parity of the
  // capital changes from block to block.
  if (u == 0x130) return L'i';                  // İ
  if (u == 0x178) return static_cast<wchar_t>(0xFF);  // Ÿ -> ÿ
  const bool evenCapital = u < 0x138 || (u >= 0x14A && u < 0x178);
  const bool oddCapital = (u >= 0x139 && u < 0x149) || (u >= 0x179 && u < 0x17F);
  if ((evenCapital && u % 2 == 0) || (oddCapital && u % 2 == 1)) return static_cast<wchar_t>(u + 1);
  return c;
}

std::wstring LowerCased(std::wstring text) {
  for (wchar_t& c : text) c = LowerLetter(c);
  return text;
}

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerLetter(a[i]) != LowerLetter(b[i])) return false;
  }
  return true;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace core
