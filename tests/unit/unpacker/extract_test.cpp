#include "extract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive_builder.h"
#include "memory_target.h"

namespace {

using namespace unpacker::testing;
using unpacker::Failure;
using Files = std::map<std::string, std::string>;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A product much like the sample: nested folders, a Czech name, an empty file, and a file large
// enough to cross many reads and inflate calls.
const std::vector<TarEntry>& Product() {
  static const std::vector<TarEntry> entries = {
      {"./", '5', ""},
      {"./readme.txt", '0', "Melovar 1.3\r\n"},
      {"./docs/", '5', ""},
      {"./docs/čtěte mě.txt", '0', "Přečtěte si mě.\n"},
      {"./empty.txt", '0', ""},
      {"./bin/data.bin", '0', RandomBytes(300000, 1)},
  };
  return entries;
}

Files ProductFiles() {
  return {{"readme.txt", "Melovar 1.3\r\n"},
          {"docs/čtěte mě.txt", "Přečtěte si mě.\n"},
          {"empty.txt", ""},
          {"bin/data.bin", RandomBytes(300000, 1)}};
}

unpacker::Summary Unpack(const std::string& archive, MemoryTarget& target, size_t chunk = 7) {
  MemorySource source(archive, chunk);
  return target.Extract(source);
}

TEST(Extract, WritesEveryFileByteForByte) {
  for (size_t chunk : {size_t{7}, size_t{64 * 1024}}) {
    SCOPED_TRACE(chunk);
    MemoryTarget target;
    const unpacker::Summary summary = Unpack(TarGz(Product()), target, chunk);
    EXPECT_EQ(target.files, ProductFiles());
    EXPECT_EQ(summary.files, 4u);
    uint64_t bytes = 0;
    for (const auto& [name, content] : ProductFiles()) bytes += content.size();
    EXPECT_EQ(summary.bytes, bytes);
    EXPECT_EQ(summary.refused, 0);
    EXPECT_TRUE(target.open().empty());
    EXPECT_TRUE(target.Staged().empty());
    EXPECT_EQ(target.folders, (std::vector<std::string>{"bin", "docs"}));
    // Everything goes into the working folder as the archive is checked, and into place at its end.
    EXPECT_EQ(target.events,
              (std::vector<std::string>{"create readme.txt", "complete readme.txt", "create docs/čtěte mě.txt",
                                        "complete docs/čtěte mě.txt", "create empty.txt", "complete empty.txt",
                                        "create bin/data.bin", "complete bin/data.bin", "writing",
                                        "remove working folder"}));
    EXPECT_EQ(target.survey.files, 4u);
    EXPECT_EQ(target.survey.bytes, summary.bytes);
    EXPECT_EQ(target.survey.room, 4096u * (1 + 1 + 0 + 74));  // 300,000 B take 74 clusters
    EXPECT_EQ(target.lastProgressBytes, summary.bytes);
    EXPECT_EQ(target.lastProgressFiles, 4u);
  }
}

// Over an older installation: the old files are replaced, others stay.
TEST(Extract, ReplacesFilesAlreadyThere) {
  MemoryTarget target;
  target.files = {{"empty.txt", "old"}, {"other.txt", "not in the archive"}, {"docs/old.txt", "old doc"}};
  target.folders = {"docs"};
  const unpacker::Summary summary = Unpack(TarGz(Product()), target);
  Files expected = ProductFiles();
  expected["other.txt"] = "not in the archive";
  expected["docs/old.txt"] = "old doc";
  EXPECT_EQ(target.files, expected);
  EXPECT_EQ(summary.files, 4u);
  EXPECT_EQ(target.folders, (std::vector<std::string>{"bin", "docs"}));
}

// Names Windows holds as one, and an entry that changes the kind of a name: what lands, what is
// refused, and what the counts say. The target's own older contents meet the archive's kinds too.
TEST(Extract, NamesWindowsHoldsAsOneAndKindsThatChange) {
  using Entries = std::vector<TarEntry>;
  const struct {
    const char* what;
    Entries entries;
    Files before;
    std::vector<std::string> foldersBefore;
    Files after;
    std::vector<std::string> refused;  // entries, in order
    std::vector<std::string> notWritten;
    uint64_t files;
  } cases[] = {
      {"case twins: the later is refused",
       {{"tests/morse.SOS", '0', "one"}, {"tests/morse.sos", '0', "two"}}, {}, {},
       {{"tests/morse.SOS", "one"}}, {"tests/morse.sos"}, {}, 1},
      {"an exact repeat: the later wins, counted once",
       {{"a.txt", '0', "one"}, {"a.txt", '0', "two"}}, {}, {}, {{"a.txt", "two"}}, {}, {}, 1},
      {"a folder reached by a twin of its name",
       {{"Data/a.txt", '0', "a"}, {"data/b.txt", '0', "b"}, {"DATA/", '5', ""}}, {}, {},
       {{"Data/a.txt", "a"}}, {"data/b.txt", "DATA/"}, {}, 1},
      {"a file, then a folder of its name: the folder wins",
       {{"x", '0', "file"}, {"x/in.txt", '0', "in"}}, {}, {}, {{"x/in.txt", "in"}}, {}, {}, 1},
      {"a folder, then a file of its name: the file wins",
       {{"x/in.txt", '0', "in"}, {"x", '0', "file"}}, {}, {}, {{"x", "file"}}, {}, {}, 1},
      {"an old file where the archive has a folder",
       {{"data/a.txt", '0', "a"}, {"b.txt", '0', "b"}}, {{"data", "old"}}, {},
       {{"data/a.txt", "a"}, {"b.txt", "b"}}, {}, {}, 2},
      {"an old empty folder where the archive has a file",
       {{"data", '0', "new"}}, {}, {"data"}, {{"data", "new"}}, {}, {}, 1},
      {"an old folder with files where the archive has a file: only that file is not written",
       {{"data", '0', "new"}, {"b.txt", '0', "b"}}, {{"data/keep.txt", "user"}}, {"data"},
       {{"data/keep.txt", "user"}, {"b.txt", "b"}}, {}, {"data"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryTarget target;
    target.files = c.before;
    target.folders = c.foldersBefore;
    const unpacker::Summary summary = Unpack(TarGz(c.entries), target);
    EXPECT_EQ(target.files, c.after);
    EXPECT_EQ(target.refused, c.refused);
    EXPECT_EQ(target.notWritten, c.notWritten);
    EXPECT_EQ(summary.files, c.files);
    EXPECT_EQ(summary.refused, static_cast<int>(c.refused.size()));
    EXPECT_EQ(summary.notWritten, static_cast<int>(c.notWritten.size()));
  }
}

// The refusal names the other name, escaped like any name shown.
TEST(Extract, ATwinsRefusalNamesTheEarlierName) {
  MemoryTarget target;
  Unpack(TarGz({{"docs/Read\xE2\x80\xAEme.txt", '0', "one"}, {"docs/READ\xE2\x80\xAEME.TXT", '0', "two"}}), target);
  EXPECT_EQ(target.refusals,
            (std::vector<std::string>{"Windows ji drží jako jednu položku s dřívější „docs/Read\\u202Eme.txt“"}));
}

TEST(Extract, ReadsEveryWayOfStoringALongName) {
  const std::string deep = "docs/" + std::string(120, 'n') + "/" + std::string(90, 'f') + ".txt";
  const std::string dir = "docs/" + std::string(120, 'n');
  const std::vector<TarEntry> entries = {
      LongName(deep), {deep.substr(0, 100), '0', "gnu"},                      // GNU tar
      {std::string(90, 'u') + ".txt", '0', "ustar", dir},                     // ustar prefix
      Pax("path", "pax/" + std::string(200, 'p')), {"PaxFallback", '0', "pax"},  // pax record
  };
  MemoryTarget target;
  Unpack(TarGz(entries), target);
  EXPECT_EQ(target.files, (Files{{deep, "gnu"},
                                 {dir + "/" + std::string(90, 'u') + ".txt", "ustar"},
                                 {"pax/" + std::string(200, 'p'), "pax"}}));
}

TEST(Extract, ReadsConcatenatedMembersAndKeepsTheLastOfTwoEqualNames) {
  const std::string tar = Tar({{"a.txt", '0', "one"}, {"b.txt", '0', "b"}, {"a.txt", '0', "two"}});
  const size_t split = 512 * 2;  // after the first entry
  MemoryTarget target;
  Unpack(Gzip(tar.substr(0, split)) + Gzip(tar.substr(split)), target);
  EXPECT_EQ(target.files, (Files{{"a.txt", "two"}, {"b.txt", "b"}}));
}

// Tapes and some copy tools pad a file with zeros: after the gzip stream, or inside it after the tar.
TEST(Extract, AcceptsZeroPaddingAfterTheArchive) {
  const std::string tar = Tar({{"a.txt", '0', "abc"}});
  const struct {
    std::string what, archive;
  } cases[] = {
      {"one zero byte", Gzip(tar) + std::string(1, '\0')},
      {"a tape record", Gzip(tar) + std::string(10240 - Gzip(tar).size() % 10240, '\0')},
      {"two members, then zeros", Gzip(tar.substr(0, 512)) + Gzip(tar.substr(512)) + std::string(70000, '\0')},
      {"zeros inside the stream", Gzip(tar + std::string(9216, '\0')) + std::string(512, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryTarget target;
    Unpack(c.archive, target);
    EXPECT_EQ(target.files, (Files{{"a.txt", "abc"}}));
  }
}

// Each refused entry sits between two good ones: it is written nowhere, and the others still land.
TEST(Extract, RefusesEntriesThatWouldLandOutsideTheTargetAndWritesNothingForThem) {
  const struct {
    std::string why;
    std::vector<TarEntry> entries;
    std::string reported;
  } cases[] = {
      {"traversal", {{"../evil.txt", '0', "evil"}}, "../evil.txt"},
      {"deep traversal", {{"docs/../../evil.txt", '0', "evil"}}, "docs/../../evil.txt"},
      {"backslash traversal", {{"..\\evil.txt", '0', "evil"}}, "..\\evil.txt"},
      {"absolute", {{"/tmp/evil.txt", '0', "evil"}}, "/tmp/evil.txt"},
      {"drive", {{"C:/evil.txt", '0', "evil"}}, "C:/evil.txt"},
      {"drive-relative", {{"C:evil.txt", '0', "evil"}}, "C:evil.txt"},
      {"network", {{"//server/share/evil.txt", '0', "evil"}}, "//server/share/evil.txt"},
      {"device", {{"docs/nul.txt", '0', "evil"}}, "docs/nul.txt"},
      {"symbolic link", {{"link", '2', ""}}, "link"},
      {"hard link", {{"docs/hard", '1', ""}}, "docs/hard"},
      {"fifo", {{"pipe", '6', ""}}, "pipe"},
      {"pax path", {Pax("path", "../evil.txt"), {"harmless.txt", '0', "evil"}}, "../evil.txt"},
      {"device with a superscript digit", {{"docs/COM\xC2\xB9.log", '0', "evil"}}, "docs/COM\xC2\xB9.log"},
      {"part too long for Windows", {LongName(std::string(256, 'p')), {"p", '0', "evil"}}, std::string(256, 'p')},
      {"GNU long name",
       {LongName("../" + std::string(150, 'e')), {std::string(100, 'e'), '0', "evil"}},
       "../" + std::string(150, 'e')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<TarEntry> entries = {{"before.txt", '0', "before"}};
    entries.insert(entries.end(), c.entries.begin(), c.entries.end());
    entries.push_back({"after.txt", '0', "after"});
    MemoryTarget target;
    const unpacker::Summary summary = Unpack(TarGz(entries), target);
    EXPECT_EQ(target.files, (Files{{"before.txt", "before"}, {"after.txt", "after"}}));
    EXPECT_TRUE(target.folders.empty());
    EXPECT_EQ(target.refused, (std::vector<std::string>{c.reported}));
    EXPECT_EQ(summary.refused, 1);
    EXPECT_EQ(summary.files, 2u);
    EXPECT_EQ(target.survey.files, 2u);
  }
}

TEST(Extract, TruncatedArchiveFailsHavingWrittenNothing) {
  const std::string whole = TarGz(Product());
  const struct {
    std::string where;
    std::string archive;
  } cases[] = {
      {"empty file", ""},
      {"inside the gzip header", whole.substr(0, 5)},
      {"inside the large file", whole.substr(0, whole.size() / 2)},
      {"inside the trailer, data complete", whole.substr(0, whole.size() - 6)},
      {"one byte short", whole.substr(0, whole.size() - 1)},
      {"tar cut inside a file", Gzip(Tar(Product()).substr(0, 5000))},
      {"tar cut after a header", Gzip(Tar({{"a.txt", '0', "abc"}}).substr(0, 512))},
      {"tar without its end marker", Gzip(Tar({{"a.txt", '0', "abc"}}, false))},
      // Skipping 2^64 - 1 bytes and a byte of padding must not come to skipping none, which would
      // read the link's data as entries of the archive.
      {"a refused entry of 2^64 - 1 bytes holding an entry",
       TarGz({Pax("size", "18446744073709551615"), {"link", '2', Tar({{"hidden.txt", '0', "hidden"}}, false)}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    ExpectFailureWithNothingWritten(c.archive, Failure::Kind::Truncated);
  }
}

std::string WithByteFlipped(std::string bytes, size_t pos) {
  bytes[pos] = static_cast<char>(bytes[pos] ^ 0x5A);
  return bytes;
}

TEST(Extract, CorruptArchiveFailsHavingWrittenNothing) {
  const std::string whole = TarGz(Product());
  std::string badHeader = Tar({{"a.txt", '0', "abc"}});
  badHeader[0] = 'b';  // the name no longer matches the header's checksum
  const struct {
    std::string what;
    std::string archive;
  } cases[] = {
      // The data inflates cleanly; only the check at the very end tells.
      {"CRC in the trailer", WithByteFlipped(whole, whole.size() - 8)},
      {"length in the trailer", WithByteFlipped(whole, whole.size() - 1)},
      {"compressed data", WithByteFlipped(whole, whole.size() / 3)},
      {"compressed data near the start", WithByteFlipped(whole, 40)},
      {"header checksum", Gzip(badHeader)},
      {"not gzip", "This is a plain text file, not an archive at all."},
      {"zlib instead of gzip", WithByteFlipped(whole, 0)},
      {"garbage after the stream", whole + "garbage"},
      {"garbage after zero padding", whole + std::string(600, '\0') + "x"},
      {"data after the end marker", Gzip(Tar({{"a.txt", '0', "abc"}}) + std::string(512, 'x'))},
      {"size not octal", Gzip(std::string(Tar({{"a.txt", '0', "abc"}})).replace(124, 3, "9z9"))},
      // Pax records: "<length> <key>=<value>\n", the length counting the whole record.
      {"pax record longer than its header", TarGz({{"PaxHeader", 'x', "99 path=a\n"}, {"a", '0', "a"}})},
      {"pax record shorter than its text", TarGz({{"PaxHeader", 'x', "9 path=abc\n"}, {"a", '0', "a"}})},
      {"pax record without =", TarGz({{"PaxHeader", 'x', "12 pathxabc\n"}, {"a", '0', "a"}})},
      {"pax record not ending in a newline", TarGz({{"PaxHeader", 'x', "12 path=abcX"}, {"a", '0', "a"}})},
      {"pax length not a number", TarGz({{"PaxHeader", 'x', "1x path=a\n"}, {"a", '0', "a"}})},
      {"pax value over 1 MiB", TarGz({Pax("path", std::string((1 << 20) + 1, 'p')), {"a", '0', "a"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectFailureWithNothingWritten(c.archive, Failure::Kind::Corrupt);
  }
}

TEST(Extract, ArchiveThatDoesNotFitFailsHavingWrittenNothing) {
  MemoryTarget target;
  target.freeRoom = 4096 * 75;  // one cluster short
  try {
    Unpack(TarGz(Product()), target);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), Failure::Kind::NoRoom);
    EXPECT_STREQ(failure.what(), "Na cílovém disku není dost místa: soubory potřebují 304,0 kB, volných je 300,0 kB. "
                                 "Zvolte jiný disk, nebo na tomto uvolněte alespoň 4,0 kB.");
  }
  // The small files fitted and were written into the working folder while the archive was read; the
  // large one did not fit. None reached the target.
  EXPECT_EQ(target.events, (std::vector<std::string>{"create readme.txt", "complete readme.txt",
                                                     "create docs/čtěte mě.txt", "complete docs/čtěte mě.txt",
                                                     "create empty.txt", "complete empty.txt",
                                                     "remove working folder"}));
  EXPECT_TRUE(target.files.empty());
  EXPECT_TRUE(target.folders.empty());
}

// The room asked for is what the target holds at the end: a name repeated in the archive (as
// `tar -C base . -C patch .` makes them) or whose kind changes counts once, as it ends. Four
// clusters are free; each file takes three.
TEST(Extract, TheRoomIsWhatTheTargetHoldsAtTheEnd) {
  const std::string three(3 * 4096, 'o'), threeNew(3 * 4096, 'n');
  const struct {
    const char* what;
    std::vector<TarEntry> entries;
    Files after;   // in the target; none when the run fails for want of room
    const char* needed;  // in the failure's message
  } cases[] = {
      {"the same name twice", {{"a.bin", '0', three}, {"a.bin", '0', threeNew}}, {{"a.bin", threeNew}}, nullptr},
      {"a base, then a patch",
       {{"./", '5', ""}, {"./data/", '5', ""}, {"./data/a.bin", '0', three}, {"./", '5', ""}, {"./data/", '5', ""},
        {"./data/a.bin", '0', threeNew}},
       {{"data/a.bin", threeNew}}, nullptr},
      {"a file, then a folder of its name", {{"x", '0', three}, {"x/", '5', ""}, {"x/a.bin", '0', threeNew}},
       {{"x/a.bin", threeNew}}, nullptr},
      {"a folder, then a file of its name", {{"x/a.bin", '0', three}, {"x", '0', threeNew}}, {{"x", threeNew}}, nullptr},
      {"two names", {{"a.bin", '0', three}, {"b.bin", '0', three}}, {}, "potřebují 24,0 kB, volných je 16,0 kB"},
      // b.bin did not fit as it came and is not in the working folder: the room the run needs is
      // the most the product took, though the end would fit.
      {"a name that did not fit, then a smaller one", {{"a.bin", '0', three}, {"b.bin", '0', three}, {"a.bin", '0', ""}},
       {}, "potřebují 24,0 kB, volných je 16,0 kB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryTarget target;
    target.freeRoom = 4 * 4096;
    try {
      const unpacker::Summary summary = Unpack(TarGz(c.entries), target);
      EXPECT_FALSE(c.needed) << "no failure";
      EXPECT_EQ(summary.files, 1u);
      EXPECT_EQ(target.survey.room, 3u * 4096);
    } catch (const Failure& failure) {
      ASSERT_TRUE(c.needed) << failure.what();
      EXPECT_EQ(failure.kind(), Failure::Kind::NoRoom);
      EXPECT_NE(std::string(failure.what()).find(c.needed), std::string::npos) << failure.what();
    }
    EXPECT_EQ(target.files, c.after);
  }
}

// A source that is interrupted after `reads` more reads.
class InterruptedSource : public MemorySource {
 public:
  InterruptedSource(std::string bytes, int reads) : MemorySource(std::move(bytes)), reads_(reads) {}
  size_t Read(unsigned char* buffer, size_t size) override {
    if (reads_-- == 0) throw Failure(Failure::Kind::Interrupted, "stopped");
    return MemorySource::Read(buffer, size);
  }

 private:
  int reads_;
};

// A run that fails or is ended before the archive has checked out leaves the target as it was,
// fresh or holding an older installation.
TEST(Extract, RunEndedWhileWritingLeavesTheTargetAsItWas) {
  const std::string archive = TarGz(Product());
  const struct {
    const char* what;
    bool diskFails, createFails;
    int reads;  // before the interruption; -1: none
  } cases[] = {
      {"the disk fails", true, false, -1},
      {"a file cannot be created", false, true, -1},
      {"interrupted", false, false, 200},  // about 1,000 bytes into the large file
  };
  for (const auto& c : cases) {
    for (const Files& before : {Files{}, Files{{"readme.txt", "old"}}}) {
      SCOPED_TRACE(std::string(c.what) + (before.empty() ? ", fresh" : ", older installation"));
      MemoryTarget target;
      target.files = before;
      if (c.diskFails) target.fs.failWriteOf.insert("bin/data.bin");
      if (c.createFails) target.fs.failCreateOf.insert("empty.txt");
      InterruptedSource source(archive, c.reads);
      EXPECT_THROW(target.Extract(source), Failure);
      EXPECT_EQ(target.files, before);
      EXPECT_TRUE(target.open().empty());
      EXPECT_TRUE(target.Staged().empty());
      EXPECT_EQ(target.events.back(), "remove working folder");
      EXPECT_TRUE(target.folders.empty());
    }
  }
}

// A target whose reporter stops the run as the files are about to move into place (the user's stop
// that came just before): the last moment the target is as it was, and it stays so.
class StoppedAtWriting : public MemoryTarget {
 public:
  void Writing(const unpacker::Survey&) override { throw Failure(Failure::Kind::Interrupted, "stopped"); }
};

TEST(Extract, AStopAsTheFilesAreAboutToMoveLeavesTheTargetAsItWas) {
  for (const Files& before : {Files{}, Files{{"readme.txt", "old"}}}) {
    SCOPED_TRACE(before.empty() ? "fresh" : "older installation");
    StoppedAtWriting target;
    target.files = before;
    MemorySource source(TarGz(Product()), 7);
    EXPECT_THROW(target.Extract(source), Failure);
    EXPECT_EQ(target.files, before);
    EXPECT_TRUE(target.Staged().empty());
    EXPECT_EQ(target.events.back(), "remove working folder");
  }
}

// A name the target cannot take is reported and costs no other file; the counts leave it out.
TEST(Extract, ANameTheTargetCannotTakeIsReportedAndTheOthersAreWritten) {
  MemoryTarget target;
  target.fs.failMoveOf.insert("empty.txt");
  target.foreign = {"bin"};
  const unpacker::Summary summary = Unpack(TarGz(Product()), target);
  Files expected = ProductFiles();
  expected.erase("empty.txt");
  expected.erase("bin/data.bin");
  EXPECT_EQ(target.files, expected);
  EXPECT_EQ(target.notWritten, (std::vector<std::string>{"bin", "empty.txt"}));
  EXPECT_EQ(summary.notWritten, 2);
  EXPECT_EQ(summary.files, 2u);
}

}  // namespace
