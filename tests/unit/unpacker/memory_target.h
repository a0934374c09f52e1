#pragma once
// A file system in memory for the unpacker's placement, with the faults a real one shows on
// demand (a name another program holds, a rename that fails, another run's working folder), and a
// target on it that records what the run did and told.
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

class MemoryFileSystem : public FileSystem {
 public:
  struct Node {
    std::string name;  // the whole path as the step that made it spelled it
    bool folder = false;
    std::string content;
    uint32_t attributes = 0;
    Found::Kind special = Found::Kind::Nothing;  // MarkedLink or Foreign: a link in the target
  };
  std::map<std::string, Node> nodes;  // by folded path

  // Faults, by path as "a/b" (any case).
  std::map<std::string, int> busy;  // the next so many steps on the name find it held
  std::set<std::string> failMoveOf, failCreateOf, failWriteOf;
  bool otherRunHolds = false;  // another run holds the working folder
  std::string shortName;       // the working folder's short name

  // What happened.
  bool held = false;                // this run holds its working folder
  std::set<std::string> open;       // files being written
  std::vector<std::string> adopted;  // moved in, as Adopt was told
  unsigned paused = 0;              // milliseconds waited in all

  void PutFile(const std::string& path, const std::string& content, uint32_t attributes = 0) {
    nodes[Folded(path)] = {path, false, content, attributes, Found::Kind::Nothing};
  }
  void PutFolder(const std::string& path, Found::Kind special = Found::Kind::Nothing) {
    nodes[Folded(path)] = {path, true, "", 0, special};
  }
  // Files and folders below `folder` ("" for the target), by path relative to it.
  std::map<std::string, std::string> Files(const std::string& folder = "") const { return Below(folder, false); }
  std::vector<std::string> Folders(const std::string& folder = "") const {
    std::vector<std::string> folders;
    for (const auto& [name, node] : Below(folder, true)) folders.push_back(name);
    return folders;
  }

  Found Look(const Parts& path) override {
    Found found;
    const auto node = nodes.find(Folded(Join(path)));
    if (node == nodes.end()) return found;
    found.name = node->second.name.substr(node->second.name.rfind('/') + 1);
    found.attributes = node->second.attributes;
    found.size = node->second.content.size();
    if (node->second.special != Found::Kind::Nothing) {
      found.kind = node->second.special;
      return found;
    }
    found.kind = node->second.folder ? Found::Kind::Folder : Found::Kind::File;
    found.empty = node->second.folder && List(path).empty();
    return found;
  }

  std::vector<std::pair<std::string, bool>> List(const Parts& folder) override {
    const std::string prefix = folder.empty() ? "" : Folded(Join(folder)) + "/";
    std::vector<std::pair<std::string, bool>> names;
    for (auto node = nodes.lower_bound(prefix); node != nodes.end() && node->first.compare(0, prefix.size(), prefix) == 0;
         ++node) {
      if (node->first.find('/', prefix.size()) != std::string::npos) continue;
      names.emplace_back(node->second.name.substr(node->second.name.rfind('/') + 1), node->second.folder);
    }
    return names;
  }

  // A name that is there is there, whoever holds it.
  Status MakeFolder(const Parts& path) override {
    if (nodes.count(Folded(Join(path)))) return {Status::Code::Exists, 183};
    if (const Status status = Step(path); !status.done()) return status;
    if (!ParentIsFolder(path)) return {Status::Code::Missing, 3};
    PutFolder(Join(path));
    return {};
  }

  std::unique_ptr<OutputFile> Create(const Parts& path, uint64_t, bool replace, Status& status) override {
    const std::string key = Folded(Join(path));
    status = replace || !nodes.count(key) ? Step(path) : Status{};
    if (!status.done()) return nullptr;
    if (failCreateOf.count(Folded(Join(Entry(path))))) {
      status = {Status::Code::Failed, 5};
      return nullptr;
    }
    const auto node = nodes.find(key);
    if (node != nodes.end() && (!replace || node->second.folder)) {
      status = {Status::Code::Exists, 80};
      return nullptr;
    }
    if (!ParentIsFolder(path)) {
      status = {Status::Code::Missing, 3};
      return nullptr;
    }
    PutFile(Join(path), "");
    return std::make_unique<File>(*this, key, failWriteOf.count(Folded(Join(Entry(path)))) > 0);
  }

  Status Remove(const Parts& path) override {
    if (const Status status = Step(path); !status.done()) return status;
    const auto node = nodes.find(Folded(Join(path)));
    if (node == nodes.end()) return {Status::Code::Missing, 2};
    if (node->second.folder && node->second.special == Found::Kind::Nothing && !List(path).empty()) {
      return {Status::Code::Failed, 145};
    }
    nodes.erase(node);
    return {};
  }

  Status RemoveTree(const Parts& path) override {
    if (const Status status = Step(path); !status.done()) return status;
    const std::string key = Folded(Join(path));
    if (!nodes.count(key)) return {Status::Code::Missing, 2};
    nodes.erase(key);
    nodes.erase(nodes.lower_bound(key + "/"), nodes.lower_bound(key + char('/' + 1)));
    return {};
  }

  Status Move(const Parts& from, const Parts& to, bool replace) override {
    if (const Status status = Step(from); !status.done()) return status;
    if (const Status status = Step(to); !status.done()) return status;
    const std::string source = Folded(Join(from)), place = Folded(Join(to));
    if (!nodes.count(source)) return {Status::Code::Missing, 2};
    if (failMoveOf.count(place)) return {Status::Code::Failed, 1117};
    const auto old = nodes.find(place);
    if (old != nodes.end() && (!replace || old->second.folder || nodes.at(source).folder)) {
      return {Status::Code::Exists, 183};
    }
    if (!ParentIsFolder(to)) return {Status::Code::Missing, 3};
    std::map<std::string, Node> moved;
    for (auto node = nodes.begin(); node != nodes.end();) {
      if (node->first == source || node->first.compare(0, source.size() + 1, source + "/") == 0) {
        Node item = node->second;
        item.name = Join(to) + item.name.substr(source.size());
        moved[place + node->first.substr(source.size())] = item;
        node = nodes.erase(node);
      } else {
        ++node;
      }
    }
    for (auto& [key, node] : moved) nodes[key] = node;
    return {};
  }

  Status SetAttributes(const Parts& path, uint32_t attributes) override {
    const auto node = nodes.find(Folded(Join(path)));
    if (node == nodes.end()) return {Status::Code::Missing, 2};
    node->second.attributes = attributes;
    return {};
  }

  void Adopt(const Parts& path) override { adopted.push_back(Join(path)); }

  Status Hold(const Parts& folder) override {
    held = true;
    return SetAttributes(folder, kHidden);
  }
  void Release() override { held = false; }
  // Another run's working folder is held, and so is this run's while it goes.
  Status Probe(const Parts&) override { return otherRunHolds || held ? Status{Status::Code::Busy, 32} : Status{}; }
  std::string ShortName(const Parts&) override { return shortName; }

  void MakeRoot() override {}
  void RemoveMadeRoot() override {}
  void Pause(unsigned milliseconds) override { paused += milliseconds; }
  std::string Reason(uint32_t system) const override { return "error " + std::to_string(system); }
  std::string Shown(const Parts& path) const override { return "T\\" + Join(path); }

 private:
  class File : public OutputFile {
   public:
    File(MemoryFileSystem& fs, std::string key, bool fails) : fs_(fs), key_(std::move(key)), fails_(fails) {
      fs_.open.insert(key_);
    }
    ~File() override { fs_.open.erase(key_); }
    void Write(const unsigned char* data, size_t size) override {
      if (fails_) throw Failure(Failure::Kind::Write, "disk full");
      const auto node = fs_.nodes.find(key_);
      if (node != fs_.nodes.end()) node->second.content.append(reinterpret_cast<const char*>(data), size);
    }
    void Complete() override { fs_.open.erase(key_); }

   private:
    MemoryFileSystem& fs_;
    std::string key_;
    bool fails_;
  };

  // A held name refuses a step, for as many steps as it is held.
  Status Step(const Parts& path) {
    const auto held = busy.find(Folded(Join(path)));
    if (held == busy.end() || held->second == 0) return {};
    --held->second;
    return {Status::Code::Busy, 32};
  }

  bool ParentIsFolder(const Parts& path) const {
    if (path.size() < 2) return true;
    const auto parent = nodes.find(Folded(Join(Parts(path.begin(), path.end() - 1))));
    return parent != nodes.end() && parent->second.folder;
  }

  // The entry's own path, without the working folder.
  static Parts Entry(const Parts& path) {
    return !path.empty() && path[0] == kWorkingFolderName ? Parts(path.begin() + 1, path.end()) : path;
  }

  std::map<std::string, std::string> Below(const std::string& folder, bool folders) const {
    const std::string prefix = folder.empty() ? "" : Folded(folder) + "/";
    std::map<std::string, std::string> found;
    for (const auto& [key, node] : nodes) {
      if (key.compare(0, prefix.size(), prefix) != 0 || node.folder != folders) continue;
      if (folder.empty() && Folded(key.substr(0, key.find('/'))) == Folded(kWorkingFolderName)) continue;
      found[node.name.substr(prefix.size())] = node.content;
    }
    return found;
  }
};

// The target of a run on a MemoryFileSystem, through the shipped placement, and what the run told.
class MemoryTarget : public Output, public Reporter {
 public:
  MemoryFileSystem fs;
  // Set before the run, read after it.
  std::map<std::string, std::string> files;  // in the target: name -> content
  std::vector<std::string> folders;          // in the target, in name order
  std::vector<std::string> foreign;          // target names that lead elsewhere (unmarked links)
  uint64_t cluster = 4096, freeRoom = UINT64_MAX;
  // Told.
  std::vector<std::string> events;  // "create NAME", "complete NAME", "writing", "keep", "abandon"
  std::vector<std::string> refused, refusals, notWritten;
  Survey survey;  // as Writing got it
  uint64_t lastProgressBytes = 0, lastProgressFiles = 0;

  // What the working folder holds now.
  std::map<std::string, std::string> Staged() const { return fs.Files(kWorkingFolderName); }
  const std::set<std::string>& open() const { return fs.open; }

  size_t RootUnits() const override { return 20; }
  uint64_t ClusterSize() const override { return cluster; }
  uint64_t FreeRoom() const override { return freeRoom; }
  std::string MakeFolder(const std::vector<std::string>& parts) override { return Placed().MakeFolder(parts); }
  std::unique_ptr<OutputFile> Create(const std::vector<std::string>& parts, uint64_t size,
                                     std::string& refusal) override {
    events.push_back("create " + Join(parts));
    std::unique_ptr<OutputFile> file = Placed().Create(parts, size, refusal);
    return file ? std::make_unique<Logged>(*this, std::move(file), Join(parts)) : nullptr;
  }
  unpacker::Placed Keep(Reporter& reporter) override {
    events.push_back("keep");
    const unpacker::Placed placed = Placed().Keep(reporter);
    Sync();
    return placed;
  }
  void Abandon() override {
    events.push_back("abandon");
    Placed().Abandon();
    Sync();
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
  // The placement, made at the run's first step with what the target held put on the file system.
  Placement& Placed() {
    if (!placement_) {
      for (const std::string& folder : folders) fs.PutFolder(folder);
      for (const std::string& link : foreign) fs.PutFolder(link, Found::Kind::Foreign);
      for (const auto& [name, content] : files) {
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
          if (!fs.nodes.count(Folded(name.substr(0, slash)))) fs.PutFolder(name.substr(0, slash));
        }
        fs.PutFile(name, content);
      }
      placement_ = std::make_unique<Placement>(fs);
    }
    return *placement_;
  }
  void Sync() {
    files = fs.Files();
    folders = fs.Folders();
    for (const std::string& link : foreign) folders.erase(std::remove(folders.begin(), folders.end(), link), folders.end());
  }

  class Logged : public OutputFile {
   public:
    Logged(MemoryTarget& target, std::unique_ptr<OutputFile> file, std::string name)
        : target_(target), file_(std::move(file)), name_(std::move(name)) {}
    void Write(const unsigned char* data, size_t size) override { file_->Write(data, size); }
    void Complete() override {
      target_.events.push_back("complete " + name_);
      file_->Complete();
    }

   private:
    MemoryTarget& target_;
    std::unique_ptr<OutputFile> file_;
    std::string name_;
  };

  std::unique_ptr<Placement> placement_;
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
      Extract(source, target, target);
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
