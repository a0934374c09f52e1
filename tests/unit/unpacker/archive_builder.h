#pragma once
// Tiny archives made in memory for the unpacker's tests, and a comparison of what landed that fits a
// failure's message.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "extract.h"
#include "messages.h"

namespace unpacker::testing {

struct TarEntry {
  TarEntry(std::string name, char type, std::string data, std::string prefix = {})
      : name(std::move(name)), type(type), data(std::move(data)), prefix(std::move(prefix)) {}
  std::string name;
  char type;
  std::string data;
  std::string prefix;  // the ustar name prefix
};

// The header of an entry whose data is `size` bytes (the entry's own data unless given).
inline std::string TarHeader(const TarEntry& entry, unsigned long long size) {
  std::string header(512, '\0');
  auto put = [&](size_t offset, const std::string& text) { header.replace(offset, text.size(), text); };
  auto octal = [](unsigned long long value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llo", digits, value);
    return std::string(text);
  };
  put(0, entry.name.substr(0, 100));
  put(100, "0000644");
  put(108, "0000000");
  put(116, "0000000");
  put(124, octal(size, 11));
  put(136, octal(0, 11));
  put(148, "        ");
  header[156] = entry.type;
  put(257, std::string("ustar\0" "00", 8));
  put(345, entry.prefix);
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  put(148, octal(sum, 6));
  header[154] = '\0';
  return header;
}

inline std::string TarHeader(const TarEntry& entry) { return TarHeader(entry, entry.data.size()); }

// The entries in tar form, each padded to whole blocks, with the two zero blocks that end it.
inline std::string Tar(const std::vector<TarEntry>& entries, bool endMarker = true) {
  std::string tar;
  for (const TarEntry& entry : entries) {
    tar += TarHeader(entry) + entry.data;
    tar.append((512 - entry.data.size() % 512) % 512, '\0');
  }
  if (endMarker) tar.append(1024, '\0');
  return tar;
}

// A GNU long-name entry: the next entry's name, whatever its length.
inline TarEntry LongName(const std::string& name) { return {"././@LongLink", 'L', name + '\0'}; }

// A pax extended header with one record; its length counts its own digits.
inline TarEntry Pax(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return {"PaxHeader", 'x', std::to_string(length) + body};
}

inline std::string Gzip(const std::string& raw, int level = 9) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  std::string out(deflateBound(&z, raw.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::string TarGz(const std::vector<TarEntry>& entries) { return Gzip(Tar(entries)); }

// Hands out the bytes a few at a time, so every boundary inside the readers gets crossed.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, size_t chunk = 7) : bytes_(std::move(bytes)), chunk_(chunk) {}
  size_t Read(unsigned char* buffer, size_t size) override {
    const size_t got = std::min({size, chunk_, bytes_.size() - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, got);
    pos_ += got;
    return got;
  }

 private:
  std::string bytes_;
  size_t chunk_;
  size_t pos_ = 0;
};

// Equal bytes; else where they first differ. Files here run to megabytes, too long to print whole.
inline ::testing::AssertionResult SameBytes(const std::string& found, const std::string& expected) {
  if (found == expected) return ::testing::AssertionSuccess();
  const size_t at = static_cast<size_t>(
      std::mismatch(found.begin(), found.end(), expected.begin(), expected.end()).first - found.begin());
  const auto byteAt = [at](const std::string& bytes) {
    if (at >= bytes.size()) return std::string("its end");
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned char>(bytes[at]));
    return std::string(text);
  };
  return ::testing::AssertionFailure() << found.size() << " bytes where " << expected.size()
                                       << " are expected; they first differ at byte " << at << ": "
                                       << byteAt(found) << " where " << byteAt(expected) << " is expected";
}

}  // namespace unpacker::testing
