/*
 * Keeps a tree of files and folders with running totals of the files' count, bytes and room in
 * whole clusters. When an entry takes the place of an earlier one, Forget first takes the old
 * files out of the totals, then SetFile adds the new one. RoomWith works out the same replacement
 * on a copy of the room total and leaves the tree alone.
 */
#include "ledger.h"

#include <algorithm>

namespace unpacker {

void Ledger::Sum::Add(uint64_t amount) {
  low += amount;
  // A sum smaller than what was added has wrapped; counting that lets Subtract undo it exactly.
  if (low < amount) ++wraps;
}

void Ledger::Sum::Subtract(uint64_t amount) {
  if (low < amount) --wraps;
  low -= amount;
}

Ledger::~Ledger() { Dismantle(root_.children); }

// Unlinks nodes into a list so that each is destroyed childless; nested destructors would recurse
// once per level.
void Ledger::Dismantle(std::map<Name, std::unique_ptr<Node>>& children) {
  std::vector<std::unique_ptr<Node>> pending;
  for (auto& [name, child] : children) pending.push_back(std::move(child));
  children.clear();
  while (!pending.empty()) {
    const std::unique_ptr<Node> node = std::move(pending.back());
    pending.pop_back();
    for (auto& [name, child] : node->children) pending.push_back(std::move(child));
    node->children.clear();
  }
}

// With clusters of 4096, 4097 bytes take 8192 and an empty file 0. The limit is compared before
// multiplying, so the product cannot overflow.
uint64_t Ledger::RoomOf(uint64_t size) const {
  const uint64_t clusters = size / cluster_ + (size % cluster_ != 0);
  return clusters > kBeyondAnyVolume / cluster_ ? kBeyondAnyVolume : clusters * cluster_;
}

template <class Visit>
void Ledger::ForEachFile(const Node& node, Visit visit) {
  // A stack, not recursion: a product may nest deeper than a thread's stack would recurse.
  std::vector<const Node*> pending{&node};
  while (!pending.empty()) {
    const Node* next = pending.back();
    pending.pop_back();
    if (!next->folder) visit(*next);
    for (const auto& [name, child] : next->children) pending.push_back(child.get());
  }
}

uint64_t Ledger::RoomWith(const Names& parts, uint64_t size) const {
  Sum room = room_;
  const Node* folder = &root_;
  for (size_t i = 0; i < parts.size() && folder; ++i) {
    const auto found = folder->children.find(parts[i]);
    if (found == folder->children.end()) break;
    const Node& node = *found->second;
    // The last part replaces whatever has its name, a folder with all the files below it.
    if (i + 1 == parts.size()) {
      ForEachFile(node, [&room](const Node& file) { room.Subtract(file.room); });
    } else if (!node.folder) {
      room.Subtract(node.room);  // a file where a folder of the entry goes
      break;
    }
    folder = &node;
  }
  room.Add(RoomOf(size));
  return room.Saturated();
}

Ledger::Node* Ledger::Child(Node& folder, const Name& name) {
  const auto found = folder.children.find(name);
  return found == folder.children.end() ? nullptr : found->second.get();
}

// The name must be free: emplace would keep an old node.
Ledger::Node& Ledger::MakeChild(Node& folder, const Name& name, bool isFolder) {
  auto node = std::make_unique<Node>();
  node->parent = &folder;
  node->folder = isFolder;
  const auto [placed, added] = folder.children.emplace(name, std::move(node));
  // Map keys stay where they are, so the pointer holds until the node is erased.
  placed->second->name = &placed->first;
  return *placed->second;
}

void Ledger::SetFile(Node& file, uint64_t size, bool written) {
  file.folder = false;
  file.size = size;
  file.room = RoomOf(size);
  ++files_;
  bytes_.Add(size);
  room_.Add(file.room);
  unwritten_ = unwritten_ || !written;
  // The peak stays when Forget lowers the total: 8192 replaced by 4096 leaves it at 8192.
  peak_ = std::max(peak_, room_.Saturated());
}

void Ledger::Forget(Node& node) {
  ForEachFile(node, [this](const Node& file) {
    --files_;
    bytes_.Subtract(file.size);
    room_.Subtract(file.room);
  });
  Dismantle(node.children);
  // This destroys the node, so callers must not use it afterwards. The root has no parent and is
  // only emptied.
  if (node.parent) node.parent->children.erase(*node.name);
}

Ledger::Node& Ledger::AddFolder(const Names& parts) {
  Node* folder = &root_;
  for (const Name& part : parts) {
    Node* child = Child(*folder, part);
    if (child && !child->folder) {
      Forget(*child);
      child = nullptr;
    }
    folder = child ? child : &MakeChild(*folder, part, true);
  }
  return *folder;
}

Ledger::Node& Ledger::AddFile(const Names& parts, uint64_t size, bool written) {
  // Needs at least one part, the file's own name.
  Node& folder = AddFolder(Names(parts.begin(), parts.end() - 1));
  if (Node* old = Child(folder, parts.back())) Forget(*old);
  Node& file = MakeChild(folder, parts.back(), false);
  SetFile(file, size, written);
  return file;
}

Name Ledger::PathOf(const Node& node) {
  std::vector<const Name*> names;
  // Collects names from the node upwards, so they are joined in reverse.
  for (const Node* at = &node; at && at->name; at = at->parent) names.push_back(at->name);
  Name path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) path += (path.empty() ? u"" : u"\\") + **name;
  return path;
}

}  // namespace unpacker
