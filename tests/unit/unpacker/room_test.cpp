#include "room.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using unpacker::RoomLedger;

constexpr uint64_t kCluster = 4096, kMiB = 1 << 20, kBeyond = RoomLedger::kBeyondAnyVolume;

// One entry as the extraction hands it over: a name's parts, a file's size or a folder.
struct Step {
  std::vector<std::string> parts;
  bool folder;
  uint64_t size;
};
Step File(std::vector<std::string> parts, uint64_t size) { return {std::move(parts), false, size}; }
Step Folder(std::vector<std::string> parts) { return {std::move(parts), true, 0}; }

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
TEST(RoomLedger, CountsWhatTheTargetHoldsAtTheEnd) {
  const struct {
    const char* what;
    std::vector<Step> steps;
    uint64_t files, bytes, room;
  } cases[] = {
      {"sizes in whole clusters", {File({"empty"}, 0), File({"one"}, 1), File({"full"}, 4096), File({"more"}, 4097)},
       4, 8194, 4 * kCluster},
      {"the same name twice", {File({"a.bin"}, 3 * kMiB), File({"a.bin"}, 3 * kMiB)}, 1, 3 * kMiB, 3 * kMiB},
      {"a base, then a patch over it",
       {Folder({"data"}), File({"data", "a"}, 3 * kMiB), File({"data", "b"}, 1), Folder({"data"}),
        File({"data", "a"}, kMiB)},
       2, kMiB + 1, kMiB + kCluster},
      {"a file, then a folder of its name", {File({"x"}, 3 * kMiB), Folder({"x"})}, 0, 0, 0},
      {"a file, then a file below its name", {File({"x"}, 3 * kMiB), File({"x", "y", "z"}, 1)}, 1, 1, kCluster},
      {"a folder below a file's name", {File({"x"}, 3 * kMiB), Folder({"x", "y"})}, 0, 0, 0},
      {"a folder with files, then a file of its name",
       {File({"d", "a"}, kMiB), File({"d", "b", "c"}, kMiB), File({"d.txt"}, 1), File({"d0"}, 1),
        File({"dz", "e"}, 1), File({"d"}, 10)},
       4, 13, 4 * kCluster},
      {"a file of a name deeper down", {File({"d", "e", "f"}, kMiB), File({"d", "e"}, 1), File({"d", "g"}, 1)}, 2, 2,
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
TEST(RoomLedger, SizesNearTwoToTheSixtyFourNeverWrap) {
  const uint64_t max = UINT64_MAX;
  const struct {
    const char* what;
    std::vector<Step> before;
    Step next;
    uint64_t roomWith;  // RoomWith for the next entry
  } cases[] = {
      {"2^64 - 1 bytes alone", {}, File({"h"}, max), kBeyond},
      {"the largest whole number of clusters", {}, File({"h"}, max - kCluster + 1), max - kCluster + 1},
      {"two that wrap together", {File({"h1"}, max - kMiB + 1)}, File({"h2"}, kMiB + 8192), kBeyond},
      {"two that wrap, the first replaced by the second", {File({"h"}, max - kMiB + 1)}, File({"h"}, kMiB + 8192),
       kMiB + 8192},
      {"a file in place of a folder with one too large", {File({"x", "big"}, max)}, File({"x"}, 1), kCluster},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RoomLedger ledger(kCluster);
    Enter(ledger, c.before);
    EXPECT_EQ(ledger.RoomWith(c.next.parts, c.next.size), c.roomWith);
  }

  RoomLedger ledger(1);
  const uint64_t half = uint64_t{1} << 63;
  ledger.AddFile({"a"}, half, true);
  ledger.AddFile({"b"}, half, true);
  ledger.AddFile({"c"}, half, true);
  EXPECT_EQ(ledger.room(), kBeyond);
  EXPECT_EQ(ledger.bytes(), kBeyond);
  ledger.AddFile({"a"}, 5, true);
  ledger.AddFolder({"b"});
  EXPECT_EQ(ledger.room(), half + 5);
  EXPECT_EQ(ledger.bytes(), half + 5);
  EXPECT_EQ(ledger.files(), 2u);
}

// A file that did not fit as it came is not in the working folder, so the product cannot end whole
// with less room than it took at its most; without one, the room at the end is enough.
TEST(RoomLedger, OnceAFileDidNotFitTheMostTakenAtOnceIsNeeded) {
  RoomLedger ledger(kCluster);
  ledger.AddFile({"a"}, 3 * kMiB, true);
  ledger.AddFile({"b"}, 3 * kMiB, true);
  ledger.AddFile({"b"}, 0, true);
  EXPECT_EQ(ledger.Needed(), 3 * kMiB);
  ledger.AddFile({"c"}, 4 * kMiB, false);
  ledger.AddFile({"c"}, 0, true);
  EXPECT_EQ(ledger.room(), 3 * kMiB);
  EXPECT_EQ(ledger.Needed(), 7 * kMiB);
}

}  // namespace
