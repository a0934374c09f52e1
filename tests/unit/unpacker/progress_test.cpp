/*
 * Checks the texts and numbers shown while unpacking: sizes, times, the console's progress line,
 * the window's bar and the time left. Progress is worked out from a plain ProgressState, and the
 * clock is passed in as milliseconds, so nothing here waits. The Throttle alone carries state from
 * one call to the next.
 */
#include "progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "messages.h"

namespace {

using unpacker::ProgressState;

TEST(Progress, SizesAndTimesReadAsCzech) {
  const struct {
    uint64_t bytes;
    std::string text;
  } sizes[] = {
      {0, "0 B"}, {1023, "1023 B"}, {1024, "1,0 kB"}, {1536, "1,5 kB"}, {1048575, "1024,0 kB"},
      {330301440, "315,0 MB"}, {9ull << 30, "9,0 GB"}, {UINT64_MAX, "16384,0 PB"},
  };
  // The unit is chosen before rounding, so 1048575, one byte short of a megabyte, reads as 1024,0
  // kB.
  for (const auto& c : sizes) EXPECT_EQ(unpacker::SizeText(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(unpacker::SecondsText(0), "0,0 s");
  EXPECT_EQ(unpacker::SecondsText(4149), "4,1 s");
  EXPECT_EQ(unpacker::SecondsText(4150), "4,2 s");
}

TEST(Progress, OneLineWithTheCurrentNameShortenedFromItsStart) {
  ProgressState state;
  // Half the bytes but only 42 % of the files: the line must say 50 %, so bytes lead when their
  // total is known.
  state.bytes = 165150720, state.totalBytes = 330301440;
  state.files = 2100, state.totalFiles = 5000;
  state.current = "docs/čtěte mě.txt";
  const std::string head = " 50 %  157,5 MB z 315,0 MB, soubor 2100 z 5000";
  EXPECT_EQ(unpacker::ProgressText(state, 79), head + "  docs/čtěte mě.txt");
  // Room for two blanks and 13 characters, the ellipsis included. The width counts characters, not
  // UTF-8 bytes.
  EXPECT_EQ(unpacker::ProgressText(state, head.size() + 2 + 13), head + "  …čtěte mě.txt");
  // The head takes 46 columns, so at 40 the name is dropped but the figures stay whole.
  EXPECT_EQ(unpacker::ProgressText(state, 40), head);

  ProgressState empties;  // files without data count by files
  empties.files = 1, empties.totalFiles = 4;
  EXPECT_EQ(unpacker::ProgressText(empties, 79), " 25 %  0 B z 0 B, soubor 1 z 4");

  ProgressState checking;  // totals not known yet: the share of the archive read
  checking.bytes = 1536, checking.files = 3;
  checking.archiveRead = 700, checking.archiveSize = 1000;
  EXPECT_EQ(unpacker::ProgressText(checking, 79), " 70 %  1,5 kB, soubor 3");
}

// The window's bar: the archive read until the totals are known, then the bytes (or files) moved
// into place; nothing to show on an archive of unknown size, which gets a moving bar.
TEST(Progress, TheBarFollowsTheArchiveReadThenWhatIsPlaced) {
  const struct {
    const char* what;
    ProgressState state;
    // In thousandths; empty when the share cannot be known.
    std::optional<int> share;
  } cases[] = {
      {"archive from a pipe", {1536, 0, 3, 0, 700, 0, ""}, std::nullopt},
      {"archive read", {1536, 0, 3, 0, 700, 1000, ""}, 700},
      {"archive read past its size (it grew)", {0, 0, 0, 0, 1200, 1000, ""}, 1000},
      {"bytes placed", {165150720, 330301440, 2100, 5000, 1000, 1000, ""}, 500},
      {"empty files count by files", {0, 0, 1, 4, 1000, 1000, ""}, 250},
      {"huge sizes do not overflow", {UINT64_MAX / 2, UINT64_MAX, 1, 2, 0, 0, ""}, 500},
  };
  for (const auto& c : cases) EXPECT_EQ(unpacker::ShareDone(c.state), c.share) << c.what;
}

TEST(Progress, TimeLeftIsGuessedOnlyOnceThereIsEnoughToGoOn) {
  EXPECT_EQ(unpacker::TimeLeft(5, 60000), std::nullopt);  // under one per cent
  EXPECT_EQ(unpacker::TimeLeft(500, 900), std::nullopt);  // under a second
  // A quarter done in 10 s leaves three quarters, thus 30 s.
  EXPECT_EQ(unpacker::TimeLeft(250, 10000), 30000u);
  EXPECT_EQ(unpacker::TimeLeft(1000, 10000), 0u);
  EXPECT_EQ(unpacker::TimeLeftText(0), "zbývá asi 0 s");
  // Seconds round up, so a started second counts whole.
  EXPECT_EQ(unpacker::TimeLeftText(12001), "zbývá asi 13 s");
  EXPECT_EQ(unpacker::TimeLeftText(59000), "zbývá asi 59 s");
  EXPECT_EQ(unpacker::TimeLeftText(60000), "zbývá asi 1 min");
  EXPECT_EQ(unpacker::TimeLeftText(150000), "zbývá asi 3 min");
}

TEST(Progress, ThrottleLetsThroughAtMostTenLinesASecond) {
  unpacker::Throttle throttle;
  int shown = 0;
  // The first call passes at once, then one every 100 ms: 5000, 5100 and so on to 6900, which
  // makes 20.
  for (uint64_t now = 5000; now < 7000; ++now) shown += throttle.Due(now);
  EXPECT_EQ(shown, 20);
  // Only 99 ms after the last one let through.
  EXPECT_FALSE(throttle.Due(6999));
  EXPECT_TRUE(throttle.Due(7100));
}

}  // namespace
