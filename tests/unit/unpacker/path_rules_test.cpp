/*
 * Checks the decisions about names that need no file system, by plain calls with fixed inputs. The
 * cases cover what an archive's entry does to what the target already holds, how two names for one
 * item relate, which names reach the working folder, and how a colon in a name is refused. No
 * state is shared between the tests, so they can run in any order.
 */
#include "path_rules.h"

#include <gtest/gtest.h>

#include "entry_name.h"

namespace {

using unpacker::Held;
using unpacker::Placing;

// The archive's kind replaces the old one unless the user's files would go with it; nothing that
// leads out of the target unmarked is touched.
TEST(PathRules, WhatTheArchiveDoesToWhatTheTargetHolds) {
  const struct {
    // True when the archive's entry is a folder. A file entry removes an empty folder but cannot
    // take the place of one with content, while a folder entry merges with both.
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

TEST(PathRules, RepeatsOfANameInOneArchive) {
  using unpacker::Repeat;
  // Spelling decides first: equal names differ at most in kind, and any other spelling is
  // OtherName even where both kinds agree.
  EXPECT_EQ(unpacker::RepeatOf("a.txt", "a.txt", false, false), Repeat::Same);
  EXPECT_EQ(unpacker::RepeatOf("data", "data", true, false), Repeat::OtherKind);
  EXPECT_EQ(unpacker::RepeatOf("data", "data", false, true), Repeat::OtherKind);
  EXPECT_EQ(unpacker::RepeatOf("README.txt", "Readme.txt", false, false), Repeat::OtherName);
  EXPECT_EQ(unpacker::RepeatOf("PROGRA~1", "Program Files", true, true), Repeat::OtherName);
}

TEST(PathRules, TheWorkingFolderByAnyOfItsNames) {
  for (const char* name : {"~rozbalovani.tmp", "~ROZBALOVANI.TMP", "~Rozbalovani.Tmp", "_ROZ~5Z2.TMP", "_roz~5z2.tmp"}) {
    EXPECT_TRUE(unpacker::NamesWorkingFolder(name, "_ROZ~5Z2.TMP")) << name;
  }
  for (const char* name : {"~rozbalovani.tm", "rozbalovani.tmp", "~rozbalovani.tmp.txt", ""}) {
    EXPECT_FALSE(unpacker::NamesWorkingFolder(name, "_ROZ~5Z2.TMP")) << name;
  }
  // Two empty strings are equal, yet an empty short name must match nothing.
  EXPECT_FALSE(unpacker::NamesWorkingFolder("", ""));
}

// Any ":" is refused for what it is: a character Windows allows in no name.
TEST(PathRules, AColonIsRefusedAsACharacterWindowsDoesNotAllow) {
  for (const char* name : {"C:/evil.txt", "C:evil.txt", "readme.txt:stream", "docs/10:30.txt"}) {
    EXPECT_EQ(unpacker::CheckEntryName(name).refusal, "jméno obsahuje dvojtečku, kterou Windows ve jménech nepřipouští")
        << name;
  }
}

}  // namespace
