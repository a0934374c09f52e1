/*
 * Chooses a decoder from the first four bytes at the first Read and keeps it for later ones. The
 * decoder pulls its input through start_, which hands out the peeked bytes before it goes on to
 * the source, so it sees the archive from its very first byte.
 */
#include "compressed_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gzip_stream.h"
#include "zstd_stream.h"

namespace unpacker {

namespace {

// zstd's frame (0xFD2FB528) and skippable frames (0x184D2A50 to 0x184D2A5F), stored little-endian.
bool StartsZstd(const unsigned char* head, size_t size) {
  if (size < 4) return false;
  // The top byte is widened first, since 0xFD << 24 does not fit an int.
  const uint32_t magic = head[0] | head[1] << 8 | head[2] << 16 | uint32_t{head[3]} << 24;
  return magic == 0xFD2FB528u || (magic & 0xFFFFFFF0u) == 0x184D2A50u;
}

}  // namespace

size_t CompressedStream::Replayed::Peek() {
  // One Read may return fewer bytes than asked for without being at the end.
  while (headSize_ < sizeof head_) {
    const size_t got = source_.Read(head_ + headSize_, sizeof head_ - headSize_);
    if (got == 0) break;
    headSize_ += got;
  }
  return headSize_;
}

size_t CompressedStream::Replayed::Read(unsigned char* buffer, size_t size) {
  if (headPos_ < headSize_) {
    const size_t count = std::min(size, headSize_ - headPos_);
    std::memcpy(buffer, head_ + headPos_, count);
    headPos_ += count;
    return count;
  }
  return source_.Read(buffer, size);
}

size_t CompressedStream::Read(unsigned char* buffer, size_t size) {
  if (!decoder_) {
    const size_t peeked = start_.Peek();
    if (StartsZstd(start_.head(), peeked)) {
      decoder_ = std::make_unique<ZstdStream>(start_);
    } else {
      decoder_ = std::make_unique<GzipStream>(start_);
    }
  }
  return decoder_->Read(buffer, size);
}

}  // namespace unpacker
