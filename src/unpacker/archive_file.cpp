#include "archive_file.h"

#include "interruption.h"
#include "messages.h"
#include "win_files.h"

namespace unpacker::win32 {

ArchiveFile::ArchiveFile(const std::wstring& path)
    : path_(path),
      file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                        nullptr)) {
  if (!file_) throw Failed(kCannotOpenArchive);
  LARGE_INTEGER size;
  // Only a file has a size to measure the reading by; what a pipe says is what it holds now.
  if (GetFileType(file_.get()) == FILE_TYPE_DISK && GetFileSizeEx(file_.get(), &size)) {
    size_ = static_cast<uint64_t>(size.QuadPart);
  }
}

size_t ArchiveFile::Read(unsigned char* buffer, size_t size) {
  interruption::ThrowIfRequested();
  DWORD got = 0;
  if (!ReadFile(file_.get(), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    // An archive read from a pipe ends when its writer closes it; one cut short fails the checks.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    throw Failed(kCannotReadArchive);
  }
  read_ += got;
  return got;
}

Failure ArchiveFile::Failed(const char* what) const {
  const DWORD code = GetLastError();
  return Failure(Failure::Kind::Read, FileFailure(what, Shown(path_), SystemMessage(code)), code);
}

}  // namespace unpacker::win32
