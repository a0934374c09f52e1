#include "placement.h"

#include <set>
#include <utility>

#include <core/utf8.h>

#include "entry_name.h"
#include "messages.h"

namespace unpacker {

Placing PlacingOf(bool stagedFolder, Held held) {
  switch (held) {
    case Held::Nothing: return Placing::Move;
    case Held::File: return stagedFolder ? Placing::RemoveOld : Placing::Replace;
    case Held::EmptyFolder: return stagedFolder ? Placing::Merge : Placing::RemoveOld;
    case Held::Folder: return stagedFolder ? Placing::Merge : Placing::CannotTake;
    case Held::MarkedLink: return Placing::RemoveOld;
    case Held::Foreign: return Placing::CannotTake;
  }
  return Placing::CannotTake;
}

namespace {

const Name kWorkingName = core::Utf16FromUtf8(kWorkingFolderName);
// The lock, inside the working folder: no staged item has this name at the top, where an entry
// naming the working folder is refused.
const Name& kLockName = kWorkingName;

// An entry's name as stored: parts joined by "/".
std::string EntryName(const Ledger::Node& node) {
  Name path = Ledger::PathOf(node);
  for (char16_t& unit : path) unit = unit == u'\\' ? u'/' : unit;
  return core::Utf8FromUtf16(path);
}

Parts PartsOf(const Ledger::Node& node) {
  Parts parts;
  for (const Ledger::Node* at = &node; at && at->name; at = at->parent) {
    parts.insert(parts.begin(), core::Utf8FromUtf16(*at->name));
  }
  return parts;
}

size_t StagedChildren(const Ledger::Node& node) {
  size_t count = 0;
  for (const auto& [name, child] : node.children) count += child->staged;
  return count;
}

}  // namespace

struct Placement::Working {
  ItemPtr target;  // the target folder
  ItemPtr folder;  // the working folder in it
  ItemPtr lock;    // its lock, held without sharing
};

struct Placement::Step {
  std::string part;  // the entry's part, as given
  Ledger::Node* node;
  ItemPtr item;      // the staged folder
};

Placement::Placement(FileSystem& fs) : fs_(fs), patience_(fs), ledger_(fs.ClusterSize()) { RemoveStale(); }

Placement::~Placement() = default;

std::string Placement::Shown(const Ledger::Node& node) const { return fs_.Shown(Ledger::PathOf(node)); }

std::string Placement::ShownInWorkingFolder(const Ledger::Node& node) const {
  return fs_.Shown(kWorkingName + (node.name ? u"\\" + Ledger::PathOf(node) : Name()));
}

void Placement::ThrowInUse() const {
  throw Failure(Failure::Kind::Write, WorkingFolderInUseRefusal(fs_.Shown({})), kWorkingFolderInUseCode);
}

void Placement::ThrowWriteFailure(const char* what, const std::string& shown, const Status& status) const {
  throw Failure(Failure::Kind::Write, FileFailure(what, shown, fs_.Reason(status.system)), status.system);
}

void Placement::ThrowTampered(const std::string& shown) const {
  throw Failure(Failure::Kind::Tampered, WorkingFolderTampered(shown));
}

uint64_t Placement::FreeRoom() const {
  uint64_t free = 0;
  const Status asked = fs_.FreeRoom(free);
  if (!asked.done()) ThrowWriteFailure(kCannotMeasureRoom, fs_.Shown({}), asked);
  return free;
}

// Only a hidden folder of the working folder's name can be a run's; anything else of the name is
// the user's and stays (and then no working folder can be made there). A run that is still going
// holds the folder's lock; one that has ended, however, let it go with its process.
void Placement::RemoveStale() {
  Status status;
  const ItemPtr target = fs_.OpenTarget(false, status);
  if (!target) return;
  Found found;
  const ItemPtr folder = fs_.Open(*target, kWorkingName, found, status);
  const std::string shown = fs_.Shown(kWorkingName);
  if (!folder) {
    if (status.code == Status::Code::Missing) return;
    ThrowWriteFailure(kCannotUseTarget, shown, status);
  }
  if (found.kind != Found::Kind::Folder || !(found.attributes & kHidden)) return;
  ItemPtr lock = fs_.Lock(*folder, kLockName, true, status);
  if (!lock) {
    // A lock held in a folder another user could have made is no run's: it is not believed.
    bool guarded = false;
    if (status.code == Status::Code::Busy && fs_.Guarded(*folder, guarded).done() && guarded) ThrowInUse();
    throw Failure(Failure::Kind::Write, StaleWorkingFolderRefusal(shown));
  }
  Status removed = RemoveTree(*folder, kLockName);
  if (removed.done()) removed = fs_.Delete(*lock);
  lock.reset();
  if (removed.done()) removed = patience_.Try([&] { return fs_.Delete(*folder); });
  if (!removed.done()) throw Failure(Failure::Kind::Write, StaleWorkingFolderRefusal(shown));
}

void Placement::Make() {
  if (held_) return;
  auto working = std::make_unique<Working>();
  Status status;
  working->target = fs_.OpenTarget(true, status);
  Identity identity;
  working->folder = fs_.MakeFolder(*working->target, kWorkingName, true, identity, status);
  if (!working->folder) {
    // Another run made it since this one looked.
    Found found;
    Status looked;
    const ItemPtr other =
        status.code == Status::Code::Exists ? fs_.Open(*working->target, kWorkingName, found, looked) : nullptr;
    if (other && found.kind == Found::Kind::Folder && (found.attributes & kHidden)) ThrowInUse();
    ThrowWriteFailure(kCannotMakeFolder, fs_.Shown(kWorkingName), status);
  }
  working->lock = fs_.Lock(*working->folder, kLockName, true, status);
  // Taken already: another run found the new folder without its lock and took it as a killed
  // run's; that run removes it.
  if (!working->lock && status.code == Status::Code::Busy) ThrowInUse();
  if (!working->lock) ThrowWriteFailure(kCannotMakeFolder, fs_.Shown(kWorkingName), status);
  shortName_ = fs_.ShortName(*working->folder);
  shortNameUtf8_ = core::Utf8FromUtf16(shortName_);
  held_ = std::move(working);
}

ItemPtr Placement::OpenStaged(Item& folder, const Ledger::Node& node) {
  Found found;
  ItemPtr item;
  const Status status = patience_.Try([&] {
    Status opened;
    item = fs_.Open(folder, *node.name, found, opened);
    return opened;
  });
  if (!item && status.code != Status::Code::Missing) {
    ThrowWriteFailure(node.folder ? kCannotMakeFolder : kCannotMakeFile, ShownInWorkingFolder(node), status);
  }
  const bool same = item && found.identity == node.identity &&
                    found.kind == (node.folder ? Found::Kind::Folder : Found::Kind::File);
  if (!same) ThrowTampered(ShownInWorkingFolder(node));
  return item;
}

std::string Placement::Collision(Item& folder, Ledger::Node& parent, const Name& name, const Status& made) {
  Found found;
  Status status;
  const ItemPtr other = fs_.Open(folder, name, found, status);
  Ledger::Node probe;
  probe.parent = &parent;
  probe.name = &name;
  if (!other) ThrowWriteFailure(kCannotMakeFile, ShownInWorkingFolder(probe), made);
  // An earlier entry's item, reached by another name: its case, or its short name.
  const Ledger::Node* earlier = Ledger::Child(parent, found.name);
  if (earlier && earlier->staged && earlier->identity == found.identity) return OtherNameRefusal(EntryName(*earlier));
  if (&parent == &ledger_.root() && found.name == kLockName) return WorkingFolderRefusal();
  ThrowTampered(ShownInWorkingFolder(probe));
}

void Placement::Unstage(Item& folder, Ledger::Node& node) {
  if (node.staged) {
    const ItemPtr item = OpenStaged(folder, node);
    Status removed = node.folder ? RemoveTree(*item, {}) : Status{};
    if (removed.done()) removed = patience_.Try([&] { return fs_.Delete(*item); });
    if (!removed.done()) ThrowWriteFailure(kCannotMakeFile, ShownInWorkingFolder(node), removed);
  }
  ledger_.Forget(node);
}

void Placement::Truncate(size_t depth) {
  if (chain_.size() > depth) chain_.resize(depth);
}

Names Placement::Converted(const Parts& parts, size_t count) {
  Names names;
  names.reserve(count);
  for (size_t i = 0; i < count; ++i) names.push_back(core::Utf16FromUtf8(parts[i]));
  return names;
}

uint64_t Placement::RoomWith(const Parts& parts, uint64_t size) {
  return ledger_.RoomWith(Converted(parts, parts.size()), size);
}

std::string Placement::Reach(const Parts& parts, size_t count) {
  size_t same = 0;
  while (same < chain_.size() && same < count && chain_[same].part == parts[same]) ++same;
  Truncate(same);
  for (size_t i = same; i < count; ++i) {
    Ledger::Node& parent = i ? *chain_[i - 1].node : ledger_.root();
    Item& parentItem = i ? *chain_[i - 1].item : *held_->folder;
    const Name name = core::Utf16FromUtf8(parts[i]);
    Ledger::Node* node = Ledger::Child(parent, name);
    if (node && !node->folder) {  // a file of an earlier entry: the later entry wins
      Unstage(parentItem, *node);
      node = nullptr;
    }
    ItemPtr item;
    if (node && node->staged) {
      item = OpenStaged(parentItem, *node);
    } else {
      Identity identity;
      const Status status = patience_.Try([&] {
        Status made;
        item = fs_.MakeFolder(parentItem, name, false, identity, made);
        return made;
      });
      if (!item && status.code == Status::Code::Exists) return Collision(parentItem, parent, name, status);
      if (!item) {
        Ledger::Node probe;
        probe.parent = &parent;
        probe.name = &name;
        ThrowWriteFailure(kCannotMakeFolder, ShownInWorkingFolder(probe), status);
      }
      if (!node) node = &ledger_.MakeChild(parent, name, true);
      node->staged = true;
      node->identity = identity;
    }
    chain_.push_back({parts[i], node, std::move(item)});
  }
  return {};
}

std::string Placement::Folder(const Parts& parts) {
  Make();  // its short name is known once it exists
  if (NamesWorkingFolder(parts[0], shortNameUtf8_)) return WorkingFolderRefusal();
  return Reach(parts, parts.size());
}

std::unique_ptr<OutputFile> Placement::File(const Parts& parts, uint64_t size, bool write, std::string& refusal) {
  refusal.clear();
  if (!write) {
    Truncate(0);
    ledger_.AddFile(Converted(parts, parts.size()), size, false);
    return nullptr;
  }
  Make();
  if (NamesWorkingFolder(parts[0], shortNameUtf8_)) {
    refusal = WorkingFolderRefusal();
    return nullptr;
  }
  refusal = Reach(parts, parts.size() - 1);
  if (!refusal.empty()) return nullptr;
  Ledger::Node& parent = parts.size() > 1 ? *chain_.back().node : ledger_.root();
  Item& folder = parts.size() > 1 ? *chain_.back().item : *held_->folder;
  const Name name = core::Utf16FromUtf8(parts.back());
  if (Ledger::Node* old = Ledger::Child(parent, name)) Unstage(folder, *old);
  Identity identity;
  std::unique_ptr<OutputFile> file;
  const Status status = patience_.Try([&] {
    Status made;
    file = fs_.MakeFile(folder, name, size, identity, made);
    return made;
  });
  if (!file && status.code == Status::Code::Exists) {
    refusal = Collision(folder, parent, name, status);
    return nullptr;
  }
  Ledger::Node& node = ledger_.MakeChild(parent, name, false);
  if (!file) {
    const std::string shown = ShownInWorkingFolder(node);
    ledger_.Forget(node);
    ThrowWriteFailure(kCannotMakeFile, shown, status);
  }
  ledger_.SetFile(node, size, true);
  node.staged = true;
  node.identity = identity;
  return file;
}

Status Placement::RemoveTree(Item& top, const Name& keep) {
  struct Frame {
    ItemPtr owned;  // none for the top, which the caller holds and removes
    Item* item;
    std::vector<Listed> names;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  stack.push_back({nullptr, &top, {}});
  Status result = fs_.List(top, stack.back().names);
  if (!result.done()) return result;
  const auto failed = [&result](const Status& status) {
    if (result.done() && !status.done()) result = status;
  };
  while (!stack.empty()) {
    if (stack.back().next == stack.back().names.size()) {
      if (stack.back().owned) failed(patience_.Try([&] { return fs_.Delete(*stack.back().owned); }));
      stack.pop_back();
      continue;
    }
    Frame& frame = stack.back();
    const Name name = frame.names[frame.next++].name;
    if (stack.size() == 1 && name == keep) continue;
    Found found;
    Status opened;
    ItemPtr item = fs_.Open(*frame.item, name, found, opened);
    if (!item) {
      if (opened.code != Status::Code::Missing) failed(opened);
      continue;
    }
    switch (found.kind) {
      case Found::Kind::Foreign: failed({Status::Code::Failed, 0}); break;  // deleting through it reaches elsewhere
      case Found::Kind::Folder: {
        Frame sub{std::move(item), nullptr, {}};
        sub.item = sub.owned.get();
        const Status listed = fs_.List(*sub.item, sub.names);
        failed(listed);
        if (listed.done()) stack.push_back(std::move(sub));
        break;
      }
      default: failed(patience_.Try([&] { return fs_.Delete(*item); })); break;
    }
  }
  return result;
}

void Placement::RemoveWorkingFolder(Placed* placed) {
  chain_.clear();
  if (!held_) return;
  Status removed = RemoveTree(*held_->folder, kLockName);
  // The lock goes with everything else; the folder then goes through the item this run holds, so
  // that nothing another run has made meanwhile is touched.
  if (removed.done()) removed = fs_.Delete(*held_->lock);
  held_->lock.reset();
  if (removed.done()) removed = patience_.Try([&] { return fs_.Delete(*held_->folder); });
  if (!removed.done() && placed) placed->workingFolderLeft = fs_.Shown(kWorkingName);
  held_.reset();
}

void Placement::Abandon() {
  RemoveWorkingFolder(nullptr);
  fs_.RemoveMadeTarget();
}

// Keep's three passes over the record: what the working folder holds is checked against it
// before anything moves, then moved, then found at its final name.
class Placement::Keeping {
 public:
  Keeping(Placement& placement, Reporter& reporter, Placed& placed)
      : p_(placement), fs_(placement.fs_), reporter_(reporter), placed_(placed) {}

  // Every name in the working folder is one the run made, as it made it, and every one it made is
  // there: anything else is tampering, and nothing is placed.
  void Check() {
    std::vector<Opened> pending;
    pending.emplace_back(&p_.ledger_.root(), nullptr, p_.held_->folder.get());
    while (!pending.empty()) {
      Opened frame = std::move(pending.back());
      pending.pop_back();
      std::vector<Listed> names;
      const Status listed = fs_.List(*frame.item, names);
      if (!listed.done()) p_.ThrowWriteFailure(kCannotReadFolder, p_.ShownInWorkingFolder(*frame.node), listed);
      size_t seen = 0;
      for (const Listed& entry : names) {
        if (!frame.node->name && entry.name == kLockName) continue;
        const Ledger::Node* child = Ledger::Child(const_cast<Ledger::Node&>(*frame.node), entry.name);
        if (!child || !child->staged || child->folder != entry.folder || child->identity != entry.identity) {
          Ledger::Node probe;
          probe.parent = const_cast<Ledger::Node*>(frame.node);
          probe.name = &entry.name;
          p_.ThrowTampered(p_.ShownInWorkingFolder(probe));
        }
        ++seen;
        if (child->folder) pending.emplace_back(child, p_.OpenStaged(*frame.item, *child));
      }
      if (seen != StagedChildren(*frame.node)) {
        for (const auto& [name, child] : frame.node->children) {
          bool listedHere = false;
          for (const Listed& entry : names) listedHere = listedHere || entry.name == name;
          if (child->staged && !listedHere) p_.ThrowTampered(p_.ShownInWorkingFolder(*child));
        }
      }
    }
  }

  // Each recorded item into the target, each through the item the run holds.
  void Move() {
    struct Frame {
      const Ledger::Node* node;
      ItemPtr ownedStaged, ownedTarget;
      Item* staged;
      Item* target;
      std::map<Name, std::unique_ptr<Ledger::Node>>::const_iterator next;
    };
    std::vector<Frame> stack;
    const Ledger::Node& root = p_.ledger_.root();
    stack.push_back({&root, nullptr, nullptr, p_.held_->folder.get(), p_.held_->target.get(), root.children.begin()});
    // A staged folder whose names go into a folder of the target, one by one.
    const auto into = [&stack](const Ledger::Node& folder, ItemPtr staged, ItemPtr target) {
      Item* const stagedItem = staged.get();
      Item* const targetItem = target.get();
      stack.push_back({&folder, std::move(staged), std::move(target), stagedItem, targetItem, folder.children.begin()});
    };
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next == frame.node->children.end()) {
        stack.pop_back();
        continue;
      }
      const Ledger::Node& child = *(frame.next++)->second;
      if (!child.staged) continue;
      Item& targetFolder = *frame.target;
      ItemPtr staged = p_.OpenStaged(*frame.staged, child);
      Found found;
      ItemPtr old;
      const Status looked = p_.patience_.Try([&] {
        Status opened;
        old = fs_.Open(targetFolder, *child.name, found, opened);
        return opened.code == Status::Code::Missing ? Status{} : opened;
      });
      if (!looked.done()) {
        NotPlaced(child, fs_.Reason(looked.system));
        continue;
      }
      Held held = HeldOf(found);
      // Clearing the attributes of a file with other names would change them for those too.
      if (held == Held::File && found.otherNames && found.attributes) held = Held::Foreign;
      if (held == Held::Folder && !child.folder) {
        std::vector<Listed> inside;
        const Status listed = fs_.List(*old, inside);
        if (!listed.done()) {
          NotPlaced(child, fs_.Reason(listed.system));
          continue;
        }
        if (inside.empty()) held = Held::EmptyFolder;
      }
      uint32_t attributes = 0;  // of the file replaced, put back when it stays
      switch (PlacingOf(child.folder, held)) {
        case Placing::Merge:
          into(child, std::move(staged), std::move(old));
          continue;
        case Placing::CannotTake:
          NotPlaced(child, held == Held::Folder ? kPlaceHoldsFolder : kPlaceHoldsLink);
          continue;
        case Placing::RemoveOld: {
          const Status removed = p_.patience_.Try([&] { return fs_.Delete(*old); });
          if (!removed.done()) {
            NotPlaced(child, fs_.Reason(removed.system));
            continue;
          }
          if (held == Held::MarkedLink) placed_.links.push_back(p_.Shown(child));
          break;
        }
        case Placing::Replace:
          attributes = found.attributes;
          if (attributes) {
            const Status cleared = fs_.SetAttributes(*old, 0);
            if (!cleared.done()) {
              NotPlaced(child, fs_.Reason(cleared.system));
              continue;
            }
          }
          break;
        case Placing::Move: break;
      }
      // A name still open, even by this run, is not replaced, and one deleted goes only once closed.
      old.reset();
      const auto rename = [&] { return fs_.Rename(*staged, targetFolder, *child.name, held == Held::File); };
      const Status moved = child.folder ? rename() : p_.patience_.Try(rename);
      if (moved.done()) {
        // Made in the working folder, it has the working folder's permissions.
        const Status adopted = fs_.Adopt(*staged);
        if (!adopted.done()) p_.ThrowWriteFailure(kCannotSetPermissions, p_.Shown(child), adopted);
        continue;
      }
      if (attributes) {
        // The file the run saw, and only that one, gets its attributes back.
        Found again;
        Status opened;
        const ItemPtr kept = fs_.Open(targetFolder, *child.name, again, opened);
        if (kept && again.identity == found.identity) fs_.SetAttributes(*kept, attributes);
      }
      // A folder cannot be renamed while any name below it is open elsewhere: it is made anew in
      // the target, and its contents follow name by name.
      Identity identity;
      Status made;
      ItemPtr anew = child.folder ? fs_.MakeFolder(targetFolder, *child.name, false, identity, made) : nullptr;
      if (anew) {
        into(child, std::move(staged), std::move(anew));
      } else {
        NotPlaced(child, fs_.Reason(moved.system));
      }
    }
  }

  // Done means in place: each recorded file is counted when its folder in the target lists it
  // under its name as the very item the run made; one that is not is named.
  void Count() {
    std::vector<Opened> pending;
    Status status;
    ItemPtr target = fs_.OpenTarget(false, status);
    if (!target) {
      MissingBelow(p_.ledger_.root(), fs_.Reason(status.system));
      return;
    }
    pending.emplace_back(&p_.ledger_.root(), std::move(target));
    while (!pending.empty()) {
      Opened frame = std::move(pending.back());
      pending.pop_back();
      std::vector<Listed> names;
      const Status listed = fs_.List(*frame.item, names);
      std::map<Name, const Listed*> byName;
      for (const Listed& entry : names) byName[entry.name] = &entry;
      for (const auto& [name, child] : frame.node->children) {
        if (!child->staged || reported_.count(child.get())) continue;
        const auto found = byName.find(name);
        const Listed* entry = found == byName.end() ? nullptr : found->second;
        if (!listed.done()) {
          MissingBelow(*child, fs_.Reason(listed.system));
        } else if (!child->folder) {
          if (entry && !entry->folder && entry->identity == child->identity) {
            ++placed_.files;
            placed_.bytes += child->size;
          } else {
            MissingBelow(*child, kMissingAfterPlacing);
          }
        } else {
          Found what;
          ItemPtr folder;
          if (entry && entry->folder) {
            p_.patience_.Try([&] {
              Status opened;
              folder = fs_.Open(*frame.item, name, what, opened);
              return opened;
            });
          }
          if (folder && what.kind == Found::Kind::Folder) {
            pending.emplace_back(child.get(), std::move(folder));
          } else {
            MissingBelow(*child, kMissingAfterPlacing);
          }
        }
      }
    }
  }

 private:
  // A folder of the record, open: an item the pass holds, or one the placement does.
  struct Opened {
    Opened(const Ledger::Node* node, ItemPtr owned, Item* item = nullptr)
        : node(node), owned(std::move(owned)), item(item ? item : this->owned.get()) {}
    const Ledger::Node* node;
    ItemPtr owned;
    Item* item;
  };

  static Held HeldOf(const Found& found) {
    switch (found.kind) {
      case Found::Kind::Nothing: return Held::Nothing;
      case Found::Kind::File: return Held::File;
      case Found::Kind::Folder: return Held::Folder;
      case Found::Kind::MarkedLink: return Held::MarkedLink;
      case Found::Kind::Foreign: break;
    }
    return Held::Foreign;
  }

  // The item, and what it holds, is not in the target: said once.
  void NotPlaced(const Ledger::Node& node, const std::string& why) {
    reported_.insert(&node);
    ++placed_.notWritten;
    reporter_.NotWritten(PartsOf(node), NotWrittenMessage(p_.Shown(node), why));
  }

  // A file not found in place, or a folder with what it holds.
  void MissingBelow(const Ledger::Node& node, const std::string& why) { NotPlaced(node, why); }

  Placement& p_;
  FileSystem& fs_;
  Reporter& reporter_;
  Placed& placed_;
  std::set<const Ledger::Node*> reported_;
};

Placed Placement::Keep(Reporter& reporter) {
  Placed placed;
  if (!held_) {
    // An archive of nothing but refusals, or of nothing at all: the target folder is still made.
    Status status;
    fs_.OpenTarget(true, status);
    return placed;
  }
  chain_.clear();
  Keeping keeping(*this, reporter, placed);
  keeping.Check();
  keeping.Move();
  RemoveWorkingFolder(&placed);
  keeping.Count();
  reporter.Progress(placed.bytes, placed.files, {});
  return placed;
}

}  // namespace unpacker
