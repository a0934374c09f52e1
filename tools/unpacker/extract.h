#pragma once
// Extracting a whole archive into a target folder, through an interface the platform implements.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive.h"

namespace unpacker {

// A file being written. Destroyed before Complete, it takes itself away; implementations arrange
// that a process ended outright leaves no incomplete file under a name of the product either.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void Write(const unsigned char* data, size_t size) = 0;  // throws Failure(Write)
  virtual void Complete() = 0;  // the data is whole: keeps the file; throws Failure(Write)
};

// What the whole archive holds: the files that will be written and the room they take.
struct Survey {
  uint64_t files = 0;
  uint64_t bytes = 0;
  uint64_t room = 0;  // the sizes, each rounded up to whole clusters of the target
  int refused = 0;    // entries that will be written nowhere
};

// The target folder; parts are UTF-8 names below it, as CheckEntryName gives them.
class Output {
 public:
  virtual ~Output() = default;
  virtual size_t RootUnits() const = 0;      // the target's length as entry paths start from it
  virtual uint64_t ClusterSize() const = 0;  // the unit of room on its volume
  virtual uint64_t FreeRoom() const = 0;     // free on its volume now
  virtual void MakeTarget() = 0;             // the target folder itself, with missing parents
  // Makes the folder with missing parents. Before Keep it may decline (false): the second reading
  // makes it then.
  virtual bool MakeFolder(const std::vector<std::string>& parts) = 0;
  // Creates the file with missing parents. With `replace` (only after Keep), a file there is
  // replaced, and a failure throws Failure(Write): that file is then skipped and the others are
  // still written. Without it, nothing already there is touched: returns null when the name is
  // taken, the file cannot be made, or no more incomplete files can be held.
  virtual std::unique_ptr<OutputFile> Create(const std::vector<std::string>& parts, uint64_t size, bool replace) = 0;
  // The archive is sound and the files made so far complete: they take their final places, and
  // what is made from now on is made there directly.
  virtual void Keep() = 0;
  // After a run ended while writing: takes away the folders it made that are still empty.
  virtual void Abandon() = 0;
};

// What the user is told as the run goes.
class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void Refused(const std::string& name, const std::string& reason) = 0;
  // The whole archive is sound and fits: what has been written stays, the rest follows.
  virtual void Writing(const Survey& survey) = 0;
  // Often: after each piece of data and each file. `current` is the file being written.
  virtual void Progress(uint64_t bytes, uint64_t files, const std::vector<std::string>& current) = 0;
  virtual void NotWritten(const std::vector<std::string>& parts, const std::string& message) = 0;
};

struct Summary {
  uint64_t files = 0;  // written under their final names
  uint64_t bytes = 0;
  int refused = 0;     // entries written nowhere
  int notWritten = 0;  // files that could not be created
};

// Extracts every entry. The gzip check covers the whole stream and comes at its very end, so no
// file that was there before is touched until the whole archive has checked out. The first reading
// writes new files as it checks and completes and keeps them only at the archive's end; a truncated
// or corrupt archive, or one that does not fit, throws Failure having taken them away again, so
// that nothing has changed.
// From the first entry that would replace a file (or that the target cannot take, or that would
// not fit), the first reading only checks, and a second one writes the rest once the archive is
// known to be sound. Refused entries are reported in the first reading and skipped. A failure or an
// interruption after the check leaves the files completed so far, no incomplete one, and no empty
// folder the run made.
Summary Extract(Archive& archive, Output& output, Reporter& reporter);

// The same, inflating in the caller's thread.
inline Summary Extract(ByteSource& source, Output& output, Reporter& reporter) {
  GzipArchive archive(source);
  return Extract(archive, output, reporter);
}

}  // namespace unpacker
