#include "folders.h"

#include "handle.h"

#include <vector>

namespace win {

std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  if (length >= path.size()) {
    path.resize(length);
    length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  }
  if (length > 0 && length < path.size()) return path.substr(0, length);
  // Wine answers only for a path within MAX_PATH; the object's own name ("\??\C:\...") says the
  // same for any length. Looked up, as nothing else here needs ntdll.
  using QueryObject = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<QueryObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  struct Name {
    USHORT length, maximumLength;
    wchar_t* buffer;
  };
  std::vector<unsigned char> info(sizeof(Name) + 65536 * sizeof(wchar_t));
  ULONG got = 0;
  if (!query || query(handle, 1 /* ObjectNameInformation */, info.data(), static_cast<ULONG>(info.size()), &got) < 0) {
    return {};
  }
  const Name* name = reinterpret_cast<const Name*>(info.data());
  const std::wstring nt(name->buffer, name->length / sizeof(wchar_t));
  return nt.compare(0, 4, L"\\??\\") == 0 ? L"\\\\?\\" + nt.substr(4) : std::wstring();
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Deletes the open name. A read-only file with one name loses the attribute first. One with more
// names keeps it, for it is the other names' too: the system is asked to ignore it, and where it
// cannot (Wine), the attribute is cleared only while the name is marked and set again before the
// name goes.
bool DeleteOpened(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  }
  if (info.nNumberOfLinks > 1) {
    // FILE_DISPOSITION_INFO_EX: delete, POSIX semantics, ignore the read-only attribute.
    struct { DWORD Flags; } ex{0x1 | 0x2 | 0x10};
    if (SetFileInformationByHandle(handle, static_cast<FILE_INFO_BY_HANDLE_CLASS>(21), &ex, sizeof ex)) return true;
  }
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = (info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_ARCHIVE;
  if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) return false;
  const bool marked = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  if (info.nNumberOfLinks > 1 || !marked) {
    basic.FileAttributes = info.dwFileAttributes;
    SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  }
  return marked;
}

}  // namespace win
