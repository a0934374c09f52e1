/*
 * Converts UTF-8 to wide or UTF-16 text and back. Both decoding directions of use share one loop,
 * which asks Utf8SequenceAt for a code point and its length, appends the code in the output's own
 * unit size and steps on by that length. Malformed input never stops a conversion: it becomes
 * U+FFFD, and the caller may ask for a flag.
 */
#include "utf8.h"

namespace core {

namespace {

template <typename String>
void Append(String& out, char32_t code) {
  using Unit = typename String::value_type;
  // A 16-bit unit needs a surrogate pair here: U+1F600 leaves 0xF600, whose upper bits give D83D
  // and lower ten DE00.
  if (sizeof(Unit) == 2 && code >= 0x10000) {
    code -= 0x10000;
    out += static_cast<Unit>(0xD800 + (code >> 10));
    out += static_cast<Unit>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<Unit>(code);
  }
}

template <typename String>
String Decoded(std::string_view utf8, bool* wellFormed) {
  String out;
  // Enough for any input, since a sequence never yields more units than it has bytes.
  out.reserve(utf8.size());
  bool all = true;
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Sequence s = Utf8SequenceAt(utf8, i);
    all = all && s.wellFormed;
    Append(out, s.code);
    i += s.length;
  }
  if (wellFormed) *wellFormed = all;
  return out;
}

}  // namespace

// Each following byte adds six bits: E2 82 AC starts with 2, then gives 0x82, then U+20AC.
Utf8Sequence Utf8SequenceAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  // The lead byte gives the length and the range of the second byte; the narrowed ranges after
  // E0, ED, F0 and F4 are what rules out overlong forms, surrogates and codes above U+10FFFF.
  size_t extra;
  unsigned char low = 0x80, high = 0xBF;
  char32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 to FF cannot start a sequence, so one byte is consumed.
    return {kReplacementCharacter, 1, false};
  }
  for (size_t k = 1; k <= extra; ++k) {
    if (at + k >= text.size()) return {kReplacementCharacter, k, false};  // cut short
    const unsigned char next = byte(at + k);
    // The length k leaves out the offending byte, which is read again as a possible lead: E2 82 41
    // gives U+FFFD for two bytes, then "A".
    if (next < low || next > high) return {kReplacementCharacter, k, false};
    // The narrowed range holds for the second byte only.
    low = 0x80, high = 0xBF;
    code = (code << 6) | (next & 0x3F);
  }
  return {code, extra + 1, true};
}

std::wstring WideFromUtf8(std::string_view utf8, bool* wellFormed) { return Decoded<std::wstring>(utf8, wellFormed); }

std::u16string Utf16FromUtf8(std::string_view utf8) { return Decoded<std::u16string>(utf8, nullptr); }

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    // The bounds test must precede text[i + 1]. A full pair is consumed by the ++i below; after a
    // lone surrogate the next unit is still converted by itself.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kReplacementCharacter;
    }
    // The number of bytes follows from the code's size; a replaced surrogate takes the three-byte
    // branch as EF BF BD.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

}  // namespace core
