#pragma once
// Staging and placing: every entry is written into the run's own hidden folder inside the target,
// "~rozbalovani.tmp", which only the run's user, SYSTEM and Administrators may use, and only once
// the whole archive has checked out is what the run recorded there moved into the target. Nothing
// in it is under a product's name, so a run killed before the move leaves the product as it was,
// and the next run takes the folder away first. Every step goes through items the run holds open;
// anything in the working folder the run did not write, or a recorded item missing or changed, stops
// the run. One algorithm over FileSystem, the same on Windows and in the unit tests.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file_system.h"
#include "ledger.h"
#include "reporter.h"

namespace unpacker {

using Parts = std::vector<std::string>;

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

// What is in the target once the working folder has been moved into it: counted from the record
// at the items' final names, never from what a step said it did.
struct Placed {
  uint64_t files = 0;
  uint64_t bytes = 0;
  int notWritten = 0;  // files and folders the target could not take, and files not found in place
  std::vector<std::string> links;  // links in the target replaced by the archive's own, as shown
  std::string workingFolderLeft;   // the working folder, as shown, when it could not be taken away
};

class Placement {
 public:
  // A working folder left by a run that has ended goes first, never following a link out of it.
  // Throws Failure(Write) when another run is using it, or when something in it cannot safely go.
  explicit Placement(FileSystem& fs);
  ~Placement();
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;

  // The target's volume, as the extraction measures the product against it.
  size_t RootUnits() const { return fs_.RootUnits(); }
  uint64_t ClusterSize() const { return fs_.ClusterSize(); }
  uint64_t FreeRoom() const;  // throws Failure(Write) when the system cannot tell

  // The room the product would take with a file of `size` bytes at `parts` (see Ledger).
  uint64_t RoomWith(const Parts& parts, uint64_t size);
  const Ledger& ledger() const { return ledger_; }

  // An entry, as CheckEntryName gives its parts. A folder is made in the working folder with its
  // missing parents; an exact repeat of a name is the same folder, a file of the name goes.
  // Returns why the entry is refused (it reaches what an earlier entry made under another name,
  // or names the working folder), or nothing. Throws Failure(Write).
  std::string Folder(const Parts& parts);
  // A file: made in the working folder when `write`, else only counted (it does not fit). An exact
  // repeat of a name replaces the earlier file, a folder of the name goes with what it held. Null,
  // with `refusal` set, when the entry is refused as Folder refuses. Throws Failure(Write).
  std::unique_ptr<OutputFile> File(const Parts& parts, uint64_t size, bool write, std::string& refusal);

  // The archive is sound and the files complete: checks that the working folder holds exactly
  // what the run recorded, moves it into the target, telling `reporter` what the target cannot
  // take (one such name costs no other), takes the working folder away, and counts what is at its
  // final name. Throws Failure(Write) when the working folder was tampered with (nothing is
  // placed then) or a step fails outright.
  Placed Keep(Reporter& reporter);
  // After a failure or an interruption before Keep: the working folder goes, and the target folder
  // if the run made it; the target is as it was.
  void Abandon();

 private:
  struct Working;  // the target, the working folder and its lock, while the run has them
  struct Step;  // a folder of the entry being staged, open
  class Keeping;

  void Make();
  void RemoveStale();
  // The working folder's folders for `parts`[0, count), made or opened along the last entry's;
  // why the entry is refused, or nothing.
  std::string Reach(const Parts& parts, size_t count);
  // The staged item of `node` in the open folder `folder`, opened and checked to be what the run
  // made; throws when it is not.
  ItemPtr OpenStaged(Item& folder, const Ledger::Node& node);
  // What an existing name in the working folder that the record does not have means: a refusal
  // (another name of an earlier entry's item) or tampering (thrown).
  std::string Collision(Item& folder, Ledger::Node& parent, const Name& name, const Status& made);
  // The staged item of `node` goes, with all below it, from the working folder and the record.
  void Unstage(Item& folder, Ledger::Node& node);
  Status RemoveTree(Item& folder, const Name& keep);
  void RemoveWorkingFolder(Placed* placed);
  void Truncate(size_t depth);
  Names Converted(const Parts& parts, size_t count);

  std::string Shown(const Ledger::Node& node) const;
  std::string ShownInWorkingFolder(const Ledger::Node& node) const;
  [[noreturn]] void ThrowInUse() const;
  [[noreturn]] void ThrowWriteFailure(const char* what, const std::string& shown, const Status& status) const;
  [[noreturn]] void ThrowTampered(const std::string& shown) const;

  FileSystem& fs_;
  Patience patience_;
  Ledger ledger_;
  std::unique_ptr<Working> held_;
  std::u16string shortName_;  // of the working folder, once made; empty when the volume gives none
  std::string shortNameUtf8_;
  std::vector<Step> chain_;   // the last entry's folders, open: most entries share them
};

}  // namespace unpacker
