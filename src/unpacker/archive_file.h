#pragma once
// The archive file, read once from its first byte as the run's source of compressed bytes.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include <win/handle.h>

#include "byte_streams.h"
#include "failure.h"

namespace unpacker::win32 {

class ArchiveFile : public ByteSource {
 public:
  // Shared for reading only, so that nobody changes it while it is read.
  explicit ArchiveFile(const std::wstring& path);

  // A stop asked for is noticed here, before each piece. Throws Failure(Read).
  size_t Read(unsigned char* buffer, size_t size) override;

  uint64_t read() const { return read_; }
  uint64_t size() const { return size_; }

 private:
  Failure Failed(const char* what) const;

  std::wstring path_;
  win::FileHandle file_;
  std::atomic<uint64_t> read_{0};  // by the thread that decodes; for the progress
  uint64_t size_ = 0;
};

}  // namespace unpacker::win32
