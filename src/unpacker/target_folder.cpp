#include "target_folder.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include <aclapi.h>
#include <winternl.h>

#include <win/folders.h>
#include <win/handle.h>
#include <win/system.h>

#include <core/utf8.h>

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
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kCaseInsensitive = 0x40;  // OBJ_CASE_INSENSITIVE
// FILE_OPEN_FOR_BACKUP_INTENT: a folder or a file alike.
constexpr ULONG kEither = 0x4000;

Status StatusOfNt(NTSTATUS status) { return StatusOf(RtlNtStatusToDosError(status)); }

// A file or folder the run holds open, with the path the system holds for it (for the check that
// what a folder yields is itself where the folder lists it), and its name as the user knows it.
class HeldItem : public Item {
 public:
  HeldItem(HANDLE handle, std::wstring shown, bool staged)
      : handle(handle), final(win::FinalPath(handle)), shown(std::move(shown)), staged(staged) {
    if (!final.empty() && final.back() == L'\\') final.pop_back();
  }
  win::FileHandle handle;
  std::wstring final;
  std::wstring shown;  // the product's path as the user knows it, without the working folder
  bool staged;         // in the working folder, where the run made everything and may set permissions
};

HeldItem& Held(Item& item) { return static_cast<HeldItem&>(item); }

std::wstring Wide(const std::u16string& name) { return std::wstring(name.begin(), name.end()); }
std::u16string Narrow(const std::wstring& name) { return std::u16string(name.begin(), name.end()); }

// `name` in the open folder `parent`, looked up in that very folder: never by a path that could be
// swapped meanwhile.
NTSTATUS CreateIn(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG attributes, ULONG share,
                  ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR descriptor, HANDLE& handle) {
  UNICODE_STRING unicode{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                         static_cast<USHORT>(name.size() * sizeof(wchar_t)), const_cast<wchar_t*>(name.c_str())};
  OBJECT_ATTRIBUTES object{};
  object.Length = sizeof object;
  object.RootDirectory = parent;
  object.ObjectName = &unicode;
  object.Attributes = kCaseInsensitive;
  object.SecurityDescriptor = descriptor;
  IO_STATUS_BLOCK io{};
  handle = INVALID_HANDLE_VALUE;
  return NtCreateFile(&handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share, disposition,
                      options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

// What a step needs to know of an open item. Asked of the system in the classes that hold it
// alone: asked all at once (GetFileInformationByHandle), Wine also works out the item's whole path,
// which made staging a product of many small files several times slower than writing it.
struct Facts {
  DWORD attributes = 0;
  uint64_t size = 0;
  ULONG links = 0;
  Identity identity;
};

// Whether the system told; GetLastError says why not.
bool FactsOf(HANDLE handle, Facts& facts) {
  IO_STATUS_BLOCK io{};
  FILE_BASIC_INFORMATION basic{};
  FILE_INTERNAL_INFORMATION internal{};
  FILE_STANDARD_INFORMATION standard{};
  NTSTATUS status = NtQueryInformationFile(handle, &io, &basic, sizeof basic, FileBasicInformation);
  if (NT_SUCCESS(status)) {
    status = NtQueryInformationFile(handle, &io, &internal, sizeof internal, FileInternalInformation);
  }
  if (NT_SUCCESS(status)) {
    status = NtQueryInformationFile(handle, &io, &standard, sizeof standard, FileStandardInformation);
  }
  if (!NT_SUCCESS(status)) {
    SetLastError(RtlNtStatusToDosError(status));
    return false;
  }
  facts.attributes = basic.FileAttributes;
  facts.size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  facts.links = standard.NumberOfLinks;
  facts.identity = {static_cast<uint64_t>(internal.IndexNumber.QuadPart),
                    static_cast<uint64_t>(basic.CreationTime.QuadPart)};
  return true;
}

uint32_t KeptOf(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_READONLY ? kReadOnly : 0) | (attributes & FILE_ATTRIBUTE_HIDDEN ? kHidden : 0) |
         (attributes & FILE_ATTRIBUTE_SYSTEM ? kSystem : 0);
}

// A security identifier of the system's own, or of the run's user.
std::vector<unsigned char> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  std::vector<unsigned char> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  sid.resize(size);
  return sid;
}

std::vector<unsigned char> UserSid() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const win::KernelHandle owned(token);
  std::vector<unsigned char> user(256);
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size)) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(bytes, bytes + GetLengthSid(sid));
}

// Those who may use the working folder: the run's user, SYSTEM and Administrators, as Windows' own
// installer services guard their staging; everything made in it inherits that, and nothing of the
// target's permissions reaches it.
std::vector<std::vector<unsigned char>> Guardians() {
  return {UserSid(), WellKnownSid(WinLocalSystemSid), WellKnownSid(WinBuiltinAdministratorsSid)};
}

// The guarded folder's security descriptor: a protected access list of full control for each.
class GuardedDescriptor {
 public:
  GuardedDescriptor() : acl_(1024) {
    sids_ = Guardians();
    ok_ = InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
          InitializeAcl(reinterpret_cast<ACL*>(acl_.data()), static_cast<DWORD>(acl_.size()), ACL_REVISION);
    for (auto& sid : sids_) {
      ok_ = ok_ && !sid.empty() &&
            AddAccessAllowedAceEx(reinterpret_cast<ACL*>(acl_.data()), ACL_REVISION,
                                  OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, sid.data());
    }
    ok_ = ok_ && SetSecurityDescriptorDacl(&descriptor_, TRUE, reinterpret_cast<ACL*>(acl_.data()), FALSE);
    descriptor_.Control |= SE_DACL_PROTECTED;
  }
  PSECURITY_DESCRIPTOR get() { return ok_ ? &descriptor_ : nullptr; }

 private:
  SECURITY_DESCRIPTOR descriptor_{};
  std::vector<unsigned char> acl_;
  std::vector<std::vector<unsigned char>> sids_;
  bool ok_ = false;
};

}  // namespace

ItemPtr TargetFolder::OpenTarget(bool make, Status& status) {
  if (make) MakeTarget();
  const std::wstring path = root_.size() <= volumeLength_ ? root_ + L'\\' : root_;
  HANDLE handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE, kShareAll,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    status = StatusOf(GetLastError());
    if (status.code == Status::Code::Missing && !make) return nullptr;
    throw WriteFailure(kCannotUseTarget, shown_, GetLastError());
  }
  status = {};
  return std::make_unique<HeldItem>(handle, shown_, false);
}

ItemPtr TargetFolder::Open(Item& folder, const std::u16string& name, Found& found, Status& status) {
  found = {};
  HeldItem& parent = Held(folder);
  const std::wstring wide = Wide(name);
  // Only what the run made may have its permissions reset; in the target, the right to delete and
  // rename is what a step needs, and a look makes do without it.
  const ACCESS_MASK look = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE | READ_CONTROL;
  const ACCESS_MASK step = look | DELETE | FILE_WRITE_ATTRIBUTES | (parent.staged ? WRITE_DAC : 0);
  HANDLE handle;
  const ULONG itself = kEither | FILE_OPEN_REPARSE_POINT;
  NTSTATUS opened = CreateIn(parent.handle.get(), wide, step, 0, kShareAll, FILE_OPEN, itself, nullptr, handle);
  if (RtlNtStatusToDosError(opened) == ERROR_ACCESS_DENIED && !parent.staged) {
    opened = CreateIn(parent.handle.get(), wide, look, 0, kShareAll, FILE_OPEN, itself, nullptr, handle);
  }
  if (!NT_SUCCESS(opened)) {
    status = StatusOfNt(opened);
    return nullptr;
  }
  auto item = std::make_unique<HeldItem>(handle, parent.shown + wide, parent.staged);
  Facts facts;
  if (!FactsOf(handle, facts)) {
    status = StatusOf(GetLastError());
    return nullptr;
  }
  status = {};
  found.identity = facts.identity;
  found.size = facts.size;
  found.attributes = KeptOf(facts.attributes);
  const bool isFolder = facts.attributes & FILE_ATTRIBUTE_DIRECTORY;
  if (isFolder) item->shown += L'\\';
  // The name as the file system spells it: its own case, its long name for a short one.
  const size_t slash = item->final.rfind(L'\\');
  found.name = slash == std::wstring::npos ? name : Narrow(item->final.substr(slash + 1));
  if (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    found.kind = Found::Kind::MarkedLink;
    return item;
  }
  // What a name yields must be itself where the folder lists it: Wine opens what a Unix link leads
  // to. Where the system names no path, the folder's list must hold this very item.
  bool isItself;
  if (!item->final.empty() && !parent.final.empty()) {
    isItself = slash != std::wstring::npos && win::SamePath(item->final.substr(0, slash), parent.final);
  } else {
    // There the list also gives the long name for a short one.
    std::vector<Listed> names;
    isItself = false;
    if (List(folder, names).done()) {
      for (const Listed& listed : names) {
        if (listed.identity != found.identity) continue;
        isItself = true;
        found.name = listed.name;
      }
    }
  }
  if (!isItself) {
    found.kind = Found::Kind::Foreign;
    return item;
  }
  found.otherNames = !isFolder && facts.links > 1;
  found.kind = isFolder ? Found::Kind::Folder : Found::Kind::File;
  return item;
}

Status TargetFolder::List(Item& folder, std::vector<Listed>& names) {
  names.clear();
  std::vector<unsigned char> buffer(64 * 1024);
  auto kind = FileIdBothDirectoryRestartInfo;
  const HANDLE handle = Held(folder).handle.get();
  while (GetFileInformationByHandleEx(handle, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
    kind = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      const std::u16string name(reinterpret_cast<const char16_t*>(entry->FileName),
                                entry->FileNameLength / sizeof(wchar_t));
      if (name != u"." && name != u"..") {
        const Identity identity{static_cast<uint64_t>(entry->FileId.QuadPart),
                                static_cast<uint64_t>(entry->CreationTime.QuadPart)};
        names.push_back({name, (entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, identity});
      }
      if (!entry->NextEntryOffset) break;
      at += entry->NextEntryOffset;
    }
  }
  const DWORD error = GetLastError();
  return error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND ? Status{} : Status{Status::Code::Failed, error};
}

ItemPtr TargetFolder::MakeFolder(Item& folder, const std::u16string& name, bool guarded, Identity& identity,
                                 Status& status) {
  HeldItem& parent = Held(folder);
  GuardedDescriptor descriptor;
  if (guarded && !descriptor.get()) {
    status = StatusOf(GetLastError());
    return nullptr;
  }
  HANDLE handle;
  const NTSTATUS made =
      CreateIn(parent.handle.get(), Wide(name),
               FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_READ_ATTRIBUTES |
                   FILE_WRITE_ATTRIBUTES | DELETE | READ_CONTROL | WRITE_DAC,
               guarded ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL, kShareAll, FILE_CREATE, FILE_DIRECTORY_FILE,
               guarded ? descriptor.get() : nullptr, handle);
  if (!NT_SUCCESS(made)) {
    status = StatusOfNt(made);
    return nullptr;
  }
  auto item = std::make_unique<HeldItem>(handle, guarded ? shown_ : parent.shown + Wide(name) + L'\\',
                                         guarded || parent.staged);
  Facts facts;
  const bool told = FactsOf(handle, facts);
  identity = facts.identity;
  // Hidden as it is made where the file system takes the attribute; set where it did not.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN;
  if (!told ||
      (guarded && !(facts.attributes & FILE_ATTRIBUTE_HIDDEN) &&
       !SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic))) {
    status = StatusOf(GetLastError());
    win::DeleteOpened(handle);
    return nullptr;
  }
  status = {};
  return item;
}

std::unique_ptr<OutputFile> TargetFolder::MakeFile(Item& folder, const std::u16string& name, uint64_t size,
                                                   Identity& identity, Status& status) {
  HeldItem& parent = Held(folder);
  HANDLE handle;
  const NTSTATUS made = CreateIn(parent.handle.get(), Wide(name), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                 FILE_ATTRIBUTE_NORMAL, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY,
                                 nullptr, handle);
  if (!NT_SUCCESS(made)) {
    status = StatusOfNt(made);
    return nullptr;
  }
  win::FileHandle file(handle);
  Facts facts;
  if (!FactsOf(handle, facts)) {
    status = StatusOf(GetLastError());
    return nullptr;
  }
  identity = facts.identity;
  status = {};
  return std::make_unique<WorkingFile>(std::move(file), parent.shown + Wide(name), size);
}

Status TargetFolder::Delete(Item& item) { return Done(win::DeleteOpened(Held(item).handle.get())); }

Status TargetFolder::Rename(Item& item, Item& folder, const std::u16string& name, bool replace) {
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = replace;
  rename->RootDirectory = Held(folder).handle.get();
  rename->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), reinterpret_cast<char16_t*>(rename->FileName));
  IO_STATUS_BLOCK io{};
  const NTSTATUS renamed = NtSetInformationFile(Held(item).handle.get(), &io, rename,
                                                static_cast<ULONG>(buffer.size()), FileRenameInformation);
  if (!NT_SUCCESS(renamed)) return StatusOfNt(renamed);
  Held(item).final = win::FinalPath(Held(item).handle.get());
  return {};
}

Status TargetFolder::SetAttributes(Item& item, uint32_t attributes) {
  const DWORD set = (attributes & kReadOnly ? FILE_ATTRIBUTE_READONLY : 0) |
                    (attributes & kHidden ? FILE_ATTRIBUTE_HIDDEN : 0) |
                    (attributes & kSystem ? FILE_ATTRIBUTE_SYSTEM : 0);
  FILE_BASIC_INFO basic{};  // times of 0 are left as they are
  basic.FileAttributes = set ? set : FILE_ATTRIBUTE_NORMAL;
  return Done(SetFileInformationByHandle(Held(item).handle.get(), FileBasicInfo, &basic, sizeof basic));
}

Status TargetFolder::Adopt(Item& item) {
  // Reset as Explorer's "replace with inheritable permissions" does: no entries of its own, and
  // those its new folder hands down, to everything below it too.
  ACL none{ACL_REVISION, 0, sizeof(ACL), 0, 0};
  const DWORD error = SetSecurityInfo(Held(item).handle.get(), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &none, nullptr);
  return error == ERROR_SUCCESS ? Status{} : Status{Status::Code::Failed, error};
}

ItemPtr TargetFolder::Lock(Item& folder, const std::u16string& name, bool make, Status& status) {
  HANDLE handle;
  const NTSTATUS opened = CreateIn(Held(folder).handle.get(), Wide(name), GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES,
                                   FILE_ATTRIBUTE_NORMAL, 0, make ? FILE_OPEN_IF : FILE_OPEN,
                                   FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, nullptr, handle);
  if (!NT_SUCCESS(opened)) {
    status = StatusOfNt(opened);
    if (RtlNtStatusToDosError(opened) == ERROR_SHARING_VIOLATION) status.code = Status::Code::Busy;
    return nullptr;
  }
  auto lock = std::make_unique<HeldItem>(handle, std::wstring(), true);
  // A lock is deleted with its folder: it must be a plain file in that folder, never what a link
  // leads to.
  Facts facts;
  const bool told = FactsOf(handle, facts);
  const size_t slash = lock->final.rfind(L'\\');
  const std::wstring& parent = Held(folder).final;
  if (!told || (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (!lock->final.empty() && !parent.empty() &&
       (slash == std::wstring::npos || !win::SamePath(lock->final.substr(0, slash), parent)))) {
    status = {Status::Code::Failed, ERROR_CANT_ACCESS_FILE};
    return nullptr;
  }
  status = {};
  return lock;
}

// A folder another user made has that user as its owner: a lock in it is nobody's run. (The
// protected access list a run gives its folder is not asked for: Wine keeps none.)
Status TargetFolder::Guarded(Item& folder, bool& guarded) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetSecurityInfo(Held(folder).handle.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                      nullptr, nullptr, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return {Status::Code::Failed, error};
  guarded = false;
  for (auto& sid : Guardians()) guarded = guarded || (!sid.empty() && owner && EqualSid(owner, sid.data()));
  LocalFree(descriptor);
  return {};
}

std::u16string TargetFolder::ShortName(Item& folder) {
  const std::wstring& path = Held(folder).final;
  if (path.empty()) return {};
  std::wstring shortPath(path.size() + 1, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), &shortPath[0], static_cast<DWORD>(shortPath.size()));
  if (length == 0 || length >= shortPath.size()) return {};
  shortPath.resize(length);
  return Narrow(shortPath.substr(shortPath.rfind(L'\\') + 1));
}

void TargetFolder::MakeTarget() {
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
      madeTarget_.push_back(*made);
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      throw WriteFailure(kCannotMakeFolder, WithoutPrefix(*made), GetLastError());
    }
  }
}

void TargetFolder::RemoveMadeTarget() {
  for (auto made = madeTarget_.rbegin(); made != madeTarget_.rend(); ++made) RemoveDirectoryW(made->c_str());
  madeTarget_.clear();
}

// Entries are written below the working folder first: their paths must fit there too.
size_t TargetFolder::RootUnits() const { return root_.size() + 1 + core::Utf16Length(kWorkingFolderName); }

Status TargetFolder::FreeRoom(uint64_t& free) const {
  ULARGE_INTEGER available, total, all;
  if (!GetDiskFreeSpaceExW(DeepestExisting().c_str(), &available, &total, &all)) return StatusOf(GetLastError());
  free = available.QuadPart;
  return {};
}

void TargetFolder::Pause(unsigned milliseconds) { Sleep(milliseconds); }

std::string TargetFolder::Reason(uint32_t system) const { return SystemMessage(system); }

std::string TargetFolder::Shown(const std::u16string& path) const { return win32::Shown(shown_ + Wide(path)); }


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
}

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
