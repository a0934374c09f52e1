#pragma once
// The room a product takes on the target's volume: what the target will hold at the end, as the
// archive's entries replace each other, each file rounded up to whole clusters. Portable.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace unpacker {

class RoomLedger {
 public:
  // An amount of 2^64 − 1 bytes or more: no volume holds it.
  static constexpr uint64_t kBeyondAnyVolume = UINT64_MAX;

  explicit RoomLedger(uint64_t cluster) : cluster_(cluster ? cluster : 1) {}

  // The room of a file of `size` bytes: whole clusters, kBeyondAnyVolume when that does not fit
  // in 64 bits.
  uint64_t RoomOf(uint64_t size) const;

  // The room the product would take with a file of `size` bytes at `parts`, which replaces what
  // the name held (a file, or a folder with everything below it) and a file at any of its
  // folders' names, as the working folder does. Changes nothing.
  uint64_t RoomWith(const std::vector<std::string>& parts, uint64_t size) const;

  // Enters that file; `written` says whether its data is in the working folder (it is not when it
  // did not fit as it came).
  void AddFile(const std::vector<std::string>& parts, uint64_t size, bool written);
  // Enters a folder: a file at its name or at any of its parents' names goes.
  void AddFolder(const std::vector<std::string>& parts);

  uint64_t files() const { return files_; }
  uint64_t bytes() const { return bytes_.Saturated(); }
  uint64_t room() const { return room_.Saturated(); }

  // The room a run that writes as it reads needs to end with every file in place: the room at the
  // end; once a file did not fit as it came, the most the product took at once (the working
  // folder no longer holds what the ledger does, so only a run with that much room ends whole).
  uint64_t Needed() const { return unwritten_ ? peak_ : room(); }

 private:
  // A sum of 64-bit amounts that cannot overflow: `wraps` counts the carries out of `low`.
  struct Sum {
    uint64_t low = 0, wraps = 0;
    void Add(uint64_t amount);
    void Subtract(uint64_t amount);  // only what was added
    uint64_t Saturated() const { return wraps ? kBeyondAnyVolume : low; }
  };
  struct File {
    uint64_t size, room;
  };
  using Files = std::map<std::string, File>;

  static std::string Key(const std::vector<std::string>& parts, size_t count);
  // Each file of the ledger that an entry at `parts` replaces, `folder` telling the entry's kind.
  template <class Visit>
  void ForEachReplaced(const std::vector<std::string>& parts, bool folder, Visit visit) const;
  void Remove(const std::vector<std::string>& parts, bool folder);

  uint64_t cluster_;
  Files byName_;  // by the entry's name, parts joined by "/"
  uint64_t files_ = 0;
  Sum bytes_, room_;
  uint64_t peak_ = 0;       // the most room taken at once, saturated
  bool unwritten_ = false;  // a file was entered that is not in the working folder
};

}  // namespace unpacker
