#pragma once
// Inflating a gzip-compressed tar archive with zlib. Portable.
#include <cstddef>
#include <memory>

#include "byte_streams.h"

namespace unpacker {

// Inflates one gzip member or several in a row, and accepts zero bytes after the last one (tapes and
// some copy tools pad files so). zlib checks each member's CRC and length as its trailer goes by, so
// corrupt data is certain to be noticed only once the stream has been read to its end (see
// TarReader::Finish).
class GzipStream : public TarBytes {
 public:
  explicit GzipStream(ByteSource& source);
  ~GzipStream() override;
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  size_t Read(unsigned char* buffer, size_t size) override;

 private:
  void SkipPadding();

  struct State;
  ByteSource& source_;
  std::unique_ptr<State> state_;
};

}  // namespace unpacker
