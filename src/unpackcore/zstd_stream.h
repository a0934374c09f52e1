#pragma once
// Decoding a zstd-compressed tar archive with zstd's reference library. Portable.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "byte_streams.h"

namespace unpacker {

// The largest window a frame may ask for (zstd's --long=27). The decoder holds that much of what it
// has decoded, in one piece, which a 32-bit process still finds.
constexpr int kZstdMaxWindowLog = 27;
constexpr uint64_t kZstdMaxWindow = uint64_t{1} << kZstdMaxWindowLog;

// Decodes zstd frames one after another as one stream, skips skippable frames, and accepts zero
// bytes after the last frame as GzipStream does. Each frame's header is read before the decoder
// sees it: a frame without a content checksum (nothing would then notice damaged data) or with a
// window above kZstdMaxWindow is refused before any memory is taken for it. The checksum covers the
// frame and comes at its end, so damage is certain to be noticed only once the stream has been read
// to its end (see TarReader::Finish).
class ZstdStream : public TarBytes {
 public:
  explicit ZstdStream(ByteSource& source);
  ~ZstdStream() override;
  ZstdStream(const ZstdStream&) = delete;
  ZstdStream& operator=(const ZstdStream&) = delete;

  size_t Read(unsigned char* buffer, size_t size) override;

 private:
  struct State;
  size_t Fill(size_t wanted);
  void StartFrame();
  void Skip(uint64_t count);
  void SkipPadding();

  ByteSource& source_;
  std::unique_ptr<State> state_;
};

}  // namespace unpacker
