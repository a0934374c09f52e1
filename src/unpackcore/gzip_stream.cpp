#include "gzip_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "messages.h"

namespace unpacker {

struct GzipStream::State {
  z_stream z{};
  unsigned char input[64 * 1024];
  bool sawMember = false;
  bool inMember = false;
  bool ended = false;
};

GzipStream::GzipStream(ByteSource& source) : source_(source), state_(std::make_unique<State>()) {
  // 16 + MAX_WBITS: gzip framing only, with its CRC and length checked at each member's end.
  if (inflateInit2(&state_->z, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
}

GzipStream::~GzipStream() { inflateEnd(&state_->z); }

size_t GzipStream::Read(unsigned char* buffer, size_t size) {
  State& s = *state_;
  size_t done = 0;
  while (done < size && !s.ended) {
    if (s.z.avail_in == 0) {
      const size_t got = source_.Read(s.input, sizeof s.input);
      if (got == 0) {
        if (s.inMember || !s.sawMember) throw TruncatedArchive();
        s.ended = true;
        break;
      }
      s.z.next_in = s.input;
      s.z.avail_in = static_cast<uInt>(got);
    }
    // No gzip member starts with a zero byte: after a member, one means padding to the end.
    if (s.sawMember && !s.inMember && s.z.next_in[0] == 0) {
      SkipPadding();
      s.ended = true;
      break;
    }
    s.sawMember = s.inMember = true;
    const uInt room = static_cast<uInt>(std::min<size_t>(size - done, UINT_MAX));
    s.z.next_out = buffer + done;
    s.z.avail_out = room;
    const int rc = inflate(&s.z, Z_NO_FLUSH);
    done += room - s.z.avail_out;
    if (rc == Z_STREAM_END) {
      // Another member may follow; anything else after it fails as a bad header.
      inflateReset(&s.z);
      s.inMember = false;
    } else if (rc == Z_MEM_ERROR) {
      throw std::bad_alloc();
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      throw CorruptArchive(InflateFailed(s.z.msg));
    }
  }
  return done;
}

void GzipStream::SkipPadding() {
  State& s = *state_;
  for (;;) {
    if (!std::all_of(s.z.next_in, s.z.next_in + s.z.avail_in, [](unsigned char b) { return b == 0; })) {
      throw CorruptArchive(kDataAfterArchive);
    }
    s.z.avail_in = static_cast<uInt>(source_.Read(s.input, sizeof s.input));
    s.z.next_in = s.input;
    if (s.z.avail_in == 0) return;
  }
}

}  // namespace unpacker
