#pragma once
// Deciding where an archive entry may land. Names are checked by Windows' rules on every platform:
// both "/" and "\" separate parts, and a name Windows would read differently is refused. The kit
// builder checks a product's names with these same rules (kit_check.cpp).
#include <cstddef>
#include <string>
#include <vector>

namespace unpacker {

// Windows' limits, in UTF-16 units: a whole "\\?\" path with its terminator, and one part of it.
inline constexpr size_t kMaxPathUnits = 32767;
inline constexpr size_t kMaxPartUnits = 255;
// The shortest root an entry can land below: "\\?\C:" (the "\" before the entry is counted with it).
inline constexpr size_t kShortestRootUnits = 6;

struct EntryPath {
  std::vector<std::string> parts;  // UTF-8 folder and file names below the target, in order
  std::string refusal;             // why the entry may not be written; empty when it may
};

// The run's own folder inside the target: the archive is written there and moved into place once
// it has checked out. An entry may not name it at the top of the target.
inline constexpr char kWorkingFolderName[] = "~rozbalovani.tmp";

// Whether an entry's first part names the working folder: its name in any case, or its short name
// ("_ROZ~5Z2.TMP" under Wine) when the volume gives it one.
bool NamesWorkingFolder(const std::string& firstPart, const std::string& shortName);

// Splits a stored name into parts below the target. "." and empty parts are dropped ("./a//b" is
// "a", "b"); the result has no parts for the target itself. Refused: absolute names, a ":" anywhere
// (Windows allows none in a name: it would name a drive or a stream), ".." parts, parts that Windows cannot hold as written, and names
// too long for Windows below a root of `rootUnits` UTF-16 units.
EntryPath CheckEntryName(const std::string& name, size_t rootUnits = kShortestRootUnits);

// Whether Windows opens a device for this name instead of a file, with or without an extension
// ("nul.txt", "COM¹"). UTF-8.
bool IsDeviceName(const std::string& part);

// A name as it may be shown on a console: control and bidirectional formatting characters as
// \u followed by four hex digits, bytes that are not UTF-8 as \x and two, so that a name can neither
// move the cursor nor reorder the text around it.
std::string Escaped(const std::string& name);

}  // namespace unpacker
