#pragma once
// Decoding the archive (zstd or gzip) on a thread of its own while the files are written, so that a
// reading costs about what writing the files does.
#include <windows.h>

#include <exception>
#include <memory>
#include <vector>

#include <win/handle.h>

#include "byte_streams.h"
#include "compressed_stream.h"

namespace unpacker {

// The archive's tar bytes, decoded by a worker thread into a few blocks ahead of the reader; the
// worker stops when they are full. A failure of the worker (a damaged archive, a read error, an
// interruption) reaches the reader where it happened in the stream, after the bytes before it.
class ReadAhead : public TarBytes {
 public:
  explicit ReadAhead(ByteSource& source);
  ~ReadAhead() override;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  size_t Read(unsigned char* buffer, size_t size) override;

 private:
  static constexpr size_t kBlocks = 4;
  static constexpr size_t kBlockSize = 512 * 1024;

  struct Block {
    std::vector<unsigned char> data = std::vector<unsigned char>(kBlockSize);
    size_t size = 0;
  };

  static DWORD WINAPI Work(void* self);
  void Decode();

  CompressedStream stream_;
  Block blocks_[kBlocks];
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  size_t filled_ = 0;     // blocks filled by the worker so far
  size_t taken_ = 0;      // blocks read to their end so far
  bool ended_ = false;    // the worker has filled its last block, or failed
  bool stopping_ = false; // the reader has gone
  std::exception_ptr failure_;
  size_t offset_ = 0;     // read of the current block
  win::KernelHandle thread_;
};

}  // namespace unpacker
