/*
 * Unpacks a gzip-compressed tar archive in one forward pass, without seeking back. GzipStream
 * inflates what its ByteSource delivers; TarReader cuts its stream into 512-byte blocks, turns
 * headers into entries and hands out their data. remaining_ and padding_ hold what is still unread
 * of the current entry, so each call of Next can skip to the following header whatever the caller
 * left unread. Finish belongs after Next has returned false. Bad input ends in a thrown Failure:
 * Truncated when bytes run out, Corrupt when they make no sense.
 */
#include "archive.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace unpacker {

namespace {

constexpr size_t kBlock = 512;
// Checked before the buffer is allocated, so a header's size field alone cannot demand a huge one.
constexpr uint64_t kMaxMetaData = 1 << 20;  // long names and pax records; more is not a real archive

Failure Truncated() {
  return Failure(Failure::Kind::Truncated, "Archiv je neúplný: končí dřív, než by měl.");
}

Failure Corrupt(const std::string& what) {
  return Failure(Failure::Kind::Corrupt, "Archiv je poškozený: " + what + ".");
}

// A field of a tar header up to its first NUL.
std::string Field(const unsigned char* header, size_t offset, size_t length) {
  const char* start = reinterpret_cast<const char*>(header + offset);
  // A name that fills its field has no NUL, so the search is bounded by the field's length.
  return std::string(start, strnlen(start, length));
}

// A numeric header field: octal digits, or base 256 when the first byte has its top bit set.
uint64_t Number(const unsigned char* field, size_t length) {
  if (field[0] & 0x80) {
    if (field[0] != 0x80) throw Corrupt("číslo v záhlaví položky je mimo rozsah");
    uint64_t value = 0;
    for (size_t i = 1; i < length; ++i) {
      // Below 2^55 the shift by 8 stays under 2^63, so nothing is lost and the checksum's cast to
      // int64_t stays positive.
      if (value >> 55) throw Corrupt("číslo v záhlaví položky je mimo rozsah");
      value = (value << 8) | field[i];
    }
    return value;
  }
  size_t i = 0;
  while (i < length && field[i] == ' ') ++i;
  uint64_t value = 0;
  // The first NUL or blank after the digits ends the number: "0000644" gives 6*64 + 4*8 + 4 = 420.
  // A field of blanks gives 0.
  for (; i < length && field[i] != 0 && field[i] != ' '; ++i) {
    if (field[i] < '0' || field[i] > '7' || (value >> 60)) {
      throw Corrupt("záhlaví položky obsahuje neplatné číslo");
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
    // A byte from 0x80 up separates the two sums: 0xC3 adds 195 to one and -61 to the other. Pure
    // ASCII headers give the same sum both ways.
    signedSum += inField ? ' ' : static_cast<signed char>(header[i]);
  }
  return stored == unsignedSum || static_cast<int64_t>(stored) == signedSum;
}

// pax extended header records: "<length> <key>=<value>\n", one after another.
void ReadPax(const std::string& data, std::string& path, uint64_t& size, bool& hasSize) {
  // The length counts the whole record, its own digits, the blank and the newline included: "12
  // path=a/b\n" is 12 bytes, its blank is at 2, and the 8 bytes from 3 on are "path=a/b".
  size_t pos = 0;
  while (pos < data.size()) {
    const size_t blank = data.find(' ', pos);
    if (blank == std::string::npos) throw Corrupt("rozšířené záhlaví je neplatné");
    size_t length = 0;
    for (size_t i = pos; i < blank; ++i) {
      // Testing length before each multiplication keeps a long run of digits from overflowing it.
      if (data[i] < '0' || data[i] > '9' || length > data.size()) {
        throw Corrupt("rozšířené záhlaví je neplatné");
      }
      length = length * 10 + (data[i] - '0');
    }
    // Bounds come before the look at the last byte. A length that passes covers at least digits,
    // blank and newline, so the substr count below cannot go negative and pos always advances.
    if (length <= blank - pos || pos + length > data.size() || data[pos + length - 1] != '\n') {
      throw Corrupt("rozšířené záhlaví je neplatné");
    }
    const std::string record = data.substr(blank + 1, pos + length - blank - 2);
    const size_t equals = record.find('=');
    if (equals == std::string::npos) throw Corrupt("rozšířené záhlaví je neplatné");
    const std::string key = record.substr(0, equals), value = record.substr(equals + 1);
    if (key == "path") {
      path = value;
    } else if (key == "size") {
      // Nineteen digits always fit in 64 bits, so stoull cannot throw.
      if (value.empty() || value.size() > 19 ||
          value.find_first_not_of("0123456789") != std::string::npos) {
        throw Corrupt("rozšířené záhlaví je neplatné");
      }
      size = std::stoull(value);
      hasSize = true;
    }
    pos += length;
  }
}

}  // namespace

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

// Fills the whole buffer unless the data ends, which is why TarReader may take a short count for
// the end of the stream.
size_t GzipStream::Read(unsigned char* buffer, size_t size) {
  State& s = *state_;
  size_t done = 0;
  while (done < size && !s.ended) {
    if (s.z.avail_in == 0) {
      const size_t got = source_.Read(s.input, sizeof s.input);
      if (got == 0) {
        // The source may end only between members and after at least one; an empty source counts
        // as truncated.
        if (s.inMember || !s.sawMember) throw Truncated();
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
      // The reset leaves next_in and avail_in alone, so input already read past this member is
      // looked at on the next turn.
      s.inMember = false;
    } else if (rc == Z_MEM_ERROR) {
      throw std::bad_alloc();
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      throw Corrupt(std::string("data nelze rozbalit (") + (s.z.msg ? s.z.msg : "zlib") + ")");
    }
  }
  return done;
}

// Starts with the bytes still in the input buffer, then reads the source to its end.
void GzipStream::SkipPadding() {
  State& s = *state_;
  for (;;) {
    if (!std::all_of(s.z.next_in, s.z.next_in + s.z.avail_in, [](unsigned char b) { return b == 0; })) {
      throw Corrupt("za koncem archivu následují další data");
    }
    s.z.avail_in = static_cast<uInt>(source_.Read(s.input, sizeof s.input));
    s.z.next_in = s.input;
    if (s.z.avail_in == 0) return;
  }
}

void TarReader::ReadBlock(unsigned char* block) {
  if (stream_.Read(block, kBlock) != kBlock) throw Truncated();
}

size_t TarReader::ReadData(unsigned char* buffer, size_t size) {
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, remaining_));
  if (wanted == 0) return 0;
  if (stream_.Read(buffer, wanted) != wanted) throw Truncated();
  remaining_ -= wanted;
  return wanted;
}

void TarReader::SkipData() {
  unsigned char scrap[16 * 1024];
  // After 100 bytes read of a 700-byte entry, 600 + 324 are left. Zeroing both counts afterwards
  // makes a second call harmless.
  uint64_t left = remaining_ + padding_;
  while (left > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, sizeof scrap));
    if (stream_.Read(scrap, chunk) != chunk) throw Truncated();
    left -= chunk;
  }
  remaining_ = padding_ = 0;
}

std::string TarReader::ReadSmallData(uint64_t size) {
  if (size > kMaxMetaData) throw Corrupt("záhlaví položky je příliš dlouhé");
  std::string data(static_cast<size_t>(size), '\0');
  if (size > 0) ReadData(reinterpret_cast<unsigned char*>(&data[0]), data.size());
  // Takes the padding too, leaving the stream at the next header.
  SkipData();
  return data;
}

bool TarReader::Next(Entry& entry) {
  SkipData();
  std::string longName, paxPath;
  uint64_t paxSize = 0;
  bool hasPaxSize = false;
  for (;;) {
    unsigned char header[kBlock];
    ReadBlock(header);
    // One zero block ends the archive; whatever follows is left to Finish.
    if (std::all_of(header, header + kBlock, [](unsigned char b) { return b == 0; })) return false;
    if (!ChecksumMatches(header)) throw Corrupt("záhlaví položky nesouhlasí se svým kontrolním součtem");

    const uint64_t size = Number(header + 124, 12);
    remaining_ = size;
    // Size 700 needs 324 bytes to fill its second block; the outer remainder turns 512 into 0 for
    // exact multiples.
    padding_ = (kBlock - size % kBlock) % kBlock;
    const char type = static_cast<char>(header[156]);
    if (type == 'L') {  // GNU: the next entry's long name
      longName = ReadSmallData(size);
      longName.resize(strnlen(longName.c_str(), longName.size()));
      continue;
    }
    if (type == 'x') {  // pax: records for the next entry
      ReadPax(ReadSmallData(size), paxPath, paxSize, hasPaxSize);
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
    // Later assignments win: a pax path over a GNU long name, and that over the header's own.
    if (!paxPath.empty()) name = paxPath;
    if (hasPaxSize) {
      remaining_ = paxSize;
      // The padding must follow the pax size, or the next header would be sought in the wrong
      // place.
      padding_ = (kBlock - paxSize % kBlock) % kBlock;
    }

    entry.name = name;
    entry.type = type;
    entry.size = remaining_;
    switch (type) {
      case '0': case '\0': case '7':
        // Old writers mark a folder only by its trailing "/".
        entry.kind = !name.empty() && name.back() == '/' ? Entry::Kind::Folder : Entry::Kind::File;
        break;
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
  // Reading to the end also makes zlib reach the last member's trailer and check its CRC and
  // length.
  while (const size_t got = stream_.Read(rest, sizeof rest)) {
    if (!std::all_of(rest, rest + got, [](unsigned char b) { return b == 0; })) {
      throw Corrupt("za koncem archivu následují další data");
    }
  }
}

}  // namespace unpacker
