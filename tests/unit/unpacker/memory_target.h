#pragma once
// A file system in memory for the unpacker's placement, with the faults a real one shows on
// demand (a name another program holds, a rename that fails, a listing or a query that fails,
// another run's working folder, another writer in the working folder), and a target on it that
// records what the run did and told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <core/utf8.h>

#include "archive_builder.h"
#include "entry_name.h"
#include "extract.h"
#include "file_system.h"
#include "placement.h"

namespace unpacker::testing {

inline std::string Join(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// Names compared without case, as Windows does (ASCII is enough here).
inline std::string Folded(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

inline const std::string kWorking = kWorkingFolderName;

class MemoryFileSystem : public FileSystem {
 public:
  struct Node {
    std::string name;  // as the step that made it spelled it
    bool folder = false;
    std::string content;
    uint32_t attributes = 0;
    Found::Kind special = Found::Kind::Nothing;  // MarkedLink or Foreign: a link in the target
    bool guarded = false;                        // made as a working folder, by a run
    uint64_t parent = 0;
    std::map<std::string, uint64_t> children;  // by folded name
  };
  static constexpr uint64_t kTarget = 1;
  std::map<uint64_t, Node> nodes{{kTarget, TargetNode()}};  // by file ID

  // Faults, by path as "a/b" (any case).
  std::map<std::string, int> busy;  // the next so many steps on the name find it held
  std::set<std::string> failMoveOf, failCreateOf, failWriteOf, failListOf;
  std::set<std::string> vanishAfterMoveOf;  // moved, then taken away at once (a scanner's quarantine)
  bool failFreeRoom = false;
  std::string shortName;  // the working folder's short name
  uint64_t cluster = 4096, freeRoom = UINT64_MAX;

  // What happened.
  std::set<uint64_t> locked;         // lock files held open
  std::set<std::string> open;        // files being written
  std::vector<std::string> adopted;  // moved in, as Adopt was told
  std::vector<std::string> events;   // "create NAME", "complete NAME", "remove working folder"
  unsigned paused = 0;               // milliseconds waited in all

  // Made as the target holds it before the run, by path.
  uint64_t PutFile(const std::string& path, const std::string& content, uint32_t attributes = 0) {
    const uint64_t id = Put(path, false);
    nodes[id].content = content;
    nodes[id].attributes = attributes;
    return id;
  }
  uint64_t PutFolder(const std::string& path, Found::Kind special = Found::Kind::Nothing) {
    const uint64_t id = Put(path, true);
    nodes[id].special = special;
    return id;
  }
  // A working folder as a run makes it (guarded, hidden) or as anybody else may (neither).
  uint64_t PutWorkingFolder(bool guarded) {
    const uint64_t id = PutFolder(kWorking);
    nodes[id].guarded = guarded;
    nodes[id].attributes = guarded ? kHidden : 0;
    return id;
  }
  void Erase(const std::string& path) { Detach(Find(path)); }
  uint64_t Find(const std::string& path) const {
    uint64_t at = kTarget;
    for (size_t start = 0; at && start < path.size();) {
      const size_t end = std::min(path.find('/', start), path.size());
      const auto& children = nodes.at(at).children;
      const auto child = children.find(Folded(path.substr(start, end - start)));
      at = child == children.end() ? 0 : child->second;
      start = end + 1;
    }
    return at;
  }
  std::string PathOf(uint64_t id) const {
    std::string path;
    for (uint64_t at = id; at && at != kTarget; at = nodes.at(at).parent) {
      path = nodes.at(at).name + (path.empty() ? "" : "/") + path;
    }
    return path;
  }
  // Files and folders below `folder` ("" for the target), by path relative to it; the working folder
  // at the top is left out.
  std::map<std::string, std::string> Files(const std::string& folder = "") const { return Below(folder, false); }
  std::vector<std::string> Folders(const std::string& folder = "") const {
    std::vector<std::string> folders;
    for (const auto& [name, content] : Below(folder, true)) folders.push_back(name);
    return folders;
  }
  const Node* At(const std::string& path) const {
    const uint64_t id = Find(path);
    return id ? &nodes.at(id) : nullptr;
  }

  // ---- FileSystem
  ItemPtr OpenTarget(bool, Status& status) override {
    status = {};
    return std::make_unique<MemoryItem>(*this, kTarget);
  }
  void RemoveMadeTarget() override {}

  ItemPtr Open(Item& folder, const std::u16string& name, Found& found, Status& status) override {
    found = {};
    const uint64_t parent = IdOf(folder);
    const std::string path = Below(parent, name);
    if (!nodes.count(parent)) return Fail(status, Status::Code::Missing, 3);
    if ((status = Step(path)).code != Status::Code::Done) return nullptr;
    const auto& children = nodes.at(parent).children;
    const auto child = children.find(Folded(core::Utf8FromUtf16(name)));
    if (child == children.end()) return Fail(status, Status::Code::Missing, 2);
    const Node& node = nodes.at(child->second);
    found.name = core::Utf16FromUtf8(node.name);
    found.attributes = node.attributes;
    found.size = node.content.size();
    found.identity = {child->second, 0};
    found.kind = node.special != Found::Kind::Nothing ? node.special
                 : node.folder                          ? Found::Kind::Folder
                                                        : Found::Kind::File;
    return std::make_unique<MemoryItem>(*this, child->second);
  }

  Status List(Item& folder, std::vector<Listed>& names) override {
    names.clear();
    const uint64_t id = IdOf(folder);
    if (!nodes.count(id)) return {Status::Code::Missing, 3};
    if (failListOf.count(Folded(PathOf(id)))) return {Status::Code::Failed, 59};
    for (const auto& [key, child] : nodes.at(id).children) {
      names.push_back({core::Utf16FromUtf8(nodes.at(child).name), nodes.at(child).folder, {child, 0}});
    }
    return {};
  }

  ItemPtr MakeFolder(Item& folder, const std::u16string& name, bool guarded, Identity& identity,
                     Status& status) override {
    const uint64_t parent = IdOf(folder);
    if (!nodes.count(parent)) return Fail(status, Status::Code::Missing, 3);
    if (nodes.at(parent).children.count(Folded(core::Utf8FromUtf16(name)))) {
      return Fail(status, Status::Code::Exists, 183);
    }
    if ((status = Step(Below(parent, name))).code != Status::Code::Done) return nullptr;
    const uint64_t id = Attach(parent, core::Utf8FromUtf16(name), true);
    nodes[id].guarded = guarded;
    if (guarded) nodes[id].attributes = kHidden;
    identity = {id, 0};
    return std::make_unique<MemoryItem>(*this, id);
  }

  std::unique_ptr<OutputFile> MakeFile(Item& folder, const std::u16string& name, uint64_t, Identity& identity,
                                       Status& status) override {
    const uint64_t parent = IdOf(folder);
    const std::string path = Below(parent, name);
    status = {};
    if (!nodes.count(parent)) status = {Status::Code::Missing, 3};
    else if (nodes.at(parent).children.count(Folded(core::Utf8FromUtf16(name)))) status = {Status::Code::Exists, 80};
    else if (!(status = Step(path)).done()) {}
    else if (failCreateOf.count(Folded(Entry(path)))) status = {Status::Code::Failed, 5};
    if (!status.done()) return nullptr;
    const uint64_t id = Attach(parent, core::Utf8FromUtf16(name), false);
    identity = {id, 0};
    events.push_back("create " + Entry(path));
    return std::make_unique<File>(*this, id, Entry(path), failWriteOf.count(Folded(Entry(path))) > 0);
  }

  Status Delete(Item& item) override {
    const uint64_t id = IdOf(item);
    if (!nodes.count(id)) return {Status::Code::Missing, 2};
    if (const Status status = Step(PathOf(id)); !status.done()) return status;
    const Node& node = nodes.at(id);
    if (node.folder && node.special == Found::Kind::Nothing && !node.children.empty()) {
      return {Status::Code::Failed, 145};
    }
    if (node.guarded) events.push_back("remove working folder");
    Detach(id);
    return {};
  }

  Status Rename(Item& item, Item& folder, const std::u16string& name, bool replace) override {
    const uint64_t id = IdOf(item), parent = IdOf(folder);
    if (!nodes.count(id) || !nodes.count(parent)) return {Status::Code::Missing, 2};
    const std::string to = Below(parent, name);
    if (const Status status = Step(PathOf(id)); !status.done()) return status;
    if (const Status status = Step(to); !status.done()) return status;
    if (failMoveOf.count(Folded(to))) return {Status::Code::Failed, 1117};
    const auto old = nodes.at(parent).children.find(Folded(core::Utf8FromUtf16(name)));
    if (old != nodes.at(parent).children.end()) {
      if (!replace || nodes.at(old->second).folder || nodes.at(id).folder) return {Status::Code::Exists, 183};
      Detach(old->second);
    }
    const uint64_t from = nodes.at(id).parent;
    nodes.at(from).children.erase(Folded(nodes.at(id).name));
    nodes.at(id).name = core::Utf8FromUtf16(name);
    nodes.at(id).parent = parent;
    nodes.at(parent).children[Folded(nodes.at(id).name)] = id;
    if (vanishAfterMoveOf.count(Folded(to))) Detach(id);
    return {};
  }

  Status SetAttributes(Item& item, uint32_t attributes) override {
    const uint64_t id = IdOf(item);
    if (!nodes.count(id)) return {Status::Code::Missing, 2};
    nodes.at(id).attributes = attributes;
    return {};
  }

  Status Adopt(Item& item) override {
    if (nodes.count(IdOf(item))) adopted.push_back(PathOf(IdOf(item)));
    return {};
  }

  ItemPtr Lock(Item& folder, const std::u16string& name, bool make, Status& status) override {
    const uint64_t parent = IdOf(folder);
    if (!nodes.count(parent)) return Fail(status, Status::Code::Missing, 3);
    const auto child = nodes.at(parent).children.find(Folded(core::Utf8FromUtf16(name)));
    uint64_t id = child == nodes.at(parent).children.end() ? 0 : child->second;
    if (id && locked.count(id)) return Fail(status, Status::Code::Busy, 32);
    // A folder or a link of the lock's name is no lock.
    if (id && (nodes.at(id).folder || nodes.at(id).special != Found::Kind::Nothing)) {
      return Fail(status, Status::Code::Failed, 1920);
    }
    if (!id && !make) return Fail(status, Status::Code::Missing, 2);
    if (!id) id = Attach(parent, core::Utf8FromUtf16(name), false);
    status = {};
    return std::make_unique<LockItem>(*this, id);
  }
  // Another program holds the file at `path` as a lock.
  void HoldAsLock(const std::string& path) { locked.insert(Find(path) ? Find(path) : PutFile(path, "")); }

  Status Guarded(Item& folder, bool& guarded) override {
    const uint64_t id = IdOf(folder);
    if (!nodes.count(id)) return {Status::Code::Missing, 2};
    guarded = nodes.at(id).guarded;
    return {};
  }
  std::u16string ShortName(Item&) override { return core::Utf16FromUtf8(shortName); }

  size_t RootUnits() const override { return 20; }
  uint64_t ClusterSize() const override { return cluster; }
  Status FreeRoom(uint64_t& free) const override {
    free = freeRoom;
    return failFreeRoom ? Status{Status::Code::Failed, 21} : Status{};
  }
  void Pause(unsigned milliseconds) override { paused += milliseconds; }
  std::string Reason(uint32_t system) const override { return "error " + std::to_string(system); }
  std::string Shown(const std::u16string& path) const override {
    std::string shown = "T\\" + core::Utf8FromUtf16(path);
    return shown;
  }

 private:
  class MemoryItem : public Item {
   public:
    MemoryItem(MemoryFileSystem& fs, uint64_t id) : fs_(fs), id_(id) {}
    uint64_t id() const { return id_; }

   protected:
    MemoryFileSystem& fs_;
    uint64_t id_;
  };
  class LockItem : public MemoryItem {
   public:
    LockItem(MemoryFileSystem& fs, uint64_t id) : MemoryItem(fs, id) { fs_.locked.insert(id_); }
    ~LockItem() override { fs_.locked.erase(id_); }
  };
  class File : public OutputFile {
   public:
    File(MemoryFileSystem& fs, uint64_t id, std::string entry, bool fails)
        : fs_(fs), id_(id), entry_(std::move(entry)), fails_(fails) {
      fs_.open.insert(entry_);
    }
    ~File() override { fs_.open.erase(entry_); }
    void Write(const unsigned char* data, size_t size) override {
      if (fails_) throw Failure(Failure::Kind::Write, "disk full");
      const auto node = fs_.nodes.find(id_);
      if (node != fs_.nodes.end()) node->second.content.append(reinterpret_cast<const char*>(data), size);
    }
    void Complete() override {
      fs_.events.push_back("complete " + entry_);
      fs_.open.erase(entry_);
    }

   private:
    MemoryFileSystem& fs_;
    uint64_t id_;
    std::string entry_;
    bool fails_;
  };

  static Node TargetNode() {
    Node node;
    node.folder = true;
    return node;
  }
  static uint64_t IdOf(Item& item) { return static_cast<MemoryItem&>(item).id(); }
  static ItemPtr Fail(Status& status, Status::Code code, uint32_t system) {
    status = {code, system};
    return nullptr;
  }

  uint64_t Attach(uint64_t parent, const std::string& name, bool folder) {
    // Never one of an item gone: a handle to that one must not reach this.
    const uint64_t id = ++lastId_;
    Node node;
    node.name = name;
    node.folder = folder;
    node.parent = parent;
    nodes[id] = node;
    nodes.at(parent).children[Folded(name)] = id;
    return id;
  }
  void Detach(uint64_t id) {
    if (!id) return;
    std::vector<uint64_t> below{id};
    for (size_t i = 0; i < below.size(); ++i) {
      for (const auto& [key, child] : nodes.at(below[i]).children) below.push_back(child);
    }
    nodes.at(nodes.at(id).parent).children.erase(Folded(nodes.at(id).name));
    for (const uint64_t gone : below) nodes.erase(gone);
  }
  uint64_t Put(const std::string& path, bool folder) {
    uint64_t at = kTarget;
    for (size_t start = 0; start < path.size();) {
      const size_t end = std::min(path.find('/', start), path.size());
      const std::string part = path.substr(start, end - start);
      const auto child = nodes.at(at).children.find(Folded(part));
      const bool last = end == path.size();
      if (child != nodes.at(at).children.end() && !last) {
        at = child->second;
      } else {
        if (child != nodes.at(at).children.end()) Detach(child->second);
        at = Attach(at, part, last ? folder : true);
      }
      start = end + 1;
    }
    return at;
  }
  std::string Below(uint64_t parent, const std::u16string& name) const {
    const std::string path = nodes.count(parent) ? PathOf(parent) : "?";
    return path + (path.empty() ? "" : "/") + core::Utf8FromUtf16(name);
  }

  uint64_t lastId_ = kTarget;

  // A held name refuses a step, for as many steps as it is held.
  Status Step(const std::string& path) {
    const auto held = busy.find(Folded(path));
    if (held == busy.end() || held->second == 0) return {};
    --held->second;
    return {Status::Code::Busy, 32};
  }

  // The entry's own path, without the working folder.
  static std::string Entry(const std::string& path) {
    const std::string prefix = Folded(kWorking) + "/";
    return Folded(path).compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
  }

  std::map<std::string, std::string> Below(const std::string& folder, bool folders) const {
    std::map<std::string, std::string> found;
    const uint64_t top = folder.empty() ? kTarget : Find(folder);
    if (!top) return found;
    std::vector<std::pair<uint64_t, std::string>> pending{{top, ""}};
    while (!pending.empty()) {
      const auto [id, path] = pending.back();
      pending.pop_back();
      for (const auto& [key, child] : nodes.at(id).children) {
        const Node& node = nodes.at(child);
        if (id == kTarget && folder.empty() && key == Folded(kWorking)) continue;
        const std::string name = path + (path.empty() ? "" : "/") + node.name;
        if (node.folder == folders && (node.special == Found::Kind::Nothing || !folders)) found[name] = node.content;
        if (node.folder && node.special == Found::Kind::Nothing) pending.push_back({child, name});
      }
    }
    return found;
  }
};

// The target of a run on a MemoryFileSystem, through the shipped placement, and what the run told.
class MemoryTarget : public Reporter {
 public:
  MemoryFileSystem fs;
  // Set before the run, read after it.
  std::map<std::string, std::string> files;  // in the target: name -> content
  std::vector<std::string> folders;          // in the target, in name order
  std::vector<std::string> foreign;          // target names that lead elsewhere (unmarked links)
  uint64_t cluster = 4096, freeRoom = UINT64_MAX;
  // Told, with the file system's own events: "create NAME", "complete NAME", "writing",
  // "remove working folder".
  std::vector<std::string>& events = fs.events;
  std::vector<std::string> refused, refusals, notWritten;
  Survey survey;  // as Writing got it
  uint64_t lastProgressBytes = 0, lastProgressFiles = 0;

  // What the working folder holds now.
  std::map<std::string, std::string> Staged() const { return fs.Files(kWorking); }
  const std::set<std::string>& open() const { return fs.open; }

  // Unpacks from `source` through the shipped extraction and placement.
  Summary Extract(ByteSource& source) {
    for (const std::string& folder : folders) fs.PutFolder(folder);
    for (const std::string& link : foreign) fs.PutFolder(link, Found::Kind::Foreign);
    for (const auto& [name, content] : files) fs.PutFile(name, content);
    fs.cluster = cluster;
    fs.freeRoom = freeRoom;
    try {
      Placement placement(fs);
      const Summary summary = unpacker::Extract(source, placement, *this);
      Sync();
      return summary;
    } catch (...) {
      Sync();
      throw;
    }
  }

  void Refused(const std::string& name, const std::string& reason) override {
    refused.push_back(name);
    refusals.push_back(reason);
  }
  void Writing(const Survey& s) override {
    events.push_back("writing");
    survey = s;
  }
  void Progress(uint64_t bytes, uint64_t filesDone, const std::vector<std::string>&) override {
    lastProgressBytes = bytes;
    lastProgressFiles = filesDone;
  }
  void NotWritten(const std::vector<std::string>& parts, const std::string&) override {
    notWritten.push_back(Join(parts));
  }

 private:
  void Sync() {
    files = fs.Files();
    folders = fs.Folders();
  }
};

// Unpacking `archive` fails with `kind` (its message holding `says`), whether the target was empty
// or held an older installation, and the target is as it was.
inline void ExpectFailureWithNothingWritten(const std::string& archive, Failure::Kind kind, const std::string& says = {}) {
  using Files = std::map<std::string, std::string>;
  for (const Files& before : {Files{}, Files{{"docs/čtěte mě.txt", "old"}}}) {
    const std::vector<std::string> foldersBefore = before.empty() ? std::vector<std::string>{} : std::vector<std::string>{"docs"};
    SCOPED_TRACE(before.empty() ? "fresh target" : "older installation");
    MemorySource source(archive, 7);
    MemoryTarget target;
    target.files = before;
    try {
      target.Extract(source);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), kind) << failure.what();
      EXPECT_NE(std::string(failure.what()).find(says), std::string::npos) << failure.what();
    }
    EXPECT_EQ(target.files, before);
    EXPECT_TRUE(target.open().empty());
    EXPECT_EQ(target.folders, foldersBefore);
    EXPECT_EQ(std::count(target.events.begin(), target.events.end(), "writing"), 0);
  }
}

}  // namespace unpacker::testing
