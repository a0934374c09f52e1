#pragma once
// The run's record of the product: a tree of its names, each held once in UTF-16 as Windows takes
// it, with each file's size and room and, for what the run made in its working folder, the item's
// identity. Placement moves exactly what is recorded here; the room the product needs is what the
// target holds at the end, as the archive's entries replace each other. Memory grows with the
// names' total length, never with the square of a path's depth. Portable.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file_system.h"

namespace unpacker {

using Name = std::u16string;
using Names = std::vector<Name>;

class Ledger {
 public:
  // An amount of 2^64 − 1 bytes or more: no volume holds it.
  static constexpr uint64_t kBeyondAnyVolume = UINT64_MAX;

  struct Node {
    Node* parent = nullptr;
    const Name* name = nullptr;  // its key among its parent's children; none for the target
    bool folder = true;
    bool staged = false;  // made in the working folder by this run, as `identity`
    Identity identity;
    uint64_t size = 0, room = 0;  // of a file
    std::map<Name, std::unique_ptr<Node>> children;
  };

  explicit Ledger(uint64_t cluster) : cluster_(cluster ? cluster : 1) {}
  ~Ledger();
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  Node& root() { return root_; }

  // The room of a file of `size` bytes: whole clusters, kBeyondAnyVolume when that does not fit in
  // 64 bits.
  uint64_t RoomOf(uint64_t size) const;

  // The room the product would take with a file of `size` bytes at `parts`, which replaces what
  // the name holds (a file, or a folder with everything below it) and a file at any of its
  // folders' names, as the working folder does. Changes nothing.
  uint64_t RoomWith(const Names& parts, uint64_t size) const;

  // The same steps for an entry as a whole, for the entries that are only counted (the run fails
  // for want of room once one is): a file, its data in the working folder when `written`; a folder.
  Node& AddFile(const Names& parts, uint64_t size, bool written);
  Node& AddFolder(const Names& parts);

  // The steps one by one, as placement takes them with the file system's.
  static Node* Child(Node& folder, const Name& name);
  Node& MakeChild(Node& folder, const Name& name, bool isFolder);
  // Counts a file just made with MakeChild.
  void SetFile(Node& file, uint64_t size, bool written);
  // The node, with all below it, leaves the record and its sums.
  void Forget(Node& node);

  // The path of a node below the target, parts joined by "\".
  static Name PathOf(const Node& node);

  uint64_t files() const { return files_; }
  uint64_t bytes() const { return bytes_.Saturated(); }
  uint64_t room() const { return room_.Saturated(); }
  // The room a run that writes as it reads needs to end with every file in place: the room at the
  // end; once a file did not fit as it came, the most the product took at once (the working
  // folder no longer holds what the record does, so only a run with that much room ends whole).
  uint64_t Needed() const { return unwritten_ ? peak_ : room(); }

 private:
  // A sum of 64-bit amounts that cannot overflow: `wraps` counts the carries out of `low`.
  struct Sum {
    uint64_t low = 0, wraps = 0;
    void Add(uint64_t amount);
    void Subtract(uint64_t amount);  // only what was added
    uint64_t Saturated() const { return wraps ? kBeyondAnyVolume : low; }
  };
  // Destroys what the children hold level by level: a product may nest deeper than a thread's
  // stack would recurse through the nodes' destructors.
  static void Dismantle(std::map<Name, std::unique_ptr<Node>>& children);
  // Each file at and below the node.
  template <class Visit>
  static void ForEachFile(const Node& node, Visit visit);

  uint64_t cluster_;
  Node root_;
  uint64_t files_ = 0;
  Sum bytes_, room_;
  uint64_t peak_ = 0;       // the most room taken at once, saturated
  bool unwritten_ = false;  // a file was entered that is not in the working folder
};

}  // namespace unpacker
