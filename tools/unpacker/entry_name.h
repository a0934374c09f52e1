#pragma once
// Deciding where an archive entry may land. Names are checked by Windows' rules on every platform:
// both "/" and "\" separate parts, and a name Windows would read differently is refused.
#include <string>
#include <vector>

namespace unpacker {

struct EntryPath {
  std::vector<std::string> parts;  // UTF-8 folder and file names below the target, in order
  std::string refusal;             // why the entry may not be written; empty when it may
};

// Splits a stored name into parts below the target. "." and empty parts are dropped ("./a//b" is
// "a", "b"); the result has no parts for the target itself. Refused: absolute names, names with a
// drive or a stream (any ":"), ".." parts, and parts that Windows cannot hold as written.
EntryPath CheckEntryName(const std::string& name);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text);

}  // namespace unpacker
