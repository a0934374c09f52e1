#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table for the decoder's edge cases: whether the bytes are UTF-8, and what a text to show
// becomes with each malformed sequence (the longest start of a well-formed one, else one byte)
// replaced by U+FFFD.
TEST(Utf8, WellFormedOrNotAndWhatEachMalformedSequenceBecomes) {
  const struct {
    std::string bytes;
    bool wellFormed;
    std::u32string shown;
  } cases[] = {
      {"", true, U""},
      {"plain", true, U"plain"},
      {"\xC4\x8D" "a", true, U"\u010Da"},                 // č
      {"\xE2\x80\x9E", true, U"\u201E"},                   // „
      {"\xEF\xBF\xBD", true, U"\uFFFD"},                   // U+FFFD itself
      {"\xF0\x9F\x98\x80", true, U"\U0001F600"},           // beyond the BMP: a pair in UTF-16
      {"\xF4\x8F\xBF\xBF", true, U"\U0010FFFF"},           // the last code point
      {"\xC4", false, U"\uFFFD"},                          // cut short
      {"\xE2\x80", false, U"\uFFFD"},
      {"\xE2\x82" "A", false, U"\uFFFDA"},                 // cut short before a letter
      {"\xF0\x9F\x98", false, U"\uFFFD"},
      {"a\xC4" "b", false, U"a\uFFFDb"},
      {"\xC0\xAF", false, U"\uFFFD\uFFFD"},                // overlong "/"
      {"\xC1\xBF", false, U"\uFFFD\uFFFD"},
      {"\xE0\x80\xAF", false, U"\uFFFD\uFFFD\uFFFD"},      // overlong, three bytes
      {"\xF0\x8F\xBF\xBF", false, U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\x80", false, U"\uFFFD\uFFFD\uFFFD"},      // a surrogate
      {"\xED\x9F\xBF", true, U"\uD7FF"},                   // the code point before them
      {"\xF4\x90\x80\x80", false, U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF5\x80", false, U"\uFFFD\uFFFD"},
      {"\x80", false, U"\uFFFD"},                          // a continuation byte alone
      {"\xFE\xFF", false, U"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(core::IsUtf8(c.bytes), c.wellFormed);
    std::wstring shown;
    for (char32_t code : c.shown) shown += static_cast<wchar_t>(code);  // wchar_t is 32 bits here
    bool wellFormed = !c.wellFormed;
    EXPECT_EQ(core::WideFromUtf8(c.bytes, &wellFormed), shown);
    EXPECT_EQ(wellFormed, c.wellFormed);
  }
}

TEST(Utf8, LengthInUtf16Units) {
  EXPECT_EQ(core::Utf16Length(""), 0u);
  EXPECT_EQ(core::Utf16Length("a\xC4\x8D\xE2\x80\x9E"), 3u);      // one unit each up to U+FFFF
  EXPECT_EQ(core::Utf16Length("\xF0\x9F\x98\x80" "a"), 3u);       // a pair beyond it
}

}  // namespace
