// Archives compressed with zstd, as scripts/make-kit.sh makes them by default, beside the gzip ones
// the other tests use: what installs, and damaged or hostile streams, which change nothing.
#define ZSTD_STATIC_LINKING_ONLY  // the frame header, to check and to forge the fixtures
#include <zstd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "archive_builder.h"
#include "memory_target.h"
#include "zstd_stream.h"

namespace {

using namespace unpacker::testing;
using unpacker::Failure;
using Files = std::map<std::string, std::string>;

std::string RandomText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, ' ');
  for (char& c : text) c = "abcdefgh \n"[random() % 10];  // compressible, yet many blocks
  return text;
}

const std::string& ProductTar() {
  static const std::string tar = Tar({{"./", '5', ""},
                                      {"./readme.txt", '0', "Melovar 1.3\r\n"},
                                      {"./docs/čtěte mě.txt", '0', "Přečtěte si mě.\n"},
                                      {"./empty.txt", '0', ""},
                                      {"./bin/data.bin", '0', RandomText(300000, 3)}});
  return tar;
}

const Files& ProductFiles() {
  static const Files files = {{"readme.txt", "Melovar 1.3\r\n"},
                              {"docs/čtěte mě.txt", "Přečtěte si mě.\n"},
                              {"empty.txt", ""},
                              {"bin/data.bin", RandomText(300000, 3)}};
  return files;
}

struct Options {
  int level = 3;
  bool checksum = true;
  int windowLog = 0;      // 0: the level's own, fitted to the size when that is known
  bool knownSize = true;  // the header states the content size (a file, not a pipe)
};

// One frame, as the zstd tool or bsdtar writes it.
std::string Zstd(const std::string& raw, const Options& options = {}) {
  const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> encoder(ZSTD_createCCtx(), ZSTD_freeCCtx);
  ZSTD_CCtx_setParameter(encoder.get(), ZSTD_c_compressionLevel, options.level);
  ZSTD_CCtx_setParameter(encoder.get(), ZSTD_c_checksumFlag, options.checksum ? 1 : 0);
  if (options.windowLog) {
    ZSTD_CCtx_setParameter(encoder.get(), ZSTD_c_windowLog, options.windowLog);
    ZSTD_CCtx_setParameter(encoder.get(), ZSTD_c_enableLongDistanceMatching, 1);
  }
  if (options.knownSize) ZSTD_CCtx_setPledgedSrcSize(encoder.get(), raw.size());
  std::string out(ZSTD_compressBound(raw.size()), '\0');
  ZSTD_inBuffer in = {raw.data(), raw.size(), 0};
  ZSTD_outBuffer outBuffer = {&out[0], out.size(), 0};
  // Fed before it is ended, the encoder cannot know the size, as when it reads a pipe.
  if (!options.knownSize) ZSTD_compressStream2(encoder.get(), &outBuffer, &in, ZSTD_e_continue);
  while (const size_t left = ZSTD_compressStream2(encoder.get(), &outBuffer, &in, ZSTD_e_end)) {
    if (ZSTD_isError(left)) throw std::runtime_error(ZSTD_getErrorName(left));
  }
  out.resize(outBuffer.pos);
  return out;
}

ZSTD_frameHeader HeaderOf(const std::string& frame) {
  ZSTD_frameHeader header;
  if (ZSTD_getFrameHeader(&header, frame.data(), frame.size()) != 0) throw std::runtime_error("no frame header");
  return header;
}

std::string Skippable(const std::string& content, unsigned char variant = 0) {
  std::string frame = {static_cast<char>(0x50 + variant), 0x2A, 0x4D, 0x18};
  for (int i = 0; i < 4; ++i) frame += static_cast<char>(content.size() >> (8 * i));
  return frame + content;
}

// A frame header alone: the checksum flag, no content size, the window as its descriptor byte holds
// it (exponent and eighths: windowLog 10 + exponent).
std::string HeaderWithWindow(unsigned exponent, unsigned eighths) {
  return std::string("\x28\xB5\x2F\xFD\x04", 5) + static_cast<char>(exponent << 3 | eighths);
}

// The frame with its header's content size moved by `delta`.
std::string WithContentSize(std::string frame, int delta) {
  const unsigned descriptor = static_cast<unsigned char>(frame[4]);
  const bool singleSegment = descriptor & 0x20;
  const size_t at = 5 + (singleSegment ? 0 : 1) + (descriptor & 3 ? size_t{1} << ((descriptor & 3) - 1) : 0);
  const size_t width = descriptor >> 6 ? size_t{1} << (descriptor >> 6) : (singleSegment ? 1 : 0);
  if (width == 0) throw std::runtime_error("the frame states no content size");
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= uint64_t{static_cast<unsigned char>(frame[at + i])} << (8 * i);
  value += static_cast<uint64_t>(static_cast<int64_t>(delta));
  for (size_t i = 0; i < width; ++i) frame[at + i] = static_cast<char>(value >> (8 * i));
  return frame;
}

// The frame with a bit its header's flags keep reserved set: damaged, not something appended.
std::string WithReservedBit(std::string frame) {
  frame[4] = static_cast<char>(frame[4] | 0x08);
  return frame;
}

std::string WithByteFlipped(std::string bytes, size_t pos) {
  bytes[pos] = static_cast<char>(bytes[pos] ^ 0x5A);
  return bytes;
}

Files Unpacked(const std::string& archive, size_t chunk) {
  MemorySource source(archive, chunk);
  MemoryTarget target;
  target.Extract(source);
  return target.files;
}

TEST(ZstdArchive, InstallsEveryWayTheFramesMayComeByteForByte) {
  const std::string& tar = ProductTar();
  const size_t split = 3 * 512;  // after the second entry
  const std::string whole = Zstd(tar);
  // The limit holds make-kit.sh's --long=27: a product larger than that gets exactly this window.
  const std::string streamed = Zstd(tar, {3, true, 27, false});
  ASSERT_EQ(HeaderOf(streamed).windowSize, unpacker::kZstdMaxWindow);
  const struct {
    std::string what, archive;
  } cases[] = {
      {"one frame", whole},
      {"a window of exactly the limit, content size unknown", streamed},
      {"make-kit.sh's level", Zstd(tar, {19})},
      {"two frames", Zstd(tar.substr(0, split)) + Zstd(tar.substr(split))},
      {"skippable frames before, between and after",
       Skippable("kit 1") + Zstd(tar.substr(0, split)) + Skippable("", 15) + Zstd(tar.substr(split)) +
           Skippable(std::string(70000, 'x'), 7)},
      {"zero padding after the last frame", whole + std::string(10240 - whole.size() % 10240, '\0')},
  };
  for (const auto& c : cases) {
    for (const size_t chunk : {size_t{7}, size_t{64 * 1024}}) {
      SCOPED_TRACE(c.what + ", read " + std::to_string(chunk) + " bytes at a time");
      EXPECT_EQ(Unpacked(c.archive, chunk), ProductFiles());
    }
  }
}

TEST(ZstdArchive, TruncatedFailsHavingWrittenNothing) {
  const std::string whole = Zstd(ProductTar());
  const struct {
    std::string where, archive;
  } cases[] = {
      {"the magic number alone", whole.substr(0, 4)},
      {"inside the frame header", whole.substr(0, 6)},
      {"inside the data", whole.substr(0, whole.size() / 2)},
      {"inside the checksum, data complete", whole.substr(0, whole.size() - 2)},
      {"inside a skippable frame after the data", whole + Skippable("publisher's note").substr(0, 12)},
      {"a skippable frame alone", Skippable("nothing else")},
      {"tar cut inside a file", Zstd(ProductTar().substr(0, 5000))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    ExpectFailureWithNothingWritten(c.archive, Failure::Kind::Truncated, unpacker::kArchiveTruncated);
  }
}

TEST(ZstdArchive, DamagedOrHostileFailsHavingWrittenNothing) {
  const std::string& tar = ProductTar();
  const std::string whole = Zstd(tar);
  ASSERT_TRUE(HeaderOf(whole).checksumFlag);
  ASSERT_NE(HeaderOf(whole).frameContentSize, ZSTD_CONTENTSIZE_UNKNOWN);
  const std::string tooLarge = "k rozbalení by potřeboval ";
  const std::string limit = "víc než 128,0 MB";
  const struct {
    std::string what, archive, says;
  } cases[] = {
      // Every byte decodes; only the checksum at the frame's end tells.
      {"the checksum", WithByteFlipped(whole, whole.size() - 3), unpacker::kZstdChecksumMismatch},
      {"the data", WithByteFlipped(whole, whole.size() / 2), "Archiv je poškozený"},
      {"the data near the start", WithByteFlipped(whole, 20), "Archiv je poškozený"},
      {"a header that states more than the frame holds", WithContentSize(whole, 1), "Archiv je poškozený"},
      {"a header that states less than the frame holds", WithContentSize(whole, -1), "Archiv je poškozený"},
      {"a frame without a checksum", Zstd(tar, {3, false}), unpacker::kZstdNoChecksum},
      {"a frame without a checksum after a sound one", Zstd(tar.substr(0, 1024)) + Zstd(tar.substr(1024), {3, false}),
       unpacker::kZstdNoChecksum},
      {"a window of 256 MB", HeaderWithWindow(18, 0) + whole.substr(6), tooLarge + "256,0 MB"},
      {"a window an eighth over the limit", HeaderWithWindow(17, 1) + whole.substr(6), tooLarge + "144,0 MB paměti najednou, " + limit},
      // Were memory taken for it first, this would fail for want of memory rather than be refused.
      {"a window of 2 TB in a later frame", Zstd(tar.substr(0, 1024)) + HeaderWithWindow(31, 0), limit},
      {"garbage after the frame", whole + "garbage", unpacker::kDataAfterArchive},
      {"garbage after zero padding", whole + std::string(600, '\0') + "x", unpacker::kDataAfterArchive},
      {"a gzip member after the frame", whole + Gzip("more"), unpacker::kDataAfterArchive},
      {"a reserved bit set in the frame header", WithReservedBit(whole), "data nelze rozbalit"},
      {"a reserved bit set in a later frame's header", whole + WithReservedBit(Zstd("more")), "data nelze rozbalit"},
      {"data after the tar's end marker", Zstd(Tar({{"a.txt", '0', "abc"}}) + std::string(512, 'x')),
       unpacker::kDataAfterArchive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectFailureWithNothingWritten(c.archive, Failure::Kind::Corrupt, c.says);
  }
}

}  // namespace
