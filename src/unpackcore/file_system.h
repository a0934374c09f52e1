#pragma once
// What staging and placing a product needs of a file system, so that the one algorithm
// (placement.h) runs on Windows and, in the unit tests, in memory. Every step goes through an item
// the run holds open: a name is looked up in the folder it holds, never by a path that could lead
// elsewhere meanwhile, and the check and the step it guards are made on the same item. Names are
// UTF-16, as Windows takes them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace unpacker {

// A file being written into the working folder. Destroyed before Complete, it is left there to go
// with the folder.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void Write(const unsigned char* data, size_t size) = 0;  // throws Failure(Write)
  virtual void Complete() = 0;  // the data is whole; throws Failure(Write)
};

// How one step on the file system ended.
struct Status {
  enum class Code {
    Done,
    Exists,   // the name is taken
    Missing,  // nothing of the name
    Busy,     // another program holds the name for a moment (a scanner, an indexer): worth a retry
    Failed,
  };
  Code code = Code::Done;
  uint32_t system = 0;  // the system's error code, for the message
  bool done() const { return code == Code::Done; }
};

// The attributes a replaced file's owner may have set, which a failed replace puts back.
inline constexpr uint32_t kReadOnly = 0x1, kHidden = 0x2, kSystem = 0x4;

// What tells an item from any other on its volume, whatever its name: its file ID, or where a
// volume gives none (some redirectors report zero), its creation time. (Under Wine the creation
// time follows the last change of the item's status, so it is no part of an ID's identity.)
struct Identity {
  uint64_t id = 0;
  uint64_t created = 0;
  bool operator==(const Identity& other) const {
    return id || other.id ? id == other.id : created == other.created;
  }
  bool operator!=(const Identity& other) const { return !(*this == other); }
};

// An item the run holds open as itself: a link is opened as the link, never what it leads to.
class Item {
 public:
  virtual ~Item() = default;
};
using ItemPtr = std::unique_ptr<Item>;

// What an open item is.
struct Found {
  enum class Kind {
    Nothing,
    File,
    Folder,
    MarkedLink,  // a symbolic link or junction the system marks: removing it leaves what it leads to
    Foreign,     // not where it is listed (a Unix link under Wine, a name swapped meanwhile): untouchable
  };
  Kind kind = Kind::Nothing;
  std::u16string name;      // as the file system spells it: its own case, its long name
  uint64_t size = 0;        // of a file
  uint32_t attributes = 0;  // kReadOnly, kHidden, kSystem
  Identity identity;
  bool otherNames = false;  // a file with hard links elsewhere: its attributes are theirs too
};

// A name an open folder lists.
struct Listed {
  std::u16string name;
  bool folder = false;
  Identity identity;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The target folder, open; with its missing parents made first when `make`. Null with `status`
  // Missing when it does not exist and `make` is false. Throws Failure(Write) when it cannot be
  // made or opened.
  virtual ItemPtr OpenTarget(bool make, Status& status) = 0;
  // After a failure: the target folder and parents this run made, as far as they are empty.
  virtual void RemoveMadeTarget() = 0;

  // The name in the open folder, opened as itself with the right to rename and delete it. Null
  // with `status` set when there is nothing of the name or it cannot be opened.
  virtual ItemPtr Open(Item& folder, const std::u16string& name, Found& found, Status& status) = 0;
  // What the open folder lists. A listing that fails is a failure, never an empty folder.
  virtual Status List(Item& folder, std::vector<Listed>& names) = 0;
  // A new folder in the open folder, open. `guarded`: the run's working folder, which only the
  // run's own user, SYSTEM and Administrators may use, and hidden.
  virtual ItemPtr MakeFolder(Item& folder, const std::u16string& name, bool guarded, Identity& identity,
                             Status& status) = 0;
  // A new file to write `size` bytes into. Null with `status` set when it cannot be made.
  virtual std::unique_ptr<OutputFile> MakeFile(Item& folder, const std::u16string& name, uint64_t size,
                                               Identity& identity, Status& status) = 0;
  // The open file, empty folder or marked link, itself.
  virtual Status Delete(Item& item) = 0;
  // One rename of the open item into the open folder; over an old file only when `replace`.
  virtual Status Rename(Item& item, Item& folder, const std::u16string& name, bool replace) = 0;
  virtual Status SetAttributes(Item& item, uint32_t attributes) = 0;
  // The item just moved in takes the permissions its new folder hands down, in place of those of
  // the working folder; what a folder holds follows.
  virtual Status Adopt(Item& item) = 0;

  // The lock of a working folder: a file in it that its run holds open without sharing, so that
  // the system lets it go with the run, however the run ends. Opened, made first when `make`;
  // Busy when another run holds it.
  virtual ItemPtr Lock(Item& folder, const std::u16string& name, bool make, Status& status) = 0;
  // Whether the open folder is one a run could have made: no other user made it.
  virtual Status Guarded(Item& folder, bool& guarded) = 0;
  // The open folder's short (8.3) name, or empty.
  virtual std::u16string ShortName(Item& folder) = 0;

  // The target's volume: its length as entry paths start from it, its unit of room, its free room.
  virtual size_t RootUnits() const = 0;
  virtual uint64_t ClusterSize() const = 0;
  virtual Status FreeRoom(uint64_t& free) const = 0;

  virtual void Pause(unsigned milliseconds) = 0;
  // For messages: the system's reason for a code, and a path below the target as the user knows it.
  virtual std::string Reason(uint32_t system) const = 0;
  virtual std::string Shown(const std::u16string& path) const = 0;
};

}  // namespace unpacker
