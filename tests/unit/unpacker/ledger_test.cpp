#include "ledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RoomLedger = unpacker::Ledger;
using unpacker::Names;

constexpr uint64_t kCluster = 4096, kMiB = 1 << 20, kBeyond = RoomLedger::kBeyondAnyVolume;

// One entry as the extraction hands it over: a name's parts, a file's size or a folder.
struct Step {
  Names parts;
  bool folder;
  uint64_t size;
};
Step File(Names parts, uint64_t size) { return {std::move(parts), false, size}; }
Step Folder(Names parts) { return {std::move(parts), true, 0}; }

void Enter(RoomLedger& ledger, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.folder) {
      ledger.AddFolder(step.parts);
    } else {
      ledger.AddFile(step.parts, step.size, true);
    }
  }
}

// The room is what the target holds at the end: a repeated name counts once, at its last size, and
// an entry that changes a name's kind takes away what the name held, and nothing beside it.
TEST(Ledger, CountsWhatTheTargetHoldsAtTheEnd) {
  const struct {
    const char* what;
    std::vector<Step> steps;
    uint64_t files, bytes, room;
  } cases[] = {
      {"sizes in whole clusters", {File({u"empty"}, 0), File({u"one"}, 1), File({u"full"}, 4096), File({u"more"}, 4097)},
       4, 8194, 4 * kCluster},
      {"the same name twice", {File({u"a.bin"}, 3 * kMiB), File({u"a.bin"}, 3 * kMiB)}, 1, 3 * kMiB, 3 * kMiB},
      {"a base, then a patch over it",
       {Folder({u"data"}), File({u"data", u"a"}, 3 * kMiB), File({u"data", u"b"}, 1), Folder({u"data"}),
        File({u"data", u"a"}, kMiB)},
       2, kMiB + 1, kMiB + kCluster},
      {"a file, then a folder of its name", {File({u"x"}, 3 * kMiB), Folder({u"x"})}, 0, 0, 0},
      {"a file, then a file below its name", {File({u"x"}, 3 * kMiB), File({u"x", u"y", u"z"}, 1)}, 1, 1, kCluster},
      {"a folder below a file's name", {File({u"x"}, 3 * kMiB), Folder({u"x", u"y"})}, 0, 0, 0},
      {"a folder with files, then a file of its name",
       {File({u"d", u"a"}, kMiB), File({u"d", u"b", u"c"}, kMiB), File({u"d.txt"}, 1), File({u"d0"}, 1),
        File({u"dz", u"e"}, 1), File({u"d"}, 10)},
       4, 13, 4 * kCluster},
      {"a file of a name deeper down", {File({u"d", u"e", u"f"}, kMiB), File({u"d", u"e"}, 1), File({u"d", u"g"}, 1)}, 2, 2,
       2 * kCluster},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RoomLedger ledger(kCluster);
    Enter(ledger, c.steps);
    EXPECT_EQ(ledger.files(), c.files);
    EXPECT_EQ(ledger.bytes(), c.bytes);
    EXPECT_EQ(ledger.room(), c.room);
    EXPECT_EQ(ledger.Needed(), c.room);
  }
}

// Sizes near 2^64 neither wrap nor round to nothing: an amount no 64-bit number holds reads as
// beyond any volume, and sums stay exact, so a replaced file takes its own room away again.
TEST(Ledger, SizesNearTwoToTheSixtyFourNeverWrap) {
  const uint64_t max = UINT64_MAX;
  const struct {
    const char* what;
    std::vector<Step> before;
    Step next;
    uint64_t roomWith;  // RoomWith for the next entry
  } cases[] = {
      {"2^64 - 1 bytes alone", {}, File({u"h"}, max), kBeyond},
      {"the largest whole number of clusters", {}, File({u"h"}, max - kCluster + 1), max - kCluster + 1},
      {"two that wrap together", {File({u"h1"}, max - kMiB + 1)}, File({u"h2"}, kMiB + 8192), kBeyond},
      {"two that wrap, the first replaced by the second", {File({u"h"}, max - kMiB + 1)}, File({u"h"}, kMiB + 8192),
       kMiB + 8192},
      {"a file in place of a folder with one too large", {File({u"x", u"big"}, max)}, File({u"x"}, 1), kCluster},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RoomLedger ledger(kCluster);
    Enter(ledger, c.before);
    EXPECT_EQ(ledger.RoomWith(c.next.parts, c.next.size), c.roomWith);
  }

  RoomLedger ledger(1);
  const uint64_t half = uint64_t{1} << 63;
  ledger.AddFile({u"a"}, half, true);
  ledger.AddFile({u"b"}, half, true);
  ledger.AddFile({u"c"}, half, true);
  EXPECT_EQ(ledger.room(), kBeyond);
  EXPECT_EQ(ledger.bytes(), kBeyond);
  ledger.AddFile({u"a"}, 5, true);
  ledger.AddFolder({u"b"});
  EXPECT_EQ(ledger.room(), half + 5);
  EXPECT_EQ(ledger.bytes(), half + 5);
  EXPECT_EQ(ledger.files(), 2u);
}

// A file that did not fit as it came is not in the working folder, so the product cannot end whole
// with less room than it took at its most; without one, the room at the end is enough.
TEST(Ledger, OnceAFileDidNotFitTheMostTakenAtOnceIsNeeded) {
  RoomLedger ledger(kCluster);
  ledger.AddFile({u"a"}, 3 * kMiB, true);
  ledger.AddFile({u"b"}, 3 * kMiB, true);
  ledger.AddFile({u"b"}, 0, true);
  EXPECT_EQ(ledger.Needed(), 3 * kMiB);
  ledger.AddFile({u"c"}, 4 * kMiB, false);
  ledger.AddFile({u"c"}, 0, true);
  EXPECT_EQ(ledger.room(), 3 * kMiB);
  EXPECT_EQ(ledger.Needed(), 7 * kMiB);
}

}  // namespace

namespace {

// The record holds each name once, whatever the depth: a chain of 16,000 one-letter folders (within
// Windows' 32,767 units) holds 16,000 letters of names, not every prefix of the path.
TEST(Ledger, HoldsEachNameOnceWhateverTheDepth) {
  unpacker::Names chain(16000, u"a");
  chain.back() = u"file.txt";
  unpacker::Ledger ledger(kCluster);
  ledger.AddFile(chain, 1, true);
  size_t units = 0, nodes = 0;
  for (const unpacker::Ledger::Node* node = &ledger.root(); !node->children.empty();) {
    const auto& [name, child] = *node->children.begin();
    units += name.size();
    ++nodes;
    node = child.get();
  }
  EXPECT_EQ(nodes, chain.size());
  EXPECT_EQ(units, chain.size() - 1 + 8);
  EXPECT_EQ(unpacker::Ledger::PathOf(*ledger.AddFolder(unpacker::Names(chain.begin(), chain.begin() + 3)).parent),
            u"a\\a");
}

}  // namespace
