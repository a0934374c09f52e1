#include "name_order.h"

#include "letter_case.h"

namespace core {
namespace {

// Base letters of the small letters of Latin-1 from U+00DF (ß) on; a blank marks a non-letter
// (÷) or a letter with no base (þ), which sort by their own code.
constexpr char kLatin1Bases[] = "saaaaaaaceeeeiiiidnooooo ouuuuy y";
// Base letters of Latin Extended-A, U+0100 to U+017F.
constexpr char kExtendedABases[] =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkkllllllllllnnnnnnnnnoooooooo"
    "rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
static_assert(sizeof kLatin1Bases - 1 == 0x100 - 0xDF, "one base per character");
static_assert(sizeof kExtendedABases - 1 == 0x80, "one base per character");

// Letters take weights 0x100 and up, four apart, so that č can sit between c and d and "ch"
// between h and i. Other characters below U+0180 (blanks, digits, punctuation, symbols) keep their
// code and so come before letters; characters beyond Latin Extended-A come after all letters.
constexpr char32_t kFirstLetterWeight = 0x100;
constexpr char32_t kBeyondLetters = 0x200;

char32_t LetterWeight(char base) { return kFirstLetterWeight + 4 * static_cast<char32_t>(base - 'a'); }

char BaseLetter(unsigned lower) {
  if (lower >= 'a' && lower <= 'z') return static_cast<char>(lower);
  if (lower >= 0xDF && lower <= 0xFF) return kLatin1Bases[lower - 0xDF];
  if (lower >= 0x100 && lower <= 0x17F) return kExtendedABases[lower - 0x100];
  return ' ';
}

// The Czech letters that are letters of their own, right after their base letter.
bool IsCzechOwnLetter(unsigned lower) {
  return lower == 0x10D || lower == 0x159 || lower == 0x161 || lower == 0x17E;  // č ř š ž
}

}  // namespace

void AppendNameKey(const std::wstring& name, std::u32string& keys) {
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned lower = static_cast<unsigned>(LowerLetter(name[i]));
    const char base = BaseLetter(lower);
    if (base == 'c' && lower == 'c' && i + 1 < name.size() && LowerLetter(name[i + 1]) == L'h') {
      keys += LetterWeight('h') + 2;
      ++i;
    } else if (base != ' ') {
      keys += LetterWeight(base) + (IsCzechOwnLetter(lower) ? 2 : 0);
    } else if (lower < 0x180) {
      keys += static_cast<char32_t>(lower);
    } else {
      keys += kBeyondLetters + static_cast<char32_t>(lower);
    }
  }
}

int CompareEqualKeyNames(const std::wstring& a, const std::wstring& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned la = static_cast<unsigned>(LowerLetter(a[i])), lb = static_cast<unsigned>(LowerLetter(b[i]));
    if (la != lb) return la < lb ? -1 : 1;
  }
  for (size_t i = 0; i < n; ++i) {
    const unsigned ca = static_cast<unsigned>(a[i]), cb = static_cast<unsigned>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace core
