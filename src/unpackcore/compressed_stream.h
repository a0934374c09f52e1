#pragma once
// The archive's tar bytes, whichever way it is compressed: its first bytes name the format. Portable.
#include <cstddef>
#include <memory>

#include "byte_streams.h"

namespace unpacker {

// Decodes zstd when the archive starts with a zstd frame (a skippable one too) and inflates gzip
// otherwise, so that anything else fails as gzip data does. The format is chosen at the first Read,
// in the thread that reads.
class CompressedStream : public TarBytes {
 public:
  explicit CompressedStream(ByteSource& source) : start_(source) {}

  size_t Read(unsigned char* buffer, size_t size) override;

 private:
  // The source, with the bytes read to choose the format handed out again first.
  class Replayed : public ByteSource {
   public:
    explicit Replayed(ByteSource& source) : source_(source) {}
    size_t Read(unsigned char* buffer, size_t size) override;
    size_t Peek();  // reads the first bytes; returns how many there are (fewer at a short file)
    const unsigned char* head() const { return head_; }

   private:
    ByteSource& source_;
    unsigned char head_[4] = {};
    size_t headSize_ = 0, headPos_ = 0;
  };

  Replayed start_;
  std::unique_ptr<TarBytes> decoder_;
};

}  // namespace unpacker
