#include "target_folder.h"

#include <algorithm>

#include <win/folders.h>
#include <win/system.h>

#include "entry_name.h"
#include "messages.h"
#include "path_rules.h"
#include "win_files.h"

namespace unpacker::win32 {

namespace {

// The part of a "\\?\" path that names the volume: "\\?\D:", "\\?\UNC\server\share", "\\?\Volume{..}".
size_t VolumeLength(const std::wstring& path) {
  size_t end;
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    const size_t share = path.find(L'\\', 8);
    end = share == std::wstring::npos ? share : path.find(L'\\', share + 1);
  } else {
    end = path.find(L'\\', 4);
  }
  return end == std::wstring::npos ? path.size() : end;
}

// "Hry \" as "Hry", "a.\b" as "a\b": Windows drops the trailing blanks and dots of a last part, and
// a folder that keeps them elsewhere is one Explorer can neither open nor delete.
std::wstring TrimmedParts(const std::wstring& path) {
  std::wstring trimmed;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring part = path.substr(start, end - start);
    while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.pop_back();
    if (!part.empty()) trimmed += L'\\' + part;
    start = end + 1;
  }
  return trimmed;
}

// The folder's path as the system holds it, links resolved; empty when it cannot be opened.
std::wstring FolderFinalPath(const std::wstring& folder) {
  const win::FileHandle handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle ? win::FinalPath(handle.get()) : std::wstring();
}

// Moves the working folder's contents into the target, name by name, as PlacingOf decides.
class Placement {
 public:
  Placement(const TargetFolder& target, Reporter& reporter, Placed& placed)
      : target_(target), reporter_(reporter), placed_(placed) {}

  // `from`: a staged folder; `to`: its place in the target, whose path the system holds as `toFinal`.
  void Folder(const std::wstring& from, const std::wstring& to, const std::wstring& toFinal) {
    std::vector<Level> levels{{from, to, toFinal, {}}};
    for (size_t i = 0; i < levels.size(); ++i) {
      const Level level = levels[i];
      for (const auto& [name, attributes] : win::FolderEntries(level.from)) {
        std::vector<std::string> parts = level.parts;
        parts.push_back(win::Utf8(name));
        const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
        const std::wstring source = level.from + L'\\' + name, place = level.to + L'\\' + name;
        const std::wstring placeFinal = level.toFinal + L'\\' + name;
        const Held held = Look(place, placeFinal);
        switch (PlacingOf(folder, held)) {
          case Placing::Merge: levels.push_back({source, place, placeFinal, parts}); continue;
          case Placing::CannotTake:
            NotPlaced(source, folder, parts, held == Held::Folder ? kPlaceHoldsFolder : kPlaceHoldsLink);
            continue;
          case Placing::RemoveOld:
            if (!patience_.Try([&] { return RemoveOld(place, held); })) {
              NotPlaced(source, folder, parts, SystemMessage(GetLastError()));
              continue;
            }
            break;
          case Placing::Replace: ClearAttributes(place); break;
          case Placing::Move: break;
        }
        const auto move = [&] {
          return MoveFileExW(source.c_str(), place.c_str(), held == Held::File ? MOVEFILE_REPLACE_EXISTING : 0);
        };
        if (folder ? move() : patience_.Try(move)) continue;
        const DWORD error = GetLastError();
        // A folder cannot be renamed while any name below it is open elsewhere: it is made anew
        // in the target, and its contents follow name by name.
        if (folder && CreateDirectoryW(place.c_str(), nullptr)) {
          levels.push_back({source, place, placeFinal, parts});
        } else {
          NotPlaced(source, folder, parts, SystemMessage(error));
        }
      }
    }
  }

 private:
  struct Level {
    std::wstring from, to, toFinal;
    std::vector<std::string> parts;
  };

  // What the target holds at `place`. Whatever is opened or changed through the name must be
  // there itself: a folder, or a file whose attributes are to be cleared, is checked against the
  // path the system holds for it, for Wine lists a Unix link as what it leads to.
  static Held Look(const std::wstring& place, const std::wstring& expected) {
    const DWORD attributes = GetFileAttributesW(place.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Held::Nothing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Held::MarkedLink;
    const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    if (folder || (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
      const win::FileHandle handle(CreateFileW(place.c_str(), FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                               nullptr));
      BY_HANDLE_FILE_INFORMATION info{};
      if (!handle || !win::SamePath(win::FinalPath(handle.get()), expected) ||
          !GetFileInformationByHandle(handle.get(), &info) || (!folder && info.nNumberOfLinks > 1)) {
        return Held::Foreign;
      }
    }
    if (!folder) return Held::File;
    return win::HoldsNothing(place) ? Held::EmptyFolder : Held::Folder;
  }

  static bool RemoveOld(const std::wstring& place, Held held) {
    const DWORD attributes = GetFileAttributesW(place.c_str());
    if (held == Held::EmptyFolder || (held == Held::MarkedLink && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
      return RemoveDirectoryW(place.c_str());
    }
    if (held == Held::File) ClearAttributes(place);
    return DeleteFileW(place.c_str());
  }

  // Overwriting without asking covers a read-only, hidden or system file too. Look has made sure
  // that such a file is here itself; a plain one is left untouched, as it may be a Unix link.
  static void ClearAttributes(const std::wstring& place) {
    const DWORD attributes = GetFileAttributesW(place.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
      SetFileAttributesW(place.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  // Told, and taken out of the counts; it goes with the working folder.
  void NotPlaced(const std::wstring& source, bool folder, const std::vector<std::string>& parts,
                 const std::string& why) {
    uint64_t files = 0, bytes = 0;
    if (folder) {
      std::vector<std::wstring> folders{source};
      for (size_t i = 0; i < folders.size(); ++i) {
        for (const auto& [name, attributes] : win::FolderEntries(folders[i])) {
          if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            folders.push_back(folders[i] + L'\\' + name);
          } else {
            ++files;
            bytes += SizeOf(folders[i] + L'\\' + name);
          }
        }
      }
    } else {
      files = 1;
      bytes = SizeOf(source);
    }
    placed_.files -= std::min(placed_.files, files);
    placed_.bytes -= std::min(placed_.bytes, bytes);
    ++placed_.notWritten;
    reporter_.NotWritten(parts, NotWrittenMessage(Shown(target_.Shown(parts)), why));
  }

  static uint64_t SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  }

  const TargetFolder& target_;
  Reporter& reporter_;
  Placed& placed_;
  Patience patience_;
};

}  // namespace

TargetFolder::TargetFolder(const std::wstring& target) : shown_(target) {
  if (shown_.back() != L'\\' && shown_.back() != L'/') shown_ += L'\\';
  const DWORD length = GetFullPathNameW(target.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  if (!length || !GetFullPathNameW(target.c_str(), length, &full[0], nullptr)) {
    throw WriteFailure(kCannotUseTarget, target, GetLastError());
  }
  full.resize(full.find(L'\0'));
  if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) {
    root_ = L"\\\\?\\" + full.substr(4);  // a device path names the same place
  } else if (full.compare(0, 2, L"\\\\") == 0) {
    root_ = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    root_ = L"\\\\?\\" + full;
  }
  volumeLength_ = VolumeLength(root_);
  root_ = root_.substr(0, volumeLength_) + TrimmedParts(root_.substr(volumeLength_));
  RefuseDevices(target);
  working_ = std::make_unique<WorkingFolder>(root_, volumeLength_);
}

// Entries are written below the working folder first: their paths must fit there too.
size_t TargetFolder::RootUnits() const { return working_->path().size(); }

std::wstring TargetFolder::DeepestExisting() const {
  std::wstring path = root_;
  while (path.size() > volumeLength_) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) break;
    path.resize(path.rfind(L'\\'));
  }
  return path + L'\\';
}

uint64_t TargetFolder::ClusterSize() const {
  const std::wstring folder = DeepestExisting();
  std::wstring volume(folder.size() + 2, L'\0');
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
  if (!GetVolumePathNameW(folder.c_str(), &volume[0], static_cast<DWORD>(volume.size()))) return 4096;
  volume.resize(volume.find(L'\0'));
  if (!GetDiskFreeSpaceW(volume.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return 4096;
  return std::max<uint64_t>(uint64_t{sectorsPerCluster} * bytesPerSector, 1);
}

uint64_t TargetFolder::FreeRoom() const {
  ULARGE_INTEGER available, total, free;
  if (!GetDiskFreeSpaceExW(DeepestExisting().c_str(), &available, &total, &free)) return UINT64_MAX;
  return available.QuadPart;
}

std::string TargetFolder::MakeFolder(const std::vector<std::string>& parts) { return working_->MakeFolder(parts); }

std::unique_ptr<OutputFile> TargetFolder::Create(const std::vector<std::string>& parts, uint64_t size,
                                                 std::string& refusal) {
  return working_->Create(parts, size, Shown(parts), refusal);
}

Placed TargetFolder::Keep(Reporter& reporter) {
  Placed placed;
  working_->MakeTarget();
  if (!working_->made()) return placed;
  placed.files = working_->files();
  placed.bytes = working_->bytes();
  const std::wstring root = root_.size() <= volumeLength_ ? root_ + L'\\' : root_;
  std::wstring rootFinal = FolderFinalPath(root);
  if (!rootFinal.empty() && rootFinal.back() == L'\\') rootFinal.pop_back();
  Placement(*this, reporter, placed).Folder(working_->path(), root_, rootFinal);
  working_->Remove();
  reporter.Progress(placed.bytes, placed.files, {});
  return placed;
}

void TargetFolder::Abandon() {
  working_->Remove();
  working_->RemoveMadeTargetFolders();
}

std::wstring TargetFolder::Shown(const std::vector<std::string>& parts) const {
  std::wstring shown = shown_;
  for (size_t i = 0; i < parts.size(); ++i) shown += (i ? L"\\" : L"") + win::Widen(parts[i]);
  return shown;
}

// A target with a part named like a device would write to the device, or nowhere.
void TargetFolder::RefuseDevices(const std::wstring& given) const {
  bool device = root_.size() > 4 && !(root_.size() > 5 && root_[5] == L':' && volumeLength_ == 6) &&
                root_.compare(0, 8, L"\\\\?\\UNC\\") != 0 && root_.compare(0, 11, L"\\\\?\\Volume{") != 0;
  for (const std::wstring* path : {&given, &root_}) {
    size_t start = path == &root_ ? volumeLength_ : 0;
    while (start < path->size()) {
      size_t end = path->find_first_of(L"\\/", start);
      if (end == std::wstring::npos) end = path->size();
      std::string part = win::Utf8(path->substr(start, end - start));
      while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
      device = device || IsDeviceName(part);
      start = end + 1;
    }
  }
  if (device) {
    throw Failure(Failure::Kind::Write, DeviceTargetRefusal(win32::Shown(given)));
  }
}

}  // namespace unpacker::win32
