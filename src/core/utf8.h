#pragma once
// Reading UTF-8, the one decoder of both programs and the kit builder's check. Well formed means
// as Unicode defines it: no overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut
// short. Callers choose what malformed bytes mean to them: a refusal (an archive's entry names, the
// window's layout) or a replacement character (texts to show).
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Utf8Sequence {
  char32_t code;      // the code point; kReplacementCharacter when not well formed
  size_t length;      // the bytes it takes, at least 1
  bool wellFormed;
};

// The sequence that starts at text[at] (at < text.size()). A malformed one is as long as the
// longest start of a well-formed sequence there, at least one byte: Unicode's recommended practice
// (its "maximal subparts"), so that one replacement character stands for each.
Utf8Sequence Utf8SequenceAt(std::string_view text, size_t at);

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view text);

// The length of well-formed UTF-8 text in UTF-16 units.
size_t Utf16Length(std::string_view utf8);

// The text as wide characters (UTF-16 where wchar_t has 16 bits, as on Windows; UTF-32 where it is
// wider), each malformed sequence replaced by U+FFFD. `wellFormed`, when given, tells whether the
// text had none: a caller that refuses malformed text checks it. (One function for both, so that
// the program carries one decoder.)
std::wstring WideFromUtf8(std::string_view utf8, bool* wellFormed = nullptr);

// UTF-16 on every platform, as Windows takes names: the unpacker's portable core keeps an entry's
// names so, converted once. Malformed bytes as U+FFFD; an unpaired surrogate back as U+FFFD.
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view text);

}  // namespace core
