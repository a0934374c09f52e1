// utf8.h's checks that only the unpacker's entry-name rules take, in a file of their own: the PE
// linker keeps every function of an object it links, so setup.exe, which links utf8.cpp's decoder,
// carries neither.
#include "utf8.h"

namespace core {

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Utf8Sequence s = Utf8SequenceAt(text, i);
    if (!s.wellFormed) return false;
    i += s.length;
  }
  return true;
}

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;  // a lead byte; four-byte ones need a pair
  }
  return units;
}

}  // namespace core
