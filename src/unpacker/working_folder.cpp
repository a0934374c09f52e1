/*
 * Stages an archive's entries in a hidden folder inside the target and keeps count of the files
 * and bytes it holds. Constructing it only clears a stale folder away; the first MakeFolder or
 * Create makes the target and the folder through Make. Both then go through Reach, which makes the
 * parent folders and settles clashes with earlier entries. A refused entry comes back as text,
 * while a failure of the system is thrown. The target folders made on the way are remembered
 * apart, so they can be taken back after Remove.
 */
#include "working_folder.h"

#include <algorithm>
#include <utility>

#include <win/folders.h>
#include <win/system.h>

#include "messages.h"
#include "path_rules.h"
#include "win_files.h"

namespace unpacker::win32 {

namespace {

// A file of the working folder. Closed as soon as its data is whole, so that a product of many
// files holds no descriptor per file; one left incomplete goes with the folder.
class WorkingFile : public OutputFile {
 public:
  WorkingFile(win::FileHandle file, std::wstring shown, uint64_t left)
      : file_(std::move(file)), shown_(std::move(shown)), left_(left) {
    // A file of size zero may never see a Write, so it is closed here.
    CloseIfWhole();
  }

  void Write(const unsigned char* data, size_t size) override {
    while (size > 0) {
      DWORD written = 0;
      // WriteFile takes a 32-bit count, so a larger size must be cut before the cast: 3 GiB goes
      // in three chunks of 1 GiB when each is written in full.
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
      if (!WriteFile(file_.get(), data, chunk, &written, nullptr) || written == 0) {
        throw WriteFailure(kCannotWriteFile, shown_, GetLastError());
      }
      data += written;
      size -= written;
      // Stops at zero: wrapping below it would make a whole file look unfinished.
      left_ -= std::min<uint64_t>(left_, written);
    }
    CloseIfWhole();
  }

  void Complete() override {
    if (!file_.Close()) throw WriteFailure(kCannotWriteFile, shown_, GetLastError());
  }

 private:
  void CloseIfWhole() {
    if (left_ > 0) return;
    if (!file_.Close()) throw WriteFailure(kCannotWriteFile, shown_, GetLastError());
    // The swap gives the name's memory back, which clear() need not do.
    std::wstring().swap(shown_);
  }

  win::FileHandle file_;
  std::wstring shown_;
  uint64_t left_;
};

// CreateDirectoryW reports a taken name with the first code, CreateFileW with CREATE_NEW reports
// it with the second.
bool Exists(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

}  // namespace

WorkingFolder::WorkingFolder(std::wstring target, size_t volumeLength)
    : target_(std::move(target)), volumeLength_(volumeLength), path_(target_ + L'\\' + win::Widen(kWorkingFolderName)) {
  // Only a hidden folder of this name is ours; anything else of the name is the user's and stays
  // (and then no new working folder can be made there).
  const DWORD attributes = GetFileAttributesW(path_.c_str());
  const DWORD ours = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN;
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & ours) != ours) return;
  if (!win::RemoveTree(path_)) {
    throw Failure(Failure::Kind::Write, StaleWorkingFolderRefusal(Shown(WithoutPrefix(path_))));
  }
}

bool WorkingFolder::Named(const std::string& firstPart) const { return NamesWorkingFolder(firstPart, shortName_); }

// Climbs from the target to the first folder that exists, then makes the missing ones from the top
// down. For "\\?\C:\a\b\c" where only "a" exists, `missing` holds c, then b, and the reverse walk
// makes b first.
void WorkingFolder::MakeTarget() {
  std::vector<std::wstring> missing;
  std::wstring path = target_;
  for (;;) {
    // The volume's root needs its "\" to be looked up as a folder, and the climb must end there,
    // before it cuts into the "\\?\" prefix.
    const bool volume = path.size() <= volumeLength_;
    const DWORD attributes = GetFileAttributesW((volume ? path + L"\\" : path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) break;
    if (volume) throw WriteFailure(kCannotMakeFolder, WithoutPrefix(path), GetLastError());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      // Something that is not a folder is in the way. The lookup itself succeeded, so the error
      // code has to be supplied.
      throw WriteFailure(kCannotMakeFolder, WithoutPrefix(path), ERROR_ALREADY_EXISTS);
    }
    missing.push_back(path);
    path.resize(path.rfind(L'\\'));
  }
  for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
    // Only folders made by this very call are remembered. One that another program made in the
    // meantime is used, but is not ours to remove.
    if (CreateDirectoryW(made->c_str(), nullptr)) {
      madeTarget_.push_back(*made);
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      throw WriteFailure(kCannotMakeFolder, WithoutPrefix(*made), GetLastError());
    }
  }
}

void WorkingFolder::RemoveMadeTargetFolders() {
  // RemoveDirectoryW refuses a folder that is not empty, so one with anything in it stays, and so
  // do its parents.
  for (auto made = madeTarget_.rbegin(); made != madeTarget_.rend(); ++made) RemoveDirectoryW(made->c_str());
  madeTarget_.clear();
}

void WorkingFolder::Make() {
  if (made_) return;
  MakeTarget();
  if (!CreateDirectoryW(path_.c_str(), nullptr)) {
    throw WriteFailure(kCannotMakeFolder, WithoutPrefix(path_), GetLastError());
  }
  // Set as soon as the folder exists, so that Remove takes it away even if a later step throws.
  made_ = true;
  SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_HIDDEN);
  std::wstring shortPath(path_.size() + 1, L'\0');
  const DWORD length = GetShortPathNameW(path_.c_str(), &shortPath[0], static_cast<DWORD>(shortPath.size()));
  // On success the length excludes the closing null; a result that does not fit gives the size
  // needed instead, and the short name then stays empty.
  if (length > 0 && length < shortPath.size()) {
    shortPath.resize(length);
    shortName_ = win::Utf8(shortPath.substr(shortPath.rfind(L'\\') + 1));
  }
}

std::string WorkingFolder::Reach(const std::vector<std::string>& parts, size_t count, std::wstring& folder) {
  Make();
  folder = path_;
  for (size_t i = 0; i < count; ++i) {
    folder += L'\\' + win::Widen(parts[i]);
    // A hundred files in one folder ask the system for it once.
    if (known_.count(folder)) continue;
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
      const DWORD error = GetLastError();
      std::wstring name;
      bool isFolder = false;
      uint64_t size = 0;
      if (!Exists(error) || !FoundName(folder, name, isFolder, size)) {
        throw WriteFailure(kCannotMakeFolder, WithoutPrefix(folder), error);
      }
      // An earlier entry of the archive made it: it is this folder, or the later entry wins.
      switch (RepeatOf(parts[i], win::Utf8(name), true, isFolder)) {
        case Repeat::OtherName: {
          // The refusal shows the name found on the disk: for parts "a", "X" and a found "Y" it is
          // "a/Y".
          std::vector<std::string> other(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(i));
          other.push_back(win::Utf8(name));
          std::string shown;
          for (const std::string& part : other) shown += (shown.empty() ? "" : "/") + part;
          return OtherNameRefusal(shown);
        }
        case Repeat::OtherKind:
          --files_;
          bytes_ -= std::min(bytes_, size);
          // DeleteFileW fails on a read-only file, so the attributes are reset first.
          if (!SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL) || !DeleteFileW(folder.c_str()) ||
              !CreateDirectoryW(folder.c_str(), nullptr)) {
            throw WriteFailure(kCannotMakeFolder, WithoutPrefix(folder), GetLastError());
          }
          break;
        case Repeat::Same: break;
      }
    }
    known_.insert(folder);
  }
  return {};
}

// `parts` must hold at least one name, as the first is read unchecked.
std::string WorkingFolder::MakeFolder(const std::vector<std::string>& parts) {
  Make();  // its short name is known once it exists
  if (Named(parts[0])) return WorkingFolderRefusal();
  std::wstring folder;
  return Reach(parts, parts.size(), folder);
}

void WorkingFolder::Uncount(const std::wstring& folder) {
  std::vector<std::wstring> folders{folder};
  // Goes by index because the list grows during the walk, which could invalidate an iterator.
  for (size_t i = 0; i < folders.size(); ++i) {
    WIN32_FIND_DATAW found;
    const win::FindHandle search(FindFirstFileExW((folders[i] + L"\\*").c_str(), FindExInfoBasic, &found,
                                                  FindExSearchNameMatch, nullptr, 0));
    if (!search) continue;
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        folders.push_back(folders[i] + L'\\' + name);
      } else {
        --files_;
        // The size comes in two 32-bit halves: high 1 and low 0 is 4 GiB. The subtraction stops at
        // zero instead of wrapping.
        bytes_ -= std::min(bytes_, (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow);
      }
    } while (FindNextFileW(search.get(), &found));
  }
}

std::unique_ptr<OutputFile> WorkingFolder::Create(const std::vector<std::string>& parts, uint64_t size,
                                                  const std::wstring& shown, std::string& refusal) {
  Make();
  if (Named(parts[0])) {
    refusal = WorkingFolderRefusal();
    return nullptr;
  }
  std::wstring path;
  refusal = Reach(parts, parts.size() - 1, path);
  if (!refusal.empty()) return nullptr;
  path += L'\\' + win::Widen(parts.back());
  const auto open = [&path](DWORD disposition) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  };
  // CREATE_NEW fails on a taken name, which is how an entry repeating an earlier one is noticed.
  win::FileHandle file(open(CREATE_NEW));
  if (!file) {
    const DWORD error = GetLastError();
    std::wstring name;
    bool isFolder = false;
    uint64_t old = 0;
    // Access denied can also mean that a folder has the name, so FoundName decides; if it finds
    // nothing, the first error is thrown.
    if (!(Exists(error) || error == ERROR_ACCESS_DENIED) || !FoundName(path, name, isFolder, old)) {
      throw WriteFailure(kCannotMakeFile, shown, error);
    }
    switch (RepeatOf(parts.back(), win::Utf8(name), false, isFolder)) {
      case Repeat::OtherName: {
        std::string other;
        for (size_t i = 0; i + 1 < parts.size(); ++i) other += parts[i] + "/";
        refusal = OtherNameRefusal(other + win::Utf8(name));
        return nullptr;
      }
      case Repeat::OtherKind:
        // A folder of an earlier entry: the later entry wins, with what the folder held.
        Uncount(path);
        win::RemoveTree(path);
        // Reach would skip making a folder still listed here, and files below it would then fail.
        // The "\" in the comparison keeps "a\bc" known when "a\b" goes.
        for (auto known = known_.begin(); known != known_.end();) {
          known = known->compare(0, path.size() + 1, path + L'\\') == 0 || *known == path ? known_.erase(known)
                                                                                          : std::next(known);
        }
        break;
      case Repeat::Same:
        --files_;
        bytes_ -= std::min(bytes_, old);
        break;
    }
    file.reset(open(CREATE_ALWAYS));
    if (!file) throw WriteFailure(kCannotMakeFile, shown, GetLastError());
  }
  // Counted by the announced size when the file is opened, before any data is written.
  ++files_;
  bytes_ += size;
  return std::make_unique<WorkingFile>(std::move(file), shown, size);
}

void WorkingFolder::Remove() {
  if (made_) {
    // What stays is held by a program looking into the folder just then, for a moment.
    Patience().Try([this] {
      // RemoveTree also returns false when it cannot open the folder, so one that is already gone
      // is accepted by the second test.
      if (win::RemoveTree(path_) || GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
      SetLastError(ERROR_SHARING_VIOLATION);
      return false;
    });
  }
  // A later Make starts afresh, so no folder may count as known. The file and byte counts keep
  // their values.
  made_ = false;
  known_.clear();
}

}  // namespace unpacker::win32
