#include "entry_name.h"

#include <cstdio>
#include <cstring>

#include <core/letter_case.h>
#include <core/utf8.h>

#include "messages.h"

namespace unpacker {

namespace {

// Why Windows cannot hold the part as written, or nothing.
std::string PartProblem(const std::string& part) {
  for (unsigned char c : part) {
    if (c < 32 || std::strchr("<>\"|?*", c)) return kRefusedCharacter;
  }
  // Windows drops trailing dots and blanks, so "a." would land on "a" and ".. " on "..".
  if (part.back() == '.' || part.back() == ' ') return kRefusedTrailingDotOrBlank;
  if (IsDeviceName(part)) return kRefusedDeviceName;
  if (core::Utf16Length(part) > kMaxPartUnits) return kRefusedPartTooLong;
  return {};
}

}  // namespace

bool NamesWorkingFolder(const std::string& firstPart, const std::string& shortName) {
  // Both names are ASCII: any case of them names the folder.
  return core::EqualIgnoringAsciiCase(firstPart, kWorkingFolderName) ||
         (!shortName.empty() && core::EqualIgnoringAsciiCase(firstPart, shortName));
}

bool IsDeviceName(const std::string& part) {
  std::string base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"}) {
    if (core::EqualIgnoringAsciiCase(base, device)) return true;
  }
  const std::string_view prefix = std::string_view(base).substr(0, 3);
  if (!core::EqualIgnoringAsciiCase(prefix, "COM") && !core::EqualIgnoringAsciiCase(prefix, "LPT")) return false;
  const std::string number = base.substr(3);
  // A digit, or one of the superscripts Windows also counts as one: ¹ ² ³.
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::string Escaped(const std::string& name) {
  std::string shown;
  for (size_t i = 0, length; i < name.size(); i += length) {
    char escape[12];
    const core::Utf8Sequence sequence = core::Utf8SequenceAt(name, i);
    const unsigned long code = sequence.code;
    length = sequence.length;
    if (!sequence.wellFormed) {
      // Byte by byte: each byte that is not UTF-8 shows as itself.
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(name[i]));
      shown += escape;
      length = 1;
    } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
               code == 0x200F || (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) {
      std::snprintf(escape, sizeof escape, "\\u%04lX", code);
      shown += escape;
    } else {
      shown.append(name, i, length);
    }
  }
  return shown;
}

EntryPath CheckEntryName(const std::string& name, size_t rootUnits) {
  EntryPath result;
  if (!core::IsUtf8(name)) {
    result.refusal = kRefusedNotUtf8;
    return result;
  }
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
    result.refusal = kRefusedAbsolute;
    return result;
  }
  if (name.find(':') != std::string::npos) {
    result.refusal = kRefusedColon;
    return result;
  }
  size_t units = rootUnits;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      result.refusal = kRefusedDotDot;
      break;
    }
    result.refusal = PartProblem(part);
    if (!result.refusal.empty()) break;
    units += 1 + core::Utf16Length(part);
    // The terminator needs one unit more.
    if (units >= kMaxPathUnits) {
      result.refusal = kRefusedPathTooLong;
      break;
    }
    result.parts.push_back(part);
  }
  if (!result.refusal.empty()) result.parts.clear();
  return result;
}

}  // namespace unpacker
