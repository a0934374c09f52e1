#pragma once
// The archive's bytes as they come (ByteSource) and decoded into tar (TarBytes). Portable.
#include <cstddef>

namespace unpacker {

// Where the compressed bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes and returns how many; 0 only at the end. Throws Failure(Read).
  virtual size_t Read(unsigned char* buffer, size_t size) = 0;
};

// The tar bytes of an archive, decoded.
class TarBytes {
 public:
  virtual ~TarBytes() = default;
  // Fills `buffer` completely unless the stream ends first; returns the count. Throws Failure when
  // the input ends inside a member or frame or is not data of its format.
  virtual size_t Read(unsigned char* buffer, size_t size) = 0;
};

}  // namespace unpacker
