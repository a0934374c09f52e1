#pragma once
// Staging and placing: every entry is written into the run's own hidden folder inside the target,
// "~rozbalovani.tmp", and only once the whole archive has checked out is what it holds moved into
// the target. Nothing in it is under a product's name, so a run killed before the move leaves the
// product as it was, and the next run takes the folder away first. One algorithm over FileSystem,
// the same on Windows and in the unit tests.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "extract.h"
#include "file_system.h"

namespace unpacker {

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
  Folder,      // with something in it
  MarkedLink,  // a symbolic link or junction the system marks: removing it leaves what it leads to
  Foreign,     // leads out of the target unmarked (a Unix link under Wine): nothing may touch it
};

enum class Placing {
  Move,        // one rename: the name is free
  Replace,     // rename over the old file
  Merge,       // a folder into a folder: each name inside in turn
  RemoveOld,   // the old one goes (a file, an empty folder, a marked link), then one rename
  CannotTake,  // written nowhere; the rest of the product still is
};

// The archive is the product's truth: its kind replaces the old one where that loses nothing of
// the user's; a file never replaces a folder that holds something, and a link is never followed.
Placing PlacingOf(bool stagedFolder, Held held);

// Another program may hold a name for a moment: a virus scanner or an indexer reading a file just
// written, a window listing a folder. Such a step is tried again for a few seconds; the waiting is
// counted over all steps, so that a target that refuses for good is not waited on name after name.
class Patience {
 public:
  explicit Patience(FileSystem& fs) : fs_(fs) {}
  template <typename Step>
  Status Try(Step step) {
    unsigned pause = 5, waited = 0;
    for (;;) {
      const Status status = step();
      if (status.code != Status::Code::Busy || waited >= kStepMs || spentMs_ >= kRunMs) return status;
      fs_.Pause(pause);
      waited += pause;
      spentMs_ += pause;
      pause = pause * 2 < 250 ? pause * 2 : 250;
    }
  }
  static constexpr unsigned kStepMs = 3000, kRunMs = 20000;

 private:
  FileSystem& fs_;
  unsigned spentMs_ = 0;
};

// Output's staging and placing half: entry parts are UTF-8 names below the target, as
// CheckEntryName gives them.
class Placement {
 public:
  // A working folder left by a run that has ended goes first, never following a link out of it.
  // Throws Failure(Write) when another run is using it, or when something in it cannot safely go.
  explicit Placement(FileSystem& fs);

  // Output's four: see extract.h.
  std::string MakeFolder(const Parts& parts);
  std::unique_ptr<OutputFile> Create(const Parts& parts, uint64_t size, std::string& refusal);
  Placed Keep(Reporter& reporter);
  void Abandon();

 private:
  void Make();
  // Makes parts[0, count) in the working folder; why the entry is refused, or nothing.
  std::string Reach(const Parts& parts, size_t count);
  // Forgets what was staged at `key` and below it.
  void Forget(const std::string& key);
  // What the files staged at `key` (a file, or a folder with all below it) add to the counts.
  void Count(const std::string& key, bool folder, Placed& placed) const;
  void RemoveWorkingFolder();
  [[noreturn]] void ThrowInUse() const;
  [[noreturn]] void ThrowWriteFailure(const char* what, const Parts& path, const Status& status) const;

  FileSystem& fs_;
  Patience patience_;
  std::string shortName_;  // of the working folder, once made; empty when the volume gives none
  bool made_ = false;
  std::unordered_set<std::string> known_;  // folders made in the working folder: most files share one
  std::map<std::string, uint64_t> staged_;  // files written, by their path below it: their sizes
};

}  // namespace unpacker
