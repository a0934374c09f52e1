#include "zstd_stream.h"

#define ZSTD_STATIC_LINKING_ONLY  // the frame header's fields, read before decoding
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "messages.h"

namespace unpacker {

namespace {

struct FreeDecoder {
  void operator()(ZSTD_DCtx* decoder) const { ZSTD_freeDCtx(decoder); }
};

}  // namespace

struct ZstdStream::State {
  std::unique_ptr<ZSTD_DCtx, FreeDecoder> decoder;  // made for the first frame that needs it
  unsigned char input[64 * 1024];
  size_t pos = 0, end = 0;  // the bytes of `input` not yet used
  bool sourceEnded = false;
  bool sawFrame = false;
  bool inFrame = false;
  bool ended = false;
};

ZstdStream::ZstdStream(ByteSource& source) : source_(source), state_(std::make_unique<State>()) {}

ZstdStream::~ZstdStream() = default;

// Makes at least `wanted` unused bytes lie in the input, as far as the source has them; returns how
// many there are.
size_t ZstdStream::Fill(size_t wanted) {
  State& s = *state_;
  if (s.end - s.pos >= wanted || s.sourceEnded) return s.end - s.pos;
  std::memmove(s.input, s.input + s.pos, s.end - s.pos);
  s.end -= s.pos;
  s.pos = 0;
  while (s.end < wanted) {
    const size_t got = source_.Read(s.input + s.end, sizeof s.input - s.end);
    if (got == 0) {
      s.sourceEnded = true;
      break;
    }
    s.end += got;
  }
  return s.end;
}

// At a frame's first byte, or the stream's end.
void ZstdStream::StartFrame() {
  State& s = *state_;
  const size_t available = Fill(ZSTD_FRAMEHEADERSIZE_MAX);
  if (available == 0) {
    if (!s.sawFrame) throw TruncatedArchive();
    s.ended = true;
    return;
  }
  // No frame starts with a zero byte: after a frame, one means padding to the end.
  if (s.sawFrame && s.input[s.pos] == 0) {
    SkipPadding();
    s.ended = true;
    return;
  }
  ZSTD_frameHeader header;
  const size_t rc = ZSTD_getFrameHeader(&header, s.input + s.pos, available);
  if (ZSTD_isError(rc) && ZSTD_getErrorCode(rc) == ZSTD_error_frameParameter_windowTooLarge) {
    // Beyond what the library can hold at all; the descriptor byte after the frame's flags says how far.
    const unsigned descriptor = s.input[s.pos + 5];
    const uint64_t base = uint64_t{1} << (10 + (descriptor >> 3));
    throw Failure(Failure::Kind::Corrupt, ZstdWindowTooLarge(base + base / 8 * (descriptor & 7), kZstdMaxWindow));
  }
  if (ZSTD_isError(rc)) {
    // Not a frame at all after a frame: something else was appended. A frame's damaged header is not.
    const bool appended = s.sawFrame && ZSTD_getErrorCode(rc) == ZSTD_error_prefix_unknown;
    throw CorruptArchive(appended ? std::string(kDataAfterArchive) : InflateFailed(ZSTD_getErrorName(rc)));
  }
  if (rc != 0) throw TruncatedArchive();  // the source ended inside the header
  s.sawFrame = true;
  if (header.frameType == ZSTD_skippableFrame) {
    Skip(uint64_t{ZSTD_SKIPPABLEHEADERSIZE} + header.frameContentSize);
    return;
  }
  if (header.windowSize > kZstdMaxWindow) {
    throw Failure(Failure::Kind::Corrupt, ZstdWindowTooLarge(header.windowSize, kZstdMaxWindow));
  }
  if (!header.checksumFlag) throw Failure(Failure::Kind::Corrupt, kZstdNoChecksum);
  if (!s.decoder) {
    s.decoder.reset(ZSTD_createDCtx());
    if (!s.decoder) throw std::bad_alloc();
    // The library's own guard, should a header ever read differently there.
    ZSTD_DCtx_setParameter(s.decoder.get(), ZSTD_d_windowLogMax, kZstdMaxWindowLog);
  }
  s.inFrame = true;
}

void ZstdStream::Skip(uint64_t count) {
  State& s = *state_;
  while (count > 0) {
    if (s.pos == s.end && Fill(1) == 0) throw TruncatedArchive();
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, s.end - s.pos));
    s.pos += chunk;
    count -= chunk;
  }
}

void ZstdStream::SkipPadding() {
  State& s = *state_;
  for (;;) {
    if (!std::all_of(s.input + s.pos, s.input + s.end, [](unsigned char b) { return b == 0; })) {
      throw CorruptArchive(kDataAfterArchive);
    }
    s.pos = s.end = 0;
    if (Fill(1) == 0) return;
  }
}

size_t ZstdStream::Read(unsigned char* buffer, size_t size) {
  State& s = *state_;
  size_t done = 0;
  while (done < size && !s.ended) {
    if (!s.inFrame) {
      StartFrame();
      continue;
    }
    if (s.pos == s.end) Fill(1);
    ZSTD_inBuffer in = {s.input + s.pos, s.end - s.pos, 0};
    ZSTD_outBuffer out = {buffer + done, size - done, 0};
    const size_t rc = ZSTD_decompressStream(s.decoder.get(), &out, &in);
    s.pos += in.pos;
    done += out.pos;
    if (ZSTD_isError(rc)) {
      switch (ZSTD_getErrorCode(rc)) {
        case ZSTD_error_memory_allocation: throw std::bad_alloc();
        case ZSTD_error_checksum_wrong: throw CorruptArchive(kZstdChecksumMismatch);
        default: throw CorruptArchive(InflateFailed(ZSTD_getErrorName(rc)));
      }
    }
    if (rc == 0) {
      s.inFrame = false;  // decoded, checked and handed out whole; another frame may follow
    } else if (in.pos == 0 && out.pos == 0 && s.sourceEnded) {
      throw TruncatedArchive();  // the decoder wants more than the source has
    }
  }
  return done;
}

}  // namespace unpacker
