#pragma once
// Extracting a whole archive into a target folder, through an interface the platform implements.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "byte_streams.h"
#include "compressed_stream.h"
#include "failure.h"

namespace unpacker {

// A file being written into the working folder. Destroyed before Complete, it is left there to go
// with the folder.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void Write(const unsigned char* data, size_t size) = 0;  // throws Failure(Write)
  virtual void Complete() = 0;  // the data is whole; throws Failure(Write)
};

// What the whole archive holds: the files that will be written and the room they take.
struct Survey {
  uint64_t files = 0;
  uint64_t bytes = 0;
  uint64_t room = 0;  // the sizes, each rounded up to whole clusters of the target
  int refused = 0;    // entries that will be written nowhere
};

class Reporter;

// What is in the target once the working folder has been moved into it.
struct Placed {
  uint64_t files = 0;
  uint64_t bytes = 0;
  int notWritten = 0;  // files and folders the target could not take
  std::vector<std::string> links;  // links in the target replaced by the archive's own, as shown
};

// The target folder; parts are UTF-8 names below it, as CheckEntryName gives them. Everything is
// written into a working folder of the run's own inside the target and moved into place only once
// the whole archive has checked out, so a damaged archive, a run stopped early or one killed
// outright leaves nothing under a product's name.
class Output {
 public:
  virtual ~Output() = default;
  virtual size_t RootUnits() const = 0;      // the target's length as entry paths start from it
  virtual uint64_t ClusterSize() const = 0;  // the unit of room on its volume
  virtual uint64_t FreeRoom() const = 0;     // free on its volume now
  // Makes the folder with missing parents in the working folder. Returns why the entry is refused
  // (it reaches what an earlier entry made under another name), or nothing. Throws Failure(Write).
  virtual std::string MakeFolder(const std::vector<std::string>& parts) = 0;
  // Creates the file with missing parents in the working folder; an exact repeat of a name replaces
  // the earlier file, a folder of that name goes. Null, with `refusal` set, when the entry is
  // refused as MakeFolder refuses. Throws Failure(Write).
  virtual std::unique_ptr<OutputFile> Create(const std::vector<std::string>& parts, uint64_t size,
                                             std::string& refusal) = 0;
  // The archive is sound and the files complete: moves what the working folder holds into the
  // target, telling `reporter` what it cannot take (one such name costs no other), and takes the
  // working folder away.
  virtual Placed Keep(Reporter& reporter) = 0;
  // After a failure or an interruption before Keep: the working folder goes, and the target folder
  // if the run made it; the target is as it was.
  virtual void Abandon() = 0;
};

// What the user is told as the run goes.
class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void Refused(const std::string& name, const std::string& reason) = 0;
  // The whole archive is sound and fits: it is moved into the target now.
  virtual void Writing(const Survey& survey) = 0;
  // Often: after each piece of data and each file. `current` is the file being written. Before
  // Writing, it may throw Failure to stop the run (an interruption).
  virtual void Progress(uint64_t bytes, uint64_t files, const std::vector<std::string>& current) = 0;
  virtual void NotWritten(const std::vector<std::string>& parts, const std::string& message) = 0;
};

struct Summary {
  uint64_t files = 0;  // in the target under their final names
  uint64_t bytes = 0;
  int refused = 0;     // entries written nowhere
  int notWritten = 0;  // files and folders the target could not take
  std::vector<std::string> links;  // links in the target replaced by the archive's own, as shown
};

// Extracts every entry: one reading checks the archive (zstd's or gzip's check covers the whole
// stream and comes at its very end) and writes into the working folder; refused entries are reported and
// skipped. A truncated or corrupt archive, one that does not fit, or an interruption throws Failure
// having taken the working folder away, so that nothing in the target has changed. Then Keep.
Summary Extract(TarBytes& tar, Output& output, Reporter& reporter);

// The same, decoding in the caller's thread.
inline Summary Extract(ByteSource& source, Output& output, Reporter& reporter) {
  CompressedStream tar(source);
  return Extract(tar, output, reporter);
}

}  // namespace unpacker
