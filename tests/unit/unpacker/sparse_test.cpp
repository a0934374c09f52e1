// Files with holes, as GNU tar and bsdtar store them: made here by the real tools from files with
// real holes, read back through the portable core, and compared byte for byte; then maps that no
// tool writes.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive_builder.h"
#include "memory_target.h"
#include "extract.h"
#include "gzip_stream.h"
#include "tar_reader.h"

namespace {

using namespace unpacker::testing;
using unpacker::Failure;
using Files = std::map<std::string, std::string>;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file of `size` bytes with data only at the given offsets: the rest is left unwritten, so the
// file system keeps it as holes.
struct HoleyFile {
  std::string name;
  uint64_t size;
  std::vector<std::pair<uint64_t, size_t>> data;  // offset, length
};

const std::vector<HoleyFile>& HoleyFiles() {
  static const std::vector<HoleyFile> files = [] {
    std::vector<HoleyFile> made = {
        // Seven regions and a trailing hole: more than the four an old GNU header holds.
        {"seven.bin", 3 << 20, {{0, 5000}, {300000, 5000}, {700000, 9000}, {1100000, 5000},
                                {1500000, 5000}, {1900000, 9000}, {2300000, 5000}}},
        {"all hole.bin", 1 << 20, {}},
    };
    // Thirty regions after a leading hole, the last one at the very end: two extension blocks.
    HoleyFile many{"docs/many.bin", 31 * 65536, {}};
    for (uint64_t i = 1; i <= 30; ++i) many.data.push_back({i * 65536 + (i == 30 ? 61440 : 100 * i), 4096});
    made.push_back(many);
    return made;
  }();
  return files;
}

std::string Contents(const HoleyFile& file, unsigned seed) {
  std::string bytes(file.size, '\0');
  std::mt19937 random(seed);
  for (const auto& [offset, length] : file.data) {
    for (size_t i = 0; i < length; ++i) bytes[offset + i] = static_cast<char>(random() | 1);
  }
  return bytes;
}

void WriteHoleyFile(const fs::path& path, const std::string& bytes, const HoleyFile& file) {
  fs::create_directories(path.parent_path());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(file.size)), 0);
  for (const auto& [offset, length] : file.data) {
    ASSERT_EQ(pwrite(fd, bytes.data() + offset, length, static_cast<off_t>(offset)), static_cast<ssize_t>(length));
  }
  close(fd);
}

unpacker::Summary Unpack(const std::string& archive, MemoryTarget& target) {
  MemorySource source(archive, 4096);
  return target.Extract(source);
}

// The tar bytes inside a gzip archive.
std::string Inflated(const std::string& archive) {
  MemorySource source(archive, 65536);
  unpacker::GzipStream stream(source);
  std::string tar;
  unsigned char buffer[65536];
  while (const size_t got = stream.Read(buffer, sizeof buffer)) tar.append(reinterpret_cast<char*>(buffer), got);
  return tar;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class SparseFromRealTools : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/unpacker-sparse-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    unsigned seed = 1;
    for (const HoleyFile& file : HoleyFiles()) {
      expected_[file.name] = Contents(file, seed++);
      WriteHoleyFile(folder_ / "in" / file.name, expected_[file.name], file);
    }
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  Files expected_;
};

// Each form, as its real writer makes it: every file at its real name and size, its data at its
// offsets, zeros in its holes.
TEST_F(SparseFromRealTools, EveryFormComesOutWholeUnderItsRealName) {
  const struct {
    const char* form;
    std::string command;  // writes "a.tgz" from the folder "in"
    std::string marker;   // what the form writes once for each file with holes, in pax records
  } forms[] = {
      {"old GNU type S", "tar --format=gnu --sparse", ""},
      {"pax 0.0", "tar --format=posix --sparse --sparse-version=0.0", "GNU.sparse.size="},
      {"pax 0.1", "tar --format=posix --sparse --sparse-version=0.1", "GNU.sparse.map="},
      {"pax 1.0 by GNU tar", "tar --format=posix --sparse --sparse-version=1.0", "GNU.sparse.realsize="},
      {"pax 1.0 by bsdtar, its default", "bsdtar", "GNU.sparse.realsize="},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    const fs::path archive = folder_ / "a.tgz";
    fs::remove(archive);
    const std::string command = f.command + " -czf '" + archive.string() + "' -C '" + (folder_ / "in").string() +
                                "' 'seven.bin' 'all hole.bin' 'docs/many.bin'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string bytes = ReadFile(archive);
    // Each file stored whole would make the tar at least 1 MiB.
    const std::string tar = Inflated(bytes);
    ASSERT_LT(tar.size(), 1u << 20) << "a file was stored whole; the file system here keeps no holes";
    if (!f.marker.empty()) {
      EXPECT_EQ(Count(tar, f.marker), 3u);
    }
    MemoryTarget target;
    const unpacker::Summary summary = Unpack(bytes, target);
    ASSERT_EQ(target.files.size(), expected_.size());
    for (const auto& [name, content] : expected_) {
      ASSERT_EQ(target.files.count(name), 1u) << name;
      EXPECT_TRUE(SameBytes(target.files[name], content)) << name;
    }
    EXPECT_EQ(summary.refused, 0);
    uint64_t total = 0;
    for (const HoleyFile& file : HoleyFiles()) total += file.size;
    EXPECT_EQ(summary.bytes, total);
    EXPECT_EQ(target.survey.bytes, total);
  }
}

// An old GNU header with a map: pairs of (offset, size) and the real size, `extended` when an
// extension block follows.
std::string OldGnuHeader(const std::string& name, uint64_t stored, const std::vector<std::pair<uint64_t, uint64_t>>& map,
                         uint64_t realSize, bool extended) {
  std::string header = TarHeader({name, 'S', ""}, stored);
  header.replace(257, 8, std::string("ustar  \0", 8));
  auto octal = [](uint64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%011llo", static_cast<unsigned long long>(value));
    return std::string(text, 11);
  };
  for (size_t i = 0; i < map.size(); ++i) {
    header.replace(386 + 24 * i, 11, octal(map[i].first));
    header.replace(386 + 24 * i + 12, 11, octal(map[i].second));
  }
  header[482] = extended ? 1 : 0;
  header.replace(483, 11, octal(realSize));
  header.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  char text[8];
  std::snprintf(text, sizeof text, "%06o", sum);
  header.replace(148, 7, std::string(text, 6) + '\0');
  return header;
}

std::string Padded(std::string bytes) { return bytes.append((512 - bytes.size() % 512) % 512, '\0'); }

// A pax 1.0 entry: its records, its map as the data's first blocks, then `stored` bytes.
std::vector<TarEntry> Pax10(const std::string& map, const std::string& stored, uint64_t realSize,
                            const std::string& major = "1") {
  return {Pax("GNU.sparse.major", major), Pax("GNU.sparse.minor", "0"), Pax("GNU.sparse.name", "h"),
          Pax("GNU.sparse.realsize", std::to_string(realSize)),
          {"GNUSparseFile.0/h", '0', Padded(map) + stored}};
}

// A pax 0.1 entry.
std::vector<TarEntry> Pax01(const std::string& map, const std::string& stored, uint64_t realSize,
                            const std::string& blocks) {
  return {Pax("GNU.sparse.size", std::to_string(realSize)), Pax("GNU.sparse.numblocks", blocks),
          Pax("GNU.sparse.name", "h"), Pax("GNU.sparse.map", map), {"GNUSparseFile.0/h", '0', stored}};
}

// The two known forms that hold a map in the header or the records, built by hand, and what a
// reader must make of them: the small cases the real tools never write.
TEST(Sparse, HandMadeMapsOfEachFormAreExpanded) {
  const std::string a(512, 'a'), b(100, 'b');
  const std::string expected = std::string(1000, '\0') + a + std::string(2000, '\0') + b + std::string(388, '\0');
  const struct {
    const char* form;
    std::string tar;
  } cases[] = {
      {"old GNU", OldGnuHeader("h", 612, {{1000, 512}, {3512, 100}}, 4000, false) + Padded(a + b)},
      {"old GNU, map in an extension block",
       OldGnuHeader("h", 612, {{0, 0}, {1000, 512}}, 4000, true) +
           Padded(OldGnuHeader("x", 0, {{3512, 100}}, 0, false).substr(386, 24)) + Padded(a + b)},
      {"pax 0.0", Tar({Pax("GNU.sparse.size", "4000"), Pax("GNU.sparse.numblocks", "2"),
                       Pax("GNU.sparse.offset", "1000"), Pax("GNU.sparse.numbytes", "512"),
                       Pax("GNU.sparse.offset", "3512"), Pax("GNU.sparse.numbytes", "100"), {"h", '0', a + b}},
                      false)},
      {"pax 0.1", Tar(Pax01("1000,512,3512,100", a + b, 4000, "2"), false)},
      {"pax 1.0", Tar(Pax10("2\n1000\n512\n3512\n100\n", a + b, 4000), false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    MemoryTarget target;
    Unpack(Gzip(c.tar + std::string(1024, '\0')), target);
    EXPECT_EQ(target.files, (Files{{"h", expected}}));
  }
}

// A file far larger than memory is handed out piece by piece: its size and the data at its offsets
// beyond 4 GiB are right.
TEST(Sparse, AFileLargerThanFourGibibytesIsReadInPieces) {
  const uint64_t realSize = (uint64_t{1} << 32) + 1000;
  const std::string tar = Tar(Pax10("2\n5\n3\n4294967290\n10\n", "abc0123456789", realSize), false);
  MemorySource source(Gzip(tar + std::string(1024, '\0')), 65536);
  unpacker::GzipStream stream(source);
  unpacker::TarReader reader(stream);
  unpacker::Entry entry;
  ASSERT_TRUE(reader.Next(entry));
  EXPECT_EQ(entry.name, "h");
  EXPECT_EQ(entry.size, realSize);
  std::vector<unsigned char> buffer(1 << 20);
  const std::vector<unsigned char> zeros(buffer.size());
  uint64_t position = 0;
  std::string found;
  while (const size_t got = reader.ReadData(buffer.data(), buffer.size())) {
    const bool allZero = std::memcmp(buffer.data(), zeros.data(), got) == 0;
    for (size_t i = 0; i < got && !allZero; ++i) {
      if (buffer[i]) found += std::to_string(position + i) + ":" + static_cast<char>(buffer[i]) + " ";
    }
    position += got;
  }
  EXPECT_EQ(position, realSize);
  EXPECT_EQ(found, "5:a 6:b 7:c 4294967290:0 4294967291:1 4294967292:2 4294967293:3 4294967294:4 4294967295:5 "
                   "4294967296:6 4294967297:7 4294967298:8 4294967299:9 ");
  EXPECT_FALSE(reader.Next(entry));
}

// A map that does not describe its data is a damaged archive: the run fails before anything stays
// in the target, and says which file.
TEST(Sparse, MalformedMapsFailTheRunHavingWrittenNothing) {
  const std::string d512(512, 'd');
  const struct {
    const char* what;
    std::string tar;  // the entry with holes, between two plain files
    Failure::Kind kind;
    std::string said;  // part of the message
  } cases[] = {
      {"regions out of order", Tar(Pax01("2048,256,0,256", d512, 4096, "2"), false), Failure::Kind::Corrupt,
       "„h“ má neplatnou mapu (úseky se překrývají nebo nejdou po sobě)"},
      {"regions overlapping", Tar(Pax01("0,300,256,212", d512, 4096, "2"), false), Failure::Kind::Corrupt,
       "nejdou po sobě"},
      {"region past the real size", Tar(Pax01("0,256,3900,256", d512, 4096, "2"), false), Failure::Kind::Corrupt,
       "úsek sahá za konec souboru"},
      {"region so far out that its end overflows",
       Tar(Pax01("0,256,18446744073709551615,256", d512, 4096, "2"), false), Failure::Kind::Corrupt,
       "úsek sahá za konec souboru"},
      {"map counts less than is stored", Tar(Pax01("0,256", d512, 4096, "1"), false), Failure::Kind::Corrupt,
       "uložená data nesouhlasí s mapou"},
      {"map counts more than is stored", Tar(Pax10("1\n0\n1024\n", d512, 4096), false), Failure::Kind::Corrupt,
       "uložená data nesouhlasí s mapou"},
      {"region count unlike the map", Tar(Pax01("0,512", d512, 4096, "2"), false), Failure::Kind::Corrupt,
       "počet úseků nesouhlasí"},
      {"map with an odd count of numbers", Tar(Pax01("0,512,1024", d512, 4096, "2"), false), Failure::Kind::Corrupt,
       "GNU.sparse.map"},
      {"letter in a map number", Tar(Pax01("0,5x2", d512, 4096, "1"), false), Failure::Kind::Corrupt,
       "GNU.sparse.map"},
      {"number beyond 64 bits", Tar(Pax01("0,512", d512, 4096, "18446744073709551616"), false),
       Failure::Kind::Corrupt, "GNU.sparse.numblocks"},
      {"size without an offset",
       Tar({Pax("GNU.sparse.size", "4096"), Pax("GNU.sparse.numbytes", "512"), {"h", '0', d512}}, false),
       Failure::Kind::Corrupt, "GNU.sparse.numbytes"},
      {"offset without a size",
       Tar({Pax("GNU.sparse.size", "4096"), Pax("GNU.sparse.offset", "0"), {"h", '0', d512}}, false),
       Failure::Kind::Corrupt, "počet úseků nesouhlasí"},
      {"no real size", Tar({Pax("GNU.sparse.map", "0,512"), {"h", '0', d512}}, false), Failure::Kind::Corrupt,
       "chybí skutečná velikost"},
      {"letter in a map in the data", Tar(Pax10("1\n0\n5l2\n", d512, 4096), false), Failure::Kind::Corrupt,
       "neplatné číslo"},
      {"map in the data longer than the data",
       Tar(Pax10("200\n" + [] { std::string m; for (int i = 0; i < 127; ++i) m += "0\n0\n"; return m; }(), "", 4096),
           false),
       Failure::Kind::Corrupt, "mapa je delší než uložená data"},
      {"unknown version", Tar(Pax10("1\n0\n512\n", d512, 4096, "2"), false), Failure::Kind::Corrupt,
       "neznámé podobě 2.0"},
      {"old GNU region past the real size", OldGnuHeader("h", 512, {{0, 256}, {4000, 256}}, 4096, false) + d512,
       Failure::Kind::Corrupt, "úsek sahá za konec souboru"},
      {"old GNU extension block that is not one", OldGnuHeader("h", 512, {{0, 512}}, 4096, true) + d512,
       Failure::Kind::Corrupt, "neplatné číslo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string archive = Gzip(Tar({{"before.txt", '0', "before"}}, false) + c.tar +
                                     Tar({{"after.txt", '0', "after"}}));
    MemoryTarget target;
    try {
      Unpack(archive, target);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), c.kind);
      EXPECT_NE(std::string(failure.what()).find(c.said), std::string::npos) << failure.what();
    }
    EXPECT_TRUE(target.files.empty());
    EXPECT_TRUE(target.open().empty());
  }
}


// A map of `count` regions, one byte each at every other offset, in each form a map can take.
std::string EveryOtherByte(const std::string& form, size_t count) {
  const std::string data(count, 'd');
  const uint64_t realSize = 2 * uint64_t{count};
  if (form == "pax 0.1") {
    std::string map;
    for (size_t i = 0; i < count; ++i) map += (i ? "," : "") + std::to_string(2 * i) + ",1";
    return Tar(Pax01(map, data, realSize, std::to_string(count)), false);
  }
  if (form == "pax 0.0") {
    std::vector<TarEntry> records = {Pax("GNU.sparse.size", std::to_string(realSize)),
                                     Pax("GNU.sparse.numblocks", std::to_string(count))};
    std::string bodies;  // all records in one header, as GNU tar writes them
    for (const TarEntry& record : records) bodies += record.data;
    for (size_t i = 0; i < count; ++i) {
      bodies += Pax("GNU.sparse.offset", std::to_string(2 * i)).data + Pax("GNU.sparse.numbytes", "1").data;
    }
    return Tar({{"PaxHeader", 'x', bodies}, {"h", '0', data}}, false);
  }
  if (form == "pax 1.0") {
    std::string map = std::to_string(count) + "\n";
    for (size_t i = 0; i < count; ++i) map += std::to_string(2 * i) + "\n1\n";
    return Tar(Pax10(map, data, realSize), false);
  }
  // Old GNU: four regions in the header, 21 in each extension block, each an octal offset and size.
  std::vector<std::pair<uint64_t, uint64_t>> header;
  for (size_t i = 0; i < std::min<size_t>(count, 4); ++i) header.push_back({2 * i, 1});
  std::string tar = OldGnuHeader("h", count, header, realSize, count > 4);
  for (size_t i = header.size(); i < count; i += 21) {
    std::string block(512, '\0');
    for (size_t j = 0; j < 21 && i + j < count; ++j) {
      char pair[32];
      std::snprintf(pair, sizeof pair, "%011llo%c%011llo", static_cast<unsigned long long>(2 * (i + j)), '\0', 1ull);
      block.replace(24 * j, 23, pair, 23);
    }
    block[504] = i + 21 < count ? 1 : 0;
    tar += block;
  }
  return tar + Padded(data);
}

// A map may have 1,048,576 regions in every form, as many as the reader holds (16 MiB), however
// long its text; one more makes the archive damaged.
TEST(Sparse, EveryFormTakesAMapOfAMillionRegionsAndNoMore) {
  const size_t most = size_t{1} << 20;
  std::string expected(2 * most, '\0');
  for (size_t i = 0; i < most; ++i) expected[2 * i] = 'd';
  for (const char* form : {"pax 0.0", "pax 0.1", "pax 1.0", "old GNU"}) {
    SCOPED_TRACE(form);
    MemoryTarget target;
    Unpack(Gzip(EveryOtherByte(form, most) + std::string(1024, '\0'), 1), target);
    ASSERT_EQ(target.files.size(), 1u);
    EXPECT_TRUE(SameBytes(target.files.begin()->second, expected));

    MemoryTarget tooLong;
    try {
      Unpack(Gzip(EveryOtherByte(form, most + 1) + std::string(1024, '\0'), 1), tooLong);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), Failure::Kind::Corrupt);
      EXPECT_NE(std::string(failure.what()).find("příliš"), std::string::npos) << failure.what();
    }
    EXPECT_TRUE(tooLong.files.empty());
  }
}

// A pax 0.1 entry `name` of `realSize` bytes that stores one byte at its start.
std::vector<TarEntry> OneByteAtTheStart(const std::string& name, uint64_t realSize) {
  return {Pax("GNU.sparse.size", std::to_string(realSize)), Pax("GNU.sparse.numblocks", "1"),
          Pax("GNU.sparse.name", name), Pax("GNU.sparse.map", "0,1"), {"GNUSparseFile.0/" + name, '0', "x"}};
}

// Real sizes whose sum, or whose rounding to whole clusters, would pass 2^64 never wrap to a small
// room: the archive is damaged, and no byte of either file is written. One merely larger than the
// free room is not written either, and the run says how much it needs.
TEST(Sparse, RealSizesBeyondAnyVolumeAreRefusedBeforeAByteIsWritten) {
  const uint64_t max = UINT64_MAX, mib = 1 << 20;
  const auto join = [](std::vector<TarEntry> a, const std::vector<TarEntry>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    const char* what;
    std::vector<TarEntry> entries;
    Failure::Kind kind;
    std::string said;
  } cases[] = {
      {"two that wrap together", join(OneByteAtTheStart("h1", max - mib + 1), OneByteAtTheStart("h2", mib + 8192)),
       Failure::Kind::Corrupt, "s položkou „h2“ by soubory zabraly víc místa, než pojme jakýkoli disk"},
      {"2^64 - 1 bytes, rounded up", OneByteAtTheStart("h1", max), Failure::Kind::Corrupt, "s položkou „h1“"},
      {"2^63 bytes", OneByteAtTheStart("h1", uint64_t{1} << 63), Failure::Kind::NoRoom,
       "soubory potřebují 8192,0 PB, volných je 1,0 GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryTarget target;
    target.freeRoom = 1 << 30;
    target.fs.failWriteOf.insert("h1");  // were it written, it would fill any disk
    try {
      Unpack(Gzip(Tar(join({{"a.txt", '0', "a"}}, c.entries))), target);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), c.kind) << failure.what();
      EXPECT_NE(std::string(failure.what()).find(c.said), std::string::npos) << failure.what();
    }
    EXPECT_EQ(std::count(target.events.begin(), target.events.end(), "create h1"), 0);
    EXPECT_EQ(std::count(target.events.begin(), target.events.end(), "create h2"), 0);
    EXPECT_TRUE(target.files.empty());
  }
}

}  // namespace
