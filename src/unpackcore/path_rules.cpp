/*
 * Answers three separate questions about names and kinds from the arguments passed in, keeping no
 * state, so the calls need no order.
 */
#include "path_rules.h"

#include <cctype>

namespace unpacker {

namespace {

// Windows compares names without case; these names are ASCII.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which bytes above 127 are where char is signed,
    // hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

bool NamesWorkingFolder(const std::string& firstPart, const std::string& shortName) {
  // Without the empty check, an empty first part would match a volume that gives no short name.
  return SameIgnoringCase(firstPart, kWorkingFolderName) || (!shortName.empty() && SameIgnoringCase(firstPart, shortName));
}

Repeat RepeatOf(const std::string& asked, const std::string& found, bool askedFolder, bool foundFolder) {
  // Compared exactly and before the kinds: "Data" asked where "data" is found gives OtherName,
  // even for a file against a folder.
  if (asked != found) return Repeat::OtherName;
  return askedFolder == foundFolder ? Repeat::Same : Repeat::OtherKind;
}

Placing PlacingOf(bool stagedFolder, Held held) {
  switch (held) {
    case Held::Nothing: return Placing::Move;
    case Held::File: return stagedFolder ? Placing::RemoveOld : Placing::Replace;
    case Held::EmptyFolder: return stagedFolder ? Placing::Merge : Placing::RemoveOld;
    case Held::Folder: return stagedFolder ? Placing::Merge : Placing::CannotTake;
    case Held::MarkedLink: return Placing::RemoveOld;
    case Held::Foreign: return Placing::CannotTake;
  }
  // Reached only by a value outside the enumerators.
  return Placing::CannotTake;
}

}  // namespace unpacker
