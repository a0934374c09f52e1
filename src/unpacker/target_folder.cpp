#include "target_folder.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include <aclapi.h>

#include <win/folders.h>
#include <win/system.h>

#include "entry_name.h"
#include "messages.h"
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

// A file of the working folder. Closed as soon as its data is whole, so that a product of many
// files holds no descriptor per file; one left incomplete goes with the folder.
class WorkingFile : public OutputFile {
 public:
  WorkingFile(win::FileHandle file, std::wstring shown, uint64_t left)
      : file_(std::move(file)), shown_(std::move(shown)), left_(left) {
    CloseIfWhole();
  }

  void Write(const unsigned char* data, size_t size) override {
    while (size > 0) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
      if (!WriteFile(file_.get(), data, chunk, &written, nullptr) || written == 0) {
        throw WriteFailure(kCannotWriteFile, shown_, GetLastError());
      }
      data += written;
      size -= written;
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
    std::wstring().swap(shown_);
  }

  win::FileHandle file_;
  std::wstring shown_;
  uint64_t left_;
};

// How a step the system refused ended, by its error code.
Status StatusOf(DWORD error) {
  switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return {Status::Code::Exists, error};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return {Status::Code::Missing, error};
    // Another program holds the name, or a folder above it, for a moment.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED: return {Status::Code::Busy, error};
    default: return {Status::Code::Failed, error};
  }
}

Status Done(BOOL ok) { return ok ? Status{} : StatusOf(GetLastError()); }

constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name itself, never what a marked link leads to.
win::FileHandle OpenItself(const std::wstring& path, DWORD access, DWORD share) {
  return win::FileHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace

TargetFolder::TargetFolder(const std::wstring& target) : shown_(target) {
  if (shown_.back() != L'\\' && shown_.back() != L'/') shown_ += L'\\';
  DWORD error = 0;
  const std::wstring full = win::FullPathName(target, error);
  if (full.empty()) throw WriteFailure(kCannotUseTarget, target, error);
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
  files_ = std::make_unique<TargetFiles>(shown_, root_, volumeLength_);
  placement_ = std::make_unique<Placement>(*files_);
}

// Entries are written below the working folder first: their paths must fit there too.
size_t TargetFolder::RootUnits() const { return files_->Path({kWorkingFolderName}).size(); }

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

std::wstring TargetFiles::Path(const Parts& parts) const {
  std::wstring path = root_;
  for (const std::string& part : parts) path += L'\\' + win::Widen(part);
  return path;
}

std::string TargetFiles::Shown(const Parts& parts) const {
  std::wstring shown = shown_;
  for (size_t i = 0; i < parts.size(); ++i) shown += (i ? L"\\" : L"") + win::Widen(parts[i]);
  return win32::Shown(shown);
}

const std::wstring& TargetFiles::RootFinal() {
  if (rootFinal_.empty()) {
    rootFinal_ = FolderFinalPath(root_.size() <= volumeLength_ ? root_ + L'\\' : root_);
    if (!rootFinal_.empty() && rootFinal_.back() == L'\\') rootFinal_.pop_back();
  }
  return rootFinal_;
}

// Whatever is opened or changed through the name must be there itself: a folder, or a file whose
// attributes are to be cleared, is checked against the path the system holds for it, for Wine
// lists a Unix link as what it leads to.
Found TargetFiles::Look(const Parts& path) {
  Found found;
  const std::wstring place = Path(path);
  WIN32_FIND_DATAW data;
  const win::FindHandle search(FindFirstFileExW(place.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
  if (!search) return found;
  found.name = win::Utf8(data.cFileName);
  found.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  found.attributes = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? kReadOnly : 0) |
                     (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN ? kHidden : 0) |
                     (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM ? kSystem : 0);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    found.kind = Found::Kind::MarkedLink;
    return found;
  }
  const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  if (folder || (data.dwFileAttributes & kKept)) {
    const win::FileHandle handle = OpenItself(place, FILE_READ_ATTRIBUTES, kShareAll);
    BY_HANDLE_FILE_INFORMATION info{};
    // The last part as the system spells it: an entry may reach an earlier one by its short name.
    std::wstring expected = RootFinal();
    for (size_t i = 0; i + 1 < path.size(); ++i) expected += L'\\' + win::Widen(path[i]);
    expected += L'\\' + std::wstring(data.cFileName);
    bool itself = false;
    if (handle && !RootFinal().empty() && !win::FinalPath(handle.get()).empty()) {
      itself = win::SamePath(win::FinalPath(handle.get()), expected);
    } else if (handle) {
      // A volume that names no path for a handle: the folder above must list this very item.
      const win::FileHandle parent = OpenItself(Path(Parts(path.begin(), path.end() - 1)),
                                                FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll);
      for (const win::Listed& listed : parent ? win::ListOpen(parent.get()) : std::vector<win::Listed>()) {
        if (listed.name == data.cFileName) itself = win::IsListed(handle.get(), parent.get(), listed);
      }
    }
    if (!itself || !GetFileInformationByHandle(handle.get(), &info) || (!folder && info.nNumberOfLinks > 1)) {
      found.kind = Found::Kind::Foreign;
      return found;
    }
  }
  found.kind = folder ? Found::Kind::Folder : Found::Kind::File;
  found.empty = folder && win::HoldsNothing(place);
  return found;
}

std::vector<std::pair<std::string, bool>> TargetFiles::List(const Parts& folder) {
  std::vector<std::pair<std::string, bool>> names;
  for (const auto& [name, attributes] : win::FolderEntries(Path(folder))) {
    names.emplace_back(win::Utf8(name), (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  }
  return names;
}

Status TargetFiles::MakeFolder(const Parts& path) { return Done(CreateDirectoryW(Path(path).c_str(), nullptr)); }

std::unique_ptr<OutputFile> TargetFiles::Create(const Parts& path, uint64_t size, bool replace, Status& status) {
  const std::wstring place = Path(path);
  win::FileHandle file(CreateFileW(place.c_str(), GENERIC_WRITE, 0, nullptr, replace ? CREATE_ALWAYS : CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    status = StatusOf(error);
    // A folder of the name refuses a file with access denied.
    if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(place.c_str()) != INVALID_FILE_ATTRIBUTES) {
      status.code = Status::Code::Exists;
    }
    return nullptr;
  }
  status = {};
  // Told by the name the user knows, without the working folder.
  const Parts entry(path.begin() + (path.empty() || path[0] != kWorkingFolderName ? 0 : 1), path.end());
  std::wstring shown = shown_;
  for (size_t i = 0; i < entry.size(); ++i) shown += (i ? L"\\" : L"") + win::Widen(entry[i]);
  return std::make_unique<WorkingFile>(std::move(file), std::move(shown), size);
}

Status TargetFiles::Remove(const Parts& path) {
  const std::wstring place = Path(path);
  const DWORD attributes = GetFileAttributesW(place.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return StatusOf(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Done(RemoveDirectoryW(place.c_str()));
  // Removing without asking covers a read-only, hidden or system file too; Look has made sure that
  // such a file is here itself. One that stays keeps its attributes.
  const bool cleared = (attributes & kKept) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                       SetFileAttributesW(place.c_str(), FILE_ATTRIBUTE_NORMAL);
  const Status removed = Done(DeleteFileW(place.c_str()));
  if (!removed.done() && cleared) SetFileAttributesW(place.c_str(), attributes);
  return removed;
}

Status TargetFiles::RemoveTree(const Parts& path) {
  const std::wstring place = Path(path);
  if (win::RemoveTree(place)) return {};
  const DWORD error = GetLastError();
  // What stays may be held by a program looking into the folder just then.
  return {Status::Code::Busy, error ? error : static_cast<uint32_t>(ERROR_DIR_NOT_EMPTY)};
}

Status TargetFiles::Move(const Parts& from, const Parts& to, bool replace) {
  return Done(MoveFileExW(Path(from).c_str(), Path(to).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0));
}

Status TargetFiles::SetAttributes(const Parts& path, uint32_t attributes) {
  const DWORD set = (attributes & kReadOnly ? FILE_ATTRIBUTE_READONLY : 0) |
                    (attributes & kHidden ? FILE_ATTRIBUTE_HIDDEN : 0) | (attributes & kSystem ? FILE_ATTRIBUTE_SYSTEM : 0);
  return Done(SetFileAttributesW(Path(path).c_str(), set ? set : FILE_ATTRIBUTE_NORMAL));
}

void TargetFiles::Adopt(const Parts& path) {
  // The permissions are reset as Explorer's "replace with inheritable permissions" does: no entries
  // of its own, and those the new folder hands down, to everything below it too. advapi32 is loaded
  // from System32 when first needed; a Windows without it has no permissions to adopt.
  using SetNamedSecurityInfo = DWORD(WINAPI*)(LPWSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL);
  if (!security_) security_.reset(LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  const auto set = security_ ? reinterpret_cast<SetNamedSecurityInfo>(reinterpret_cast<void*>(
                                   GetProcAddress(security_.get(), "SetNamedSecurityInfoW")))
                             : nullptr;
  if (!set) return;
  ACL none{ACL_REVISION, 0, sizeof(ACL), 0, 0};
  std::wstring place = Path(path);
  set(&place[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
      &none, nullptr);
}

namespace {

// The lock a run holds on its working folder: a named object, which the system takes away with the
// process, so that a killed run's folder is free. Named for the folder's identity (volume and file
// ID), the same whichever path leads to it; in the global namespace where the run may make one, so
// that runs of other logons see it too.
std::vector<std::wstring> LockNames(const std::wstring& folder) {
  const win::FileHandle handle = OpenItself(folder, FILE_READ_ATTRIBUTES, kShareAll);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle || !GetFileInformationByHandle(handle.get(), &info)) return {};
  wchar_t id[64];
  swprintf(id, 64, L"setup.dat %08lx-%08lx%08lx", info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
  return {std::wstring(L"Global\\") + id, std::wstring(L"Local\\") + id};
}

}  // namespace

Status TargetFiles::Hold(const Parts& folder) {
  const std::wstring path = Path(folder);
  for (const std::wstring& name : LockNames(path)) {
    held_.reset(CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!held_) continue;
    if (GetLastError() == ERROR_ALREADY_EXISTS) return {Status::Code::Busy, ERROR_ALREADY_EXISTS};
    return Done(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  }
  return StatusOf(GetLastError());
}

void TargetFiles::Release() { held_.reset(); }

Status TargetFiles::Probe(const Parts& folder) {
  for (const std::wstring& name : LockNames(Path(folder))) {
    const win::KernelHandle lock(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    // One this run may not open is there all the same.
    if (lock || GetLastError() == ERROR_ACCESS_DENIED) return {Status::Code::Busy, ERROR_BUSY};
  }
  return {};
}

std::string TargetFiles::ShortName(const Parts& folder) {
  const std::wstring path = Path(folder);
  std::wstring shortPath(path.size() + 1, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), &shortPath[0], static_cast<DWORD>(shortPath.size()));
  if (length == 0 || length >= shortPath.size()) return {};
  shortPath.resize(length);
  return win::Utf8(shortPath.substr(shortPath.rfind(L'\\') + 1));
}

void TargetFiles::MakeRoot() {
  std::vector<std::wstring> missing;
  std::wstring path = root_;
  for (;;) {
    const bool volume = path.size() <= volumeLength_;
    const DWORD attributes = GetFileAttributesW((volume ? path + L"\\" : path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) break;
    if (volume) throw WriteFailure(kCannotMakeFolder, WithoutPrefix(path), GetLastError());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      throw WriteFailure(kCannotMakeFolder, WithoutPrefix(path), ERROR_ALREADY_EXISTS);
    }
    missing.push_back(path);
    path.resize(path.rfind(L'\\'));
  }
  for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
    if (CreateDirectoryW(made->c_str(), nullptr)) {
      madeRoot_.push_back(*made);
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      throw WriteFailure(kCannotMakeFolder, WithoutPrefix(*made), GetLastError());
    }
  }
}

void TargetFiles::RemoveMadeRoot() {
  for (auto made = madeRoot_.rbegin(); made != madeRoot_.rend(); ++made) RemoveDirectoryW(made->c_str());
  madeRoot_.clear();
}

void TargetFiles::Pause(unsigned milliseconds) { Sleep(milliseconds); }

std::string TargetFiles::Reason(uint32_t system) const { return SystemMessage(system); }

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
