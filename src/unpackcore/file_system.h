#pragma once
// What staging and placing a product needs of a file system, so that the one algorithm
// (placement.h) runs on Windows and, in the unit tests, in memory. Paths are UTF-8 parts below the
// target folder; the working folder is one of its names.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "extract.h"

namespace unpacker {

using Parts = std::vector<std::string>;

// How one step on the file system ended.
struct Status {
  enum class Code {
    Done,
    Exists,   // the name is taken
    Missing,  // nothing of the name, or of a folder above it
    Busy,     // another program holds the name for a moment (a scanner, an indexer): worth a retry
    Failed,
  };
  Code code = Code::Done;
  uint32_t system = 0;  // the system's error code, for the message
  bool done() const { return code == Code::Done; }
};

// The attributes a replaced file's owner may have set, which a failed replace puts back.
inline constexpr uint32_t kReadOnly = 0x1, kHidden = 0x2, kSystem = 0x4;

// What a name holds.
struct Found {
  enum class Kind {
    Nothing,
    File,
    Folder,
    MarkedLink,  // a symbolic link or junction the system marks: removing it leaves what it leads to
    Foreign,     // not where it is listed (a Unix link under Wine, a name swapped meanwhile): untouchable
  };
  Kind kind = Kind::Nothing;
  std::string name;         // the last part as the file system spells it: its own case, its long name
  uint64_t size = 0;        // of a file
  uint32_t attributes = 0;  // kReadOnly, kHidden, kSystem
  bool empty = false;       // a folder with nothing in it
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual Found Look(const Parts& path) = 0;
  // The names in a folder, each with whether it is a folder.
  virtual std::vector<std::pair<std::string, bool>> List(const Parts& folder) = 0;
  virtual Status MakeFolder(const Parts& path) = 0;
  // A file to write `size` bytes into; over an old file of the name only when `replace`. Null, with
  // `status` set, when it cannot be made.
  virtual std::unique_ptr<OutputFile> Create(const Parts& path, uint64_t size, bool replace, Status& status) = 0;
  // A file, an empty folder or a marked link, itself.
  virtual Status Remove(const Parts& path) = 0;
  // A folder with everything really in it, never following a link out of it.
  virtual Status RemoveTree(const Parts& path) = 0;
  // One rename; over an old file only when `replace`.
  virtual Status Move(const Parts& from, const Parts& to, bool replace) = 0;
  virtual Status SetAttributes(const Parts& path, uint32_t attributes) = 0;
  // A file or folder just moved in takes the permissions its new folder hands down, in place of
  // those it took in the working folder; what a folder holds follows.
  virtual void Adopt(const Parts& path) = 0;

  // The working folder: held by its run from the moment it is made to the end, so that another run
  // sees it in use (Probe says Busy) and leaves it. Hold also hides it.
  virtual Status Hold(const Parts& folder) = 0;
  virtual void Release() = 0;
  virtual Status Probe(const Parts& folder) = 0;
  // The folder's short (8.3) name, or empty.
  virtual std::string ShortName(const Parts& folder) = 0;

  // The target folder and its missing parents; throws Failure(Write). Then, after a failure, those
  // it made, as far as they are empty.
  virtual void MakeRoot() = 0;
  virtual void RemoveMadeRoot() = 0;

  virtual void Pause(unsigned milliseconds) = 0;
  // For messages: the system's reason for a code, and a path as the user knows it.
  virtual std::string Reason(uint32_t system) const = 0;
  virtual std::string Shown(const Parts& path) const = 0;
};

}  // namespace unpacker
