#include "tar_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "messages.h"

namespace unpacker {

namespace {

constexpr size_t kBlock = 512;
constexpr uint64_t kMaxMetaData = 1 << 20;  // long names and pax records; more is not a real archive

// A field of a tar header up to its first NUL.
std::string Field(const unsigned char* header, size_t offset, size_t length) {
  const char* start = reinterpret_cast<const char*>(header + offset);
  return std::string(start, strnlen(start, length));
}

// A numeric header field: octal digits, or base 256 when the first byte has its top bit set.
uint64_t Number(const unsigned char* field, size_t length) {
  if (field[0] & 0x80) {
    if (field[0] != 0x80) throw CorruptArchive(kHeaderNumberOutOfRange);
    uint64_t value = 0;
    for (size_t i = 1; i < length; ++i) {
      if (value >> 55) throw CorruptArchive(kHeaderNumberOutOfRange);
      value = (value << 8) | field[i];
    }
    return value;
  }
  size_t i = 0;
  while (i < length && field[i] == ' ') ++i;
  uint64_t value = 0;
  for (; i < length && field[i] != 0 && field[i] != ' '; ++i) {
    if (field[i] < '0' || field[i] > '7' || (value >> 60)) {
      throw CorruptArchive(kHeaderNumberInvalid);
    }
    value = value * 8 + (field[i] - '0');
  }
  return value;
}

bool ChecksumMatches(const unsigned char* header) {
  const uint64_t stored = Number(header + 148, 8);
  // The sum with the checksum field read as blanks; some old writers summed signed bytes.
  uint64_t unsignedSum = 0;
  int64_t signedSum = 0;
  for (size_t i = 0; i < kBlock; ++i) {
    const bool inField = i >= 148 && i < 156;
    unsignedSum += inField ? ' ' : header[i];
    signedSum += inField ? ' ' : static_cast<signed char>(header[i]);
  }
  return stored == unsignedSum || static_cast<int64_t>(stored) == signedSum;
}

// A decimal number as pax records and GNU tar's maps hold them.
bool Decimal(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (const char c : text) {
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (digit > 9 || value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// A map longer than this is refused: it is held in memory while its file is read (16 bytes a
// region), and a real file with holes has far fewer regions.
constexpr size_t kMaxRegions = size_t{1} << 20;

Failure BadMap(const std::string& name, const std::string& what) {
  return CorruptArchive(SparseMapInvalid(name, what));
}

// What the pax records before an entry say about it.
struct PaxRecords {
  std::string path;
  uint64_t size = 0;
  bool hasSize = false;
  // A file with holes. Pax 0.0 repeats offset/numbytes on purpose, 0.1 gives them all in one map,
  // 1.0 names its version and keeps the map in the data.
  std::string sparseName, major, minor;
  uint64_t realSize = 0, blocks = 0;
  bool hasRealSize = false, hasBlocks = false, sparseMap = false, awaitingBytes = false;
  std::vector<SparseRegion> regions;
};

// The data of a pax extended header, handed out a byte at a time.
class PaxInput {
 public:
  PaxInput(TarBytes& stream, uint64_t size) : stream_(stream), left_(size) {}
  bool AtEnd() const { return next_ == end_ && left_ == 0; }
  // The next byte; running out inside a record makes the header invalid.
  char Next() {
    if (next_ == end_) {
      if (left_ == 0) throw CorruptArchive(kPaxHeaderInvalid);
      const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left_, sizeof buffer_));
      if (stream_.Read(buffer_, chunk) != chunk) throw TruncatedArchive();
      left_ -= chunk;
      next_ = 0;
      end_ = chunk;
    }
    return static_cast<char>(buffer_[next_++]);
  }

 private:
  TarBytes& stream_;
  uint64_t left_;
  unsigned char buffer_[16 * 1024];
  size_t next_ = 0, end_ = 0;
};

// Pax records, "<length> <key>=<value>\n" one after another, read as they come: a map of a million
// regions in one record is never held as text. Any other value is at most kMaxMetaData long.
void ReadPax(TarBytes& stream, uint64_t size, PaxRecords& pax) {
  PaxInput in(stream, size);
  while (!in.AtEnd()) {
    uint64_t length = 0, digits = 0;
    for (char c = in.Next(); c != ' '; c = in.Next()) {
      if (c < '0' || c > '9' || ++digits > 19) throw CorruptArchive(kPaxHeaderInvalid);
      length = length * 10 + static_cast<uint64_t>(c - '0');
    }
    // What follows the blank: the key, "=", the value and "\n".
    if (digits == 0 || length < digits + 3) throw CorruptArchive(kPaxHeaderInvalid);
    uint64_t left = length - digits - 1;
    std::string key;
    for (char c = in.Next(); c != '='; c = in.Next()) {
      if (--left < 2 || key.size() >= kMaxMetaData) throw CorruptArchive(kPaxHeaderInvalid);
      key += c;
    }
    --left;  // the "="
    const auto invalid = [&] { return CorruptArchive(PaxRecordInvalid(key)); };
    const auto add = [&](uint64_t offset) {
      if (pax.regions.size() >= kMaxRegions) throw CorruptArchive(kSparseMapTooLong);
      pax.regions.push_back({offset, 0});
    };
    if (key == "GNU.sparse.map") {
      // "offset,size,offset,size,...", each number taken as it ends.
      pax.regions.clear();
      pax.sparseMap = true;
      size_t count = 0;
      std::string digitsOfNumber;
      for (;; --left) {
        const char c = left > 1 ? in.Next() : ',';
        if (c != ',') {
          if (digitsOfNumber.size() > 20) throw invalid();
          digitsOfNumber += c;
          continue;
        }
        uint64_t n;
        if (!Decimal(digitsOfNumber, n)) throw invalid();
        if (count++ % 2 == 0) {
          add(n);
        } else {
          pax.regions.back().size = n;
        }
        digitsOfNumber.clear();
        if (left == 1) break;
      }
      if (count % 2 != 0) throw invalid();
    } else {
      if (left - 1 > kMaxMetaData) throw CorruptArchive(kHeaderTooLong);
      std::string value(static_cast<size_t>(left - 1), '\0');
      for (char& c : value) c = in.Next();
      left = 1;
      const auto number = [&] {
        uint64_t n;
        if (!Decimal(value, n)) throw invalid();
        return n;
      };
      if (key == "path") {
        pax.path = value;
      } else if (key == "size") {
        pax.size = number();
        pax.hasSize = true;
      } else if (key == "GNU.sparse.name") {
        pax.sparseName = value;
      } else if (key == "GNU.sparse.major") {
        pax.major = value;
      } else if (key == "GNU.sparse.minor") {
        pax.minor = value;
      } else if (key == "GNU.sparse.size" || key == "GNU.sparse.realsize") {
        pax.realSize = number();
        pax.hasRealSize = true;
      } else if (key == "GNU.sparse.numblocks") {
        pax.blocks = number();
        pax.hasBlocks = pax.sparseMap = true;
      } else if (key == "GNU.sparse.offset") {
        if (pax.awaitingBytes) throw invalid();
        add(number());
        pax.sparseMap = pax.awaitingBytes = true;
      } else if (key == "GNU.sparse.numbytes") {
        if (!pax.awaitingBytes) throw invalid();
        pax.regions.back().size = number();
        pax.awaitingBytes = false;
      }
    }
    if (in.Next() != '\n') throw CorruptArchive(kPaxHeaderInvalid);
  }
}

}  // namespace

void TarReader::ReadBlock(unsigned char* block) {
  if (stream_.Read(block, kBlock) != kBlock) throw TruncatedArchive();
}

size_t TarReader::ReadStored(unsigned char* buffer, size_t size) {
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, remaining_));
  if (wanted == 0) return 0;
  if (stream_.Read(buffer, wanted) != wanted) throw TruncatedArchive();
  remaining_ -= wanted;
  return wanted;
}

size_t TarReader::ReadData(unsigned char* buffer, size_t size) {
  if (!sparse_) return ReadStored(buffer, size);
  size_t done = 0;
  while (done < size && position_ < realSize_) {
    const auto end = [this](size_t i) { return regions_[i].offset + regions_[i].size; };
    while (region_ < regions_.size() && end(region_) <= position_) ++region_;
    const bool inRegion = region_ < regions_.size() && regions_[region_].offset <= position_;
    const uint64_t until = !inRegion ? (region_ < regions_.size() ? regions_[region_].offset : realSize_) : end(region_);
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size - done, until - position_));
    if (inRegion) {
      ReadStored(buffer + done, chunk);  // the map was checked against the stored size
    } else {
      std::memset(buffer + done, 0, chunk);
    }
    done += chunk;
    position_ += chunk;
  }
  return done;
}

void TarReader::SkipData() {
  unsigned char scrap[16 * 1024];
  // The data, then its padding: a pax size of 2^64 - 1 and its padding byte would add up to none.
  for (uint64_t* left : {&remaining_, &padding_}) {
    while (*left > 0) {
      const size_t chunk = static_cast<size_t>(std::min<uint64_t>(*left, sizeof scrap));
      if (stream_.Read(scrap, chunk) != chunk) throw TruncatedArchive();
      *left -= chunk;
    }
  }
  sparse_ = false;
  std::vector<SparseRegion>().swap(regions_);
}

std::string TarReader::ReadSmallData(uint64_t size) {
  if (size > kMaxMetaData) throw CorruptArchive(kHeaderTooLong);
  std::string data(static_cast<size_t>(size), '\0');
  if (size > 0) ReadStored(reinterpret_cast<unsigned char*>(&data[0]), data.size());
  SkipData();
  return data;
}

// Old GNU type "S": four (offset, size) pairs in the header, then, while the last block says there
// are more, extension blocks of 21 pairs each before the data. An unused pair has no size.
void TarReader::ReadOldGnuMap(const unsigned char* header, const std::string& name) {
  const auto add = [&](const unsigned char* pairs, size_t count) {
    for (size_t i = 0; i < count && pairs[24 * i + 12] != 0; ++i) {
      if (regions_.size() >= kMaxRegions) throw BadMap(name, kSparseTooManyRegions);
      regions_.push_back({Number(pairs + 24 * i, 12), Number(pairs + 24 * i + 12, 12)});
    }
  };
  add(header + 386, 4);
  for (bool extended = header[482] != 0; extended;) {
    unsigned char block[kBlock];
    ReadBlock(block);
    add(block, 21);
    extended = block[504] != 0;
  }
}

// Pax 1.0: the map opens the data, decimal numbers a line each (the count, then offset and size of
// each region), padded to whole blocks; the regions' data follows.
void TarReader::ReadMapFromData(const std::string& name) {
  unsigned char block[kBlock];
  size_t pos = kBlock;
  const auto next = [&] {
    std::string digits;
    for (;;) {
      if (pos == kBlock) {
        if (remaining_ < kBlock) throw BadMap(name, kSparseMapLongerThanData);
        ReadStored(block, kBlock);
        pos = 0;
      }
      const char c = static_cast<char>(block[pos++]);
      if (c == '\n') break;
      if (digits.size() > 20) throw BadMap(name, kSparseNumberInvalid);
      digits += c;
    }
    uint64_t value;
    if (!Decimal(digits, value)) throw BadMap(name, kSparseNumberInvalid);
    return value;
  };
  const uint64_t count = next();
  if (count > kMaxRegions) throw BadMap(name, kSparseTooManyRegions);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t offset = next();
    regions_.push_back({offset, next()});
  }
}

// The map must lead through the file in order, stay within its real size and account for exactly
// the data stored.
void TarReader::StartSparse(const std::string& name, uint64_t realSize) {
  uint64_t end = 0, stored = 0;
  for (const SparseRegion& region : regions_) {
    if (region.offset < end) throw BadMap(name, kSparseRegionsOutOfOrder);
    if (region.size > realSize || region.offset > realSize - region.size) {
      throw BadMap(name, kSparseRegionPastEnd);
    }
    end = region.offset + region.size;
    stored += region.size;
  }
  if (stored != remaining_) throw BadMap(name, kSparseDataMismatch);
  sparse_ = true;
  region_ = 0;
  position_ = 0;
  realSize_ = realSize;
}

bool TarReader::Next(Entry& entry) {
  SkipData();
  std::string longName;
  PaxRecords pax;
  for (;;) {
    unsigned char header[kBlock];
    ReadBlock(header);
    if (std::all_of(header, header + kBlock, [](unsigned char b) { return b == 0; })) return false;
    if (!ChecksumMatches(header)) throw CorruptArchive(kHeaderChecksumMismatch);

    const uint64_t size = Number(header + 124, 12);
    remaining_ = size;
    padding_ = (kBlock - size % kBlock) % kBlock;
    const char type = static_cast<char>(header[156]);
    if (type == 'L') {  // GNU: the next entry's long name
      longName = ReadSmallData(size);
      longName.resize(strnlen(longName.c_str(), longName.size()));
      continue;
    }
    if (type == 'x') {  // pax: records for the next entry
      ReadPax(stream_, size, pax);
      remaining_ = 0;
      SkipData();
      continue;
    }
    if (type == 'K' || type == 'g') {  // a long link name; pax records for all entries
      SkipData();
      continue;
    }

    std::string name = Field(header, 0, 100);
    // Only POSIX ustar has a name prefix; GNU headers keep other fields there.
    if (std::memcmp(header + 257, "ustar\0", 6) == 0) {
      const std::string prefix = Field(header, 345, 155);
      if (!prefix.empty()) name = prefix + "/" + name;
    }
    if (!longName.empty()) name = longName;
    if (!pax.path.empty()) name = pax.path;
    // Pax 0.1 and 1.0 store a file with holes under "GNUSparseFile.<n>/<name>".
    if (!pax.sparseName.empty()) name = pax.sparseName;
    if (pax.hasSize) {
      remaining_ = pax.size;
      padding_ = (kBlock - pax.size % kBlock) % kBlock;
    }

    const bool regular = type == '0' || type == '\0' || type == '7';
    if (type == 'S') {
      ReadOldGnuMap(header, name);
      StartSparse(name, Number(header + 483, 12));
    } else if (regular && (!pax.major.empty() || !pax.minor.empty())) {
      if (pax.major != "1" || pax.minor != "0") {
        throw CorruptArchive(SparseFormatUnknown(name, pax.major, pax.minor));
      }
      if (!pax.hasRealSize) throw BadMap(name, kSparseNoRealSize);
      ReadMapFromData(name);
      StartSparse(name, pax.realSize);
    } else if (regular && pax.sparseMap) {
      if (!pax.hasRealSize) throw BadMap(name, kSparseNoRealSize);
      if (pax.awaitingBytes || (pax.hasBlocks && pax.blocks != pax.regions.size())) {
        throw BadMap(name, kSparseRegionCountMismatch);
      }
      regions_ = std::move(pax.regions);
      StartSparse(name, pax.realSize);
    }

    entry.name = name;
    entry.type = type;
    entry.size = sparse_ ? realSize_ : remaining_;
    switch (type) {
      case '0': case '\0': case '7':
        // Old writers mark a folder only by its trailing "/".
        entry.kind = !name.empty() && name.back() == '/' ? Entry::Kind::Folder : Entry::Kind::File;
        break;
      case 'S': entry.kind = Entry::Kind::File; break;
      case '5': entry.kind = Entry::Kind::Folder; break;
      case '1': case '2': entry.kind = Entry::Kind::Link; break;
      default: entry.kind = Entry::Kind::Other; break;
    }
    return true;
  }
}

void TarReader::Finish() {
  SkipData();
  unsigned char rest[16 * 1024];
  while (const size_t got = stream_.Read(rest, sizeof rest)) {
    if (!std::all_of(rest, rest + got, [](unsigned char b) { return b == 0; })) {
      throw CorruptArchive(kDataAfterArchive);
    }
  }
}

}  // namespace unpacker
