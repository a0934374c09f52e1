/*
 * Turns a stored archive name into a list of parts or a reason to refuse it, without touching the
 * disk. The name as a whole is tested first, for its encoding, a leading separator and a colon;
 * then it is cut at separators and the parts are tested one by one. The first problem found ends
 * the work.
 */
#include "entry_name.h"

#include <cctype>
#include <cstring>

namespace unpacker {

namespace {

// Names that open a device instead of a file, with or without an extension ("nul.txt").
bool IsDeviceName(const std::string& part) {
  // Cut at the first dot, not the last: "nul.tar.gz" gives "nul", as does "nul .txt" once the
  // blank is gone.
  std::string base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$") {
    return true;
  }
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

// Why Windows cannot hold the part as written, or nothing.
std::string PartProblem(const std::string& part) {
  // The part must not be empty, since back() below needs a last character; CheckEntryName skips
  // empty ones.
  for (unsigned char c : part) {
    if (c < 32 || std::strchr("<>\"|?*", c)) return "jméno obsahuje znak, který Windows nepřipouští";
  }
  // Windows drops trailing dots and blanks, so "a." would land on "a" and ".. " on "..".
  if (part.back() == '.' || part.back() == ' ') return "jméno končí tečkou nebo mezerou";
  if (IsDeviceName(part)) return "jméno patří zařízení Windows";
  return {};
}

}  // namespace

bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = text[i];
    size_t extra;
    unsigned long code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, code = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;  // the sequence is cut short
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char next = text[i + k];
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The least code that needs this many bytes: E0 80 AF passes the checks above but decodes to
    // 0x2F, a "/", which is below 0x800 and so refused.
    const unsigned long least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

EntryPath CheckEntryName(const std::string& name) {
  EntryPath result;
  if (!IsUtf8(name)) {
    result.refusal = "jméno není v kódování UTF-8";
    return result;
  }
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
    result.refusal = "absolutní cesta vede mimo cílovou složku";
    return result;
  }
  if (name.find(':') != std::string::npos) {
    result.refusal = "cesta s jednotkou nebo proudem vede mimo cílovou složku";
    return result;
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    // Refused even where it would stay inside, as in "a/../b"; nothing is resolved here.
    if (part == "..") {
      result.refusal = "část „..“ vede mimo cílovou složku";
      break;
    }
    result.refusal = PartProblem(part);
    if (!result.refusal.empty()) break;
    result.parts.push_back(part);
  }
  // Parts accepted before the problem go too, so a refused name never yields a partial path.
  if (!result.refusal.empty()) result.parts.clear();
  return result;
}

}  // namespace unpacker
