#pragma once
// Where an entry's file may go, decided without asking the system: the unpacker's working folder,
// names Windows holds as one, and what an entry does to what the target already holds. The Windows
// side asks the file system what is there and follows these answers.
#include <string>

namespace unpacker {

// The run's own folder inside the target: the archive is written there and moved into place once
// it has checked out. Hidden; a killed run leaves it, and the next run takes it away first.
inline constexpr char kWorkingFolderName[] = "~rozbalovani.tmp";

// Whether an entry's first part names the working folder: its name in any case, or its short name
// ("_ROZ~5Z2.TMP" under Wine) when the volume gives it one.
bool NamesWorkingFolder(const std::string& firstPart, const std::string& shortName);

// An entry asks for `asked` where the working folder already holds `found` (its name on disk, of
// an earlier entry of this archive).
enum class Repeat {
  Same,       // the same name and kind: a file is replaced (the later wins), a folder is used
  OtherKind,  // the same name, a file where a folder was or back: the later wins, the earlier goes
  OtherName,  // the same file by another name (case, a short name): refused
};
Repeat RepeatOf(const std::string& asked, const std::string& found, bool askedFolder, bool foundFolder);

// What the target holds where a staged file or folder is to go.
enum class Held {
  Nothing,
  File,
  EmptyFolder,
  Folder,       // with something in it
  MarkedLink,   // a symbolic link or junction the system marks: removing it leaves what it leads to
  Foreign,      // leads out of the target unmarked (a Unix link under Wine): nothing may touch it
};

enum class Placing {
  Move,        // one rename: the name is free
  Replace,     // rename over the old file
  Merge,       // a folder into a folder: each name inside in turn
  RemoveOld,   // the old one goes (a file, an empty folder, a marked link), then one rename
  CannotTake,  // written nowhere; the rest of the product still is
};

// The archive is the product's truth: its kind replaces the old one where that loses nothing of
// the user's; a file never replaces a folder that holds something.
Placing PlacingOf(bool stagedFolder, Held held);

}  // namespace unpacker
