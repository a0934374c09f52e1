#include "placement.h"

#include <gtest/gtest.h>

namespace {

using unpacker::Held;
using unpacker::Placing;

// The archive's kind replaces the old one unless the user's files would go with it; nothing that
// leads out of the target unmarked is touched.
TEST(Placement, WhatTheArchiveDoesToWhatTheTargetHolds) {
  const struct {
    bool folder;
    Held held;
    Placing placing;
  } cases[] = {
      {false, Held::Nothing, Placing::Move},        {true, Held::Nothing, Placing::Move},
      {false, Held::File, Placing::Replace},        {true, Held::File, Placing::RemoveOld},
      {false, Held::EmptyFolder, Placing::RemoveOld}, {true, Held::EmptyFolder, Placing::Merge},
      {false, Held::Folder, Placing::CannotTake},   {true, Held::Folder, Placing::Merge},
      {false, Held::MarkedLink, Placing::RemoveOld}, {true, Held::MarkedLink, Placing::RemoveOld},
      {false, Held::Foreign, Placing::CannotTake},  {true, Held::Foreign, Placing::CannotTake},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.folder) + " " + std::to_string(static_cast<int>(c.held)));
    EXPECT_EQ(unpacker::PlacingOf(c.folder, c.held), c.placing);
  }
}

TEST(Placement, RepeatsOfANameInOneArchive) {
  using unpacker::Repeat;
  EXPECT_EQ(unpacker::RepeatOf("a.txt", "a.txt", false, false), Repeat::Same);
  EXPECT_EQ(unpacker::RepeatOf("data", "data", true, false), Repeat::OtherKind);
  EXPECT_EQ(unpacker::RepeatOf("data", "data", false, true), Repeat::OtherKind);
  EXPECT_EQ(unpacker::RepeatOf("README.txt", "Readme.txt", false, false), Repeat::OtherName);
  EXPECT_EQ(unpacker::RepeatOf("PROGRA~1", "Program Files", true, true), Repeat::OtherName);
}

}  // namespace
