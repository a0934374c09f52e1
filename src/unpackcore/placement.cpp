#include "placement.h"

#include <utility>

#include "entry_name.h"
#include "messages.h"

namespace unpacker {

Repeat RepeatOf(const std::string& asked, const std::string& found, bool askedFolder, bool foundFolder) {
  if (asked != found) return Repeat::OtherName;
  return askedFolder == foundFolder ? Repeat::Same : Repeat::OtherKind;
}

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

const Parts kWorking{kWorkingFolderName};

// `parts` below the working folder.
Parts Staged(const Parts& parts, size_t count) {
  Parts path = kWorking;
  path.insert(path.end(), parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count));
  return path;
}

std::string Key(const Parts& parts, size_t count) {
  std::string key;
  for (size_t i = 0; i < count; ++i) key += (i ? "/" : "") + parts[i];
  return key;
}

Held HeldOf(const Found& found) {
  switch (found.kind) {
    case Found::Kind::Nothing: return Held::Nothing;
    case Found::Kind::File: return Held::File;
    case Found::Kind::Folder: return found.empty ? Held::EmptyFolder : Held::Folder;
    case Found::Kind::MarkedLink: return Held::MarkedLink;
    case Found::Kind::Foreign: break;
  }
  return Held::Foreign;
}

}  // namespace

Placement::Placement(FileSystem& fs) : fs_(fs), patience_(fs) {
  // Only a hidden folder of this name is ours; anything else of the name is the user's and stays
  // (and then no working folder can be made there).
  const Found found = fs_.Look(kWorking);
  if (found.kind != Found::Kind::Folder || !(found.attributes & kHidden)) return;
  // A run that is still going holds its folder.
  if (fs_.Probe(kWorking).code == Status::Code::Busy) ThrowInUse();
  if (!fs_.RemoveTree(kWorking).done()) {
    throw Failure(Failure::Kind::Write, StaleWorkingFolderRefusal(fs_.Shown(kWorking)));
  }
}

void Placement::ThrowInUse() const {
  throw Failure(Failure::Kind::Write, WorkingFolderInUseRefusal(fs_.Shown({})), kWorkingFolderInUseCode);
}

void Placement::ThrowWriteFailure(const char* what, const Parts& path, const Status& status) const {
  throw Failure(Failure::Kind::Write, FileFailure(what, fs_.Shown(path), fs_.Reason(status.system)), status.system);
}

void Placement::Make() {
  if (made_) return;
  fs_.MakeRoot();
  const Status made = fs_.MakeFolder(kWorking);
  if (!made.done()) {
    // Another run made it since this one looked.
    const Found found = fs_.Look(kWorking);
    if (made.code == Status::Code::Exists && found.kind == Found::Kind::Folder && (found.attributes & kHidden)) {
      ThrowInUse();
    }
    ThrowWriteFailure(kCannotMakeFolder, kWorking, made);
  }
  made_ = true;
  const Status held = fs_.Hold(kWorking);
  if (!held.done()) ThrowWriteFailure(kCannotMakeFolder, kWorking, held);
  shortName_ = fs_.ShortName(kWorking);
}

void Placement::Forget(const std::string& key) {
  staged_.erase(key);
  const std::string below = key + "/";
  staged_.erase(staged_.lower_bound(below), staged_.lower_bound(key + char('/' + 1)));
  for (auto folder = known_.begin(); folder != known_.end();) {
    folder = *folder == key || folder->compare(0, below.size(), below) == 0 ? known_.erase(folder) : std::next(folder);
  }
}

std::string Placement::Reach(const Parts& parts, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const std::string key = Key(parts, i + 1);
    if (known_.count(key)) continue;
    const Parts path = Staged(parts, i + 1);
    const Status made = patience_.Try([&] { return fs_.MakeFolder(path); });
    if (!made.done()) {
      const Found found = made.code == Status::Code::Exists ? fs_.Look(path) : Found{};
      if (found.kind != Found::Kind::File && found.kind != Found::Kind::Folder) {
        ThrowWriteFailure(kCannotMakeFolder, path, made);
      }
      // An earlier entry of the archive made it: it is this folder, or the later entry wins.
      switch (RepeatOf(parts[i], found.name, true, found.kind == Found::Kind::Folder)) {
        case Repeat::OtherName: return OtherNameRefusal(Key(parts, i) + (i ? "/" : "") + found.name);
        case Repeat::OtherKind: {
          Forget(key);
          Status step = patience_.Try([&] { return fs_.Remove(path); });
          if (step.done()) step = patience_.Try([&] { return fs_.MakeFolder(path); });
          if (!step.done()) ThrowWriteFailure(kCannotMakeFolder, path, step);
          break;
        }
        case Repeat::Same: break;
      }
    }
    known_.insert(key);
  }
  return {};
}

std::string Placement::MakeFolder(const Parts& parts) {
  Make();  // its short name is known once it exists
  if (NamesWorkingFolder(parts[0], shortName_)) return WorkingFolderRefusal();
  return Reach(parts, parts.size());
}

std::unique_ptr<OutputFile> Placement::Create(const Parts& parts, uint64_t size, std::string& refusal) {
  Make();
  if (NamesWorkingFolder(parts[0], shortName_)) {
    refusal = WorkingFolderRefusal();
    return nullptr;
  }
  refusal = Reach(parts, parts.size() - 1);
  if (!refusal.empty()) return nullptr;
  const Parts path = Staged(parts, parts.size());
  const std::string key = Key(parts, parts.size());
  Status status;
  std::unique_ptr<OutputFile> file = fs_.Create(path, size, false, status);
  if (!file) {
    const Found found = status.code == Status::Code::Exists ? fs_.Look(path) : Found{};
    if (found.kind != Found::Kind::File && found.kind != Found::Kind::Folder) {
      ThrowWriteFailure(kCannotMakeFile, path, status);
    }
    switch (RepeatOf(parts.back(), found.name, false, found.kind == Found::Kind::Folder)) {
      case Repeat::OtherName:
        refusal = OtherNameRefusal(Key(parts, parts.size() - 1) + (parts.size() > 1 ? "/" : "") + found.name);
        return nullptr;
      case Repeat::OtherKind: {
        // A folder of an earlier entry: the later entry wins, with what the folder held.
        Forget(key);
        const Status removed = patience_.Try([&] { return fs_.RemoveTree(path); });
        if (!removed.done()) ThrowWriteFailure(kCannotMakeFile, path, removed);
        break;
      }
      case Repeat::Same: break;
    }
    status = patience_.Try([&] {
      Status made;
      file = fs_.Create(path, size, true, made);
      return made;
    });
    if (!file) ThrowWriteFailure(kCannotMakeFile, path, status);
  }
  staged_[key] = size;
  return file;
}

void Placement::Count(const std::string& key, bool folder, Placed& placed) const {
  if (!folder) {
    const auto file = staged_.find(key);
    if (file == staged_.end()) return;
    ++placed.files;
    placed.bytes += file->second;
    return;
  }
  const auto end = staged_.lower_bound(key + char('/' + 1));
  for (auto file = staged_.lower_bound(key + "/"); file != end; ++file) {
    ++placed.files;
    placed.bytes += file->second;
  }
}

Placed Placement::Keep(Reporter& reporter) {
  Placed placed;
  fs_.MakeRoot();
  if (!made_) return placed;
  struct Level {
    Parts from, to;
  };
  std::vector<Level> levels{{kWorking, {}}};
  for (size_t i = 0; i < levels.size(); ++i) {
    const Level level = levels[i];
    for (const auto& [name, folder] : fs_.List(level.from)) {
      Parts source = level.from, place = level.to;
      source.push_back(name);
      place.push_back(name);
      const std::string key = Key(place, place.size());
      const auto notPlaced = [&](const std::string& why) {
        ++placed.notWritten;
        reporter.NotWritten(place, NotWrittenMessage(fs_.Shown(place), why));
      };
      const Found found = fs_.Look(place);
      const Held held = HeldOf(found);
      uint32_t attributes = 0;  // of the file replaced, put back when it stays
      switch (PlacingOf(folder, held)) {
        case Placing::Merge: levels.push_back({source, place}); continue;
        case Placing::CannotTake: notPlaced(held == Held::Folder ? kPlaceHoldsFolder : kPlaceHoldsLink); continue;
        case Placing::RemoveOld: {
          const Status removed = patience_.Try([&] { return fs_.Remove(place); });
          if (!removed.done()) {
            notPlaced(fs_.Reason(removed.system));
            continue;
          }
          if (held == Held::MarkedLink) placed.links.push_back(fs_.Shown(place));
          break;
        }
        case Placing::Replace:
          attributes = found.attributes;
          if (attributes) fs_.SetAttributes(place, 0);
          break;
        case Placing::Move: break;
      }
      const auto move = [&] { return fs_.Move(source, place, held == Held::File); };
      const Status moved = folder ? move() : patience_.Try(move);
      if (moved.done()) {
        // The working folder took the top's permissions when it was made; below the top, the
        // folder a name moves into may hand down others.
        if (place.size() > 1) fs_.Adopt(place);
        Count(key, folder, placed);
        continue;
      }
      if (attributes) fs_.SetAttributes(place, attributes);
      // A folder cannot be renamed while any name below it is open elsewhere: it is made anew in
      // the target, and its contents follow name by name.
      if (folder && fs_.MakeFolder(place).done()) {
        levels.push_back({source, place});
      } else {
        notPlaced(fs_.Reason(moved.system));
      }
    }
  }
  RemoveWorkingFolder();
  reporter.Progress(placed.bytes, placed.files, {});
  return placed;
}

void Placement::RemoveWorkingFolder() {
  fs_.Release();
  if (made_) {
    // What stays is held by a program looking into the folder just then, for a moment.
    patience_.Try([this] {
      const Status removed = fs_.RemoveTree(kWorking);
      if (removed.done() || fs_.Look(kWorking).kind == Found::Kind::Nothing) return Status{};
      return Status{Status::Code::Busy, removed.system};
    });
  }
  made_ = false;
  known_.clear();
  staged_.clear();
}

void Placement::Abandon() {
  RemoveWorkingFolder();
  fs_.RemoveMadeRoot();
}

}  // namespace unpacker
