#include "letter_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(LetterCase, LowerCasesTheLettersOfCentralAndWesternEurope) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"MELOVAR 1.3_x", L"melovar 1.3_x"},
      {L"\u00c1\u010c\u010e\u00c9\u011a\u00cd\u0147\u00d3\u0158\u0160\u0164\u00da\u016e\u00dd\u017d",   // ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ
       L"\u00e1\u010d\u010f\u00e9\u011b\u00ed\u0148\u00f3\u0159\u0161\u0165\u00fa\u016f\u00fd\u017e"},  // áčďéěíňóřšťúůýž
      {L"\u0104\u0106\u0118\u0141\u0143\u015a\u0179\u017b", L"\u0105\u0107\u0119\u0142\u0144\u015b\u017a\u017c"},  // ĄĆĘŁŃŚŹŻ
      {L"\u0139\u013d\u0154\u0150\u0170\u0102\u015e\u0162", L"\u013a\u013e\u0155\u0151\u0171\u0103\u015f\u0163"},  // ĹĽŔŐŰĂŞŢ
      {L"\u00c4\u00d6\u00dc\u00df\u00c6\u00d8\u00de\u0178\u0130", L"\u00e4\u00f6\u00fc\u00df\u00e6\u00f8\u00fe\u00ffi"},
      // Not letters, or letters beyond Latin Extended-A: unchanged.
      {L"\u00d7\u00f7\u00aa\u0131\u0138\u0149\u017f\u0416\u65e5", L"\u00d7\u00f7\u00aa\u0131\u0138\u0149\u017f\u0416\u65e5"},
  };
  for (const auto& [text, lower] : cases) EXPECT_EQ(core::LowerCased(text), lower) << text.size();
}

TEST(LetterCase, EveryLowerCaseLetterStaysAndEveryCapitalHasItsOwnSmallLetter) {
  std::vector<wchar_t> smallOfCapital;
  for (unsigned u = 0; u < 0x180; ++u) {
    const wchar_t c = static_cast<wchar_t>(u), lower = core::LowerLetter(c);
    EXPECT_EQ(core::LowerLetter(lower), lower) << std::hex << u;
    if (lower != c) smallOfCapital.push_back(lower);
  }
  // Two capitals sharing one small letter would make distinct names equal; only İ joins plain i.
  std::sort(smallOfCapital.begin(), smallOfCapital.end());
  const auto dup = std::adjacent_find(smallOfCapital.begin(), smallOfCapital.end());
  ASSERT_NE(dup, smallOfCapital.end());
  EXPECT_EQ(*dup, L'i');
  EXPECT_EQ(std::adjacent_find(dup + 2, smallOfCapital.end()), smallOfCapital.end());
  // 26 ASCII, 30 Latin-1 (all of À..Þ but ×), 63 Latin Extended-A.
  EXPECT_EQ(smallOfCapital.size(), 26u + 30u + 63u);
}

TEST(LetterCase, EqualIgnoringCase) {
  EXPECT_TRUE(core::EqualIgnoringCase(L"\u017dLU\u0164OU\u010cK\u00dd K\u016e\u0147",    // ŽLUŤOUČKÝ KŮŇ
                                      L"\u017elu\u0165ou\u010dk\u00fd k\u016f\u0148"));  // žluťoučký kůň
  EXPECT_TRUE(core::EqualIgnoringCase(L"", L""));
  EXPECT_FALSE(core::EqualIgnoringCase(L"abc", L"abd"));
  EXPECT_FALSE(core::EqualIgnoringCase(L"a", L"ab"));
  EXPECT_FALSE(core::EqualIgnoringCase(L"c", L"\u010d"));  // c and č are different letters
}

// ASCII names (the unpacker's working folder, device names) in any case; UTF-8 bytes only as
// themselves, so that no byte of a longer letter folds into another.
TEST(LetterCase, EqualIgnoringAsciiCase) {
  EXPECT_TRUE(core::EqualIgnoringAsciiCase("~ROZBALOVANI.TMP", "~rozbalovani.tmp"));
  EXPECT_TRUE(core::EqualIgnoringAsciiCase("", ""));
  EXPECT_FALSE(core::EqualIgnoringAsciiCase("con", "con "));
  EXPECT_FALSE(core::EqualIgnoringAsciiCase("@[`{", "`{@["));                   // not letters
  EXPECT_FALSE(core::EqualIgnoringAsciiCase("\xC4\x8C", "\xC4\x8D"));           // Č and č
  EXPECT_FALSE(core::EqualIgnoringAsciiCase("\xC8", "\xE8"));                   // bytes, not Latin-1
}

// Names Windows holds as one file, as the kit builder predicts them natively: every script's
// letters of the BMP in either case, none beyond it (Windows' case table is per UTF-16 unit).
TEST(LetterCase, WindowsNameKey) {
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const auto same = [](const std::wstring& a, const std::wstring& b) {
    return core::WindowsNameKey(a) == core::WindowsNameKey(b);
  };
  EXPECT_TRUE(same(L"README.txt", L"readme.TXT"));
  EXPECT_TRUE(same(L"\u010cT\u011aTE", L"\u010dt\u011bte"));          // ČTĚTE, čtěte
  EXPECT_TRUE(same(L"\u0416\u0443\u043a", L"\u0436\u0423\u041a"));  // Жук, жУК
  EXPECT_FALSE(same(L"c", L"\u010d"));
  EXPECT_FALSE(same(L"\U00010400", L"\U00010428"));                  // Deseret's capital and small long i
  std::setlocale(LC_CTYPE, previous.c_str());
}

}  // namespace
