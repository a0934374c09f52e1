#include "progress.h"

#include <gtest/gtest.h>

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
  for (const auto& c : sizes) EXPECT_EQ(unpacker::SizeText(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(unpacker::SecondsText(0), "0,0 s");
  EXPECT_EQ(unpacker::SecondsText(4149), "4,1 s");
  EXPECT_EQ(unpacker::SecondsText(4150), "4,2 s");
}

TEST(Progress, OneLineWithTheCurrentNameShortenedFromItsStart) {
  ProgressState state;
  state.bytes = 165150720, state.totalBytes = 330301440;
  state.files = 2100, state.totalFiles = 5000;
  state.current = "docs/čtěte mě.txt";
  const std::string head = " 50 %  157,5 MB z 315,0 MB, soubor 2100 z 5000";
  EXPECT_EQ(unpacker::ProgressText(state, 79), head + "  docs/čtěte mě.txt");
  EXPECT_EQ(unpacker::ProgressText(state, head.size() + 2 + 13), head + "  …čtěte mě.txt");
  EXPECT_EQ(unpacker::ProgressText(state, 40), head);

  ProgressState empties;  // files without data count by files
  empties.files = 1, empties.totalFiles = 4;
  EXPECT_EQ(unpacker::ProgressText(empties, 79), " 25 %  0 B z 0 B, soubor 1 z 4");

  ProgressState checking;  // totals not known yet: the share of the archive read
  checking.bytes = 1536, checking.files = 3;
  checking.archiveRead = 700, checking.archiveSize = 1000;
  EXPECT_EQ(unpacker::ProgressText(checking, 79), " 70 %  1,5 kB, soubor 3");
}

TEST(Progress, ThrottleLetsThroughAtMostTenLinesASecond) {
  unpacker::Throttle throttle;
  int shown = 0;
  for (uint64_t now = 5000; now < 7000; ++now) shown += throttle.Due(now);
  EXPECT_EQ(shown, 20);
  EXPECT_FALSE(throttle.Due(6999));
  EXPECT_TRUE(throttle.Due(7100));
}

}  // namespace
