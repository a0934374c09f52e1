#include "placement.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "memory_target.h"
#include "messages.h"

namespace {

using unpacker::Failure;
using unpacker::Found;
using unpacker::Held;
using unpacker::Placement;
using unpacker::Placing;
using unpacker::testing::Join;
using unpacker::testing::kWorking;
using unpacker::testing::MemoryFileSystem;
using Files = std::map<std::string, std::string>;

std::vector<std::string> Split(const std::string& name) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= name.size();) {
    const size_t end = std::min(name.find('/', start), name.size());
    parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Writes a file as the extraction does; the refusal, if any.
std::string Stage(Placement& placement, const std::string& name, const std::string& content) {
  std::string refusal;
  const std::unique_ptr<unpacker::OutputFile> file = placement.File(Split(name), content.size(), true, refusal);
  if (file) {
    file->Write(reinterpret_cast<const unsigned char*>(content.data()), content.size());
    file->Complete();
  }
  return refusal;
}

class Told : public unpacker::Reporter {
 public:
  std::vector<std::string> notWritten;
  void Refused(const std::string&, const std::string&) override {}
  void Writing(const unpacker::Survey&) override {}
  void Progress(uint64_t, uint64_t, const std::vector<std::string>&) override {}
  void NotWritten(const std::vector<std::string>& parts, const std::string&) override {
    notWritten.push_back(Join(parts));
  }
};

// A working folder is another run's while that run holds its lock: a second run changes nothing
// and says so, and the first places everything. The folder is guarded against other users and
// hidden. One whose lock nobody holds is a killed run's and goes; a folder of the name that is not
// hidden is the user's and stays; a lock held in a folder that is not guarded was not made by a
// run, and is not believed.
TEST(Placement, AWorkingFolderInUseIsLeftAndAStaleOneGoes) {
  MemoryFileSystem fs;
  Placement first(fs);
  Stage(first, "a.txt", "aaa");
  Stage(first, "b/c.txt", "ccccc");
  EXPECT_TRUE(fs.At(kWorking)->guarded);
  EXPECT_EQ(fs.At(kWorking)->attributes, unpacker::kHidden);
  try {
    Placement second(fs);
    ADD_FAILURE() << "the second run went on";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), Failure::Kind::Write);
    EXPECT_EQ(failure.systemCode(), unpacker::kWorkingFolderInUseCode);
    EXPECT_STREQ(failure.what(), "Cílovou složku nelze použít: do T\\ právě rozbaluje jiná instalace.");
  }
  EXPECT_EQ(fs.Files(kWorking), (Files{{"a.txt", "aaa"}, {"b/c.txt", "ccccc"}, {kWorking, ""}}));
  Told told;
  const unpacker::Placed placed = first.Keep(told);
  EXPECT_EQ(fs.Files(), (Files{{"a.txt", "aaa"}, {"b/c.txt", "ccccc"}}));
  EXPECT_EQ(placed.files, 2u);
  EXPECT_EQ(placed.bytes, 8u);
  EXPECT_TRUE(fs.locked.empty());
  EXPECT_EQ(fs.At(kWorking), nullptr);

  // Killed: its folder stays, and nobody holds its lock.
  fs.PutWorkingFolder(true);
  fs.PutFile(kWorking + "/" + kWorking, "");
  fs.PutFile(kWorking + "/half.txt", "ha");
  Placement next(fs);
  EXPECT_EQ(fs.At(kWorking), nullptr);

  // A lock that is a link: opening it would reach what it leads to, which the removal would take.
  MemoryFileSystem linked;
  linked.PutWorkingFolder(true);
  linked.PutFolder(kWorking + "/" + kWorking, Found::Kind::Foreign);
  EXPECT_THROW(Placement{linked}, Failure);
  EXPECT_NE(linked.At(kWorking + "/" + kWorking), nullptr);

  MemoryFileSystem user;
  user.PutFolder(kWorking);
  user.PutFile(kWorking + "/mine.txt", "mine");
  Placement run(user);
  EXPECT_THROW(Stage(run, "a.txt", "a"), Failure);
  EXPECT_EQ(user.Files(kWorking), (Files{{"mine.txt", "mine"}}));

  MemoryFileSystem faked;
  faked.PutWorkingFolder(false);
  faked.At(kWorking);
  faked.nodes.at(faked.Find(kWorking)).attributes = unpacker::kHidden;
  faked.HoldAsLock(kWorking + "/" + kWorking);
  try {
    Placement blocked(faked);
    ADD_FAILURE() << "the run went on";
  } catch (const Failure& failure) {
    EXPECT_NE(failure.systemCode(), unpacker::kWorkingFolderInUseCode);
    EXPECT_NE(std::string(failure.what()).find("lze bezpečně odstranit"), std::string::npos) << failure.what();
  }
}

// A run's lock let go while its folder remains (the process that held it is gone, to everyone else):
// the next run takes the folder as a killed run's and makes its own. The first run's end, through
// the items it holds, takes nothing of the second's, as a removal by name would.
TEST(Placement, ARunWhoseLockWentTakesNothingOfTheNextRun) {
  MemoryFileSystem fs;
  Placement first(fs);
  Stage(first, "a.txt", "first");
  fs.locked.clear();
  Placement second(fs);
  Stage(second, "b.txt", "second");
  Told told;
  EXPECT_THROW(first.Keep(told), Failure);
  first.Abandon();
  EXPECT_EQ(fs.Files(kWorking), (Files{{"b.txt", "second"}, {kWorking, ""}}));
  EXPECT_EQ(second.Keep(told).files, 1u);
  EXPECT_EQ(fs.Files(), (Files{{"b.txt", "second"}}));
}

// Anything in the working folder that the run did not write, or a recorded item missing or
// changed, is tampering: the run stops, and nothing of it reaches the target, which keeps what it
// held. A failure to ask the file system stops the run too, never reads as "nothing there".
TEST(Placement, WhatTheRunDidNotWriteIsNeverPlaced) {
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> intrude;
    Failure::Kind kind;
    bool folderGoes = true;  // not with a link nothing may delete through, nor with a folder it cannot list
  } cases[] = {
      {"a file planted in a staged folder",
       [](MemoryFileSystem& fs) { fs.PutFile(kWorking + "/sys/planted.dll", "evil"); }, Failure::Kind::Tampered},
      {"a folder planted at the top", [](MemoryFileSystem& fs) { fs.PutFolder(kWorking + "/loot"); },
       Failure::Kind::Tampered},
      {"a link planted at the top",
       [](MemoryFileSystem& fs) { fs.PutFolder(kWorking + "/loot", Found::Kind::Foreign); }, Failure::Kind::Tampered,
       false},
      {"a staged file removed", [](MemoryFileSystem& fs) { fs.Erase(kWorking + "/a/one.txt"); },
       Failure::Kind::Tampered},
      {"a staged file swapped",
       [](MemoryFileSystem& fs) {
         fs.Erase(kWorking + "/a/one.txt");
         fs.PutFile(kWorking + "/a/one.txt", "1");
       },
       Failure::Kind::Tampered},
      {"a staged folder swapped for a link",
       [](MemoryFileSystem& fs) {
         fs.Erase(kWorking + "/sys");
         fs.PutFolder(kWorking + "/sys", Found::Kind::MarkedLink);
       },
       Failure::Kind::Tampered},
      {"a staged folder cannot be listed", [](MemoryFileSystem& fs) { fs.failListOf.insert(kWorking + "/sys"); },
       Failure::Kind::Write, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.PutFile("sys/old.dll", "old");
    Placement placement(fs);
    Stage(placement, "a/one.txt", "one");
    Stage(placement, "sys/new.dll", "new");
    c.intrude(fs);
    Told told;
    try {
      placement.Keep(told);
      ADD_FAILURE() << "the run went on";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), c.kind) << failure.what();
      placement.Abandon();
    }
    EXPECT_EQ(fs.Files(), (Files{{"sys/old.dll", "old"}}));
    EXPECT_EQ(fs.At(kWorking) == nullptr, c.folderGoes);
  }

  // Planted at a name a later entry takes, it is found as that entry is written.
  MemoryFileSystem fs;
  Placement placement(fs);
  Stage(placement, "sys/a.dll", "a");
  fs.PutFile(kWorking + "/sys/b.dll", "evil");
  EXPECT_THROW(Stage(placement, "sys/b.dll", "b"), Failure);

  // The target's free room that cannot be asked is no room check at all: a failure.
  MemoryFileSystem unknown;
  unknown.failFreeRoom = true;
  EXPECT_THROW(Placement(unknown).FreeRoom(), Failure);
}

// Done means in place: the counts are of the recorded files found at their final names as the
// items the run made. One moved and then taken away (a scanner's quarantine) is named, and the
// rest still counts.
TEST(Placement, OnlyWhatIsInPlaceCounts) {
  MemoryFileSystem fs;
  fs.vanishAfterMoveOf = {"one.txt"};
  Placement placement(fs);
  Stage(placement, "one.txt", "one");
  Stage(placement, "a/two.txt", "two!");
  Told told;
  const unpacker::Placed placed = placement.Keep(told);
  EXPECT_EQ(fs.Files(), (Files{{"a/two.txt", "two!"}}));
  EXPECT_EQ(placed.files, 1u);
  EXPECT_EQ(placed.bytes, 4u);
  EXPECT_EQ(placed.notWritten, 1);
  EXPECT_EQ(told.notWritten, (std::vector<std::string>{"one.txt"}));
}

// The counts are what was moved: a name the target cannot take, or whose move fails, counts
// nothing; a folder that cannot be renamed whole is made anew and its files follow one by one.
// Each name moved takes its new folder's permissions, at the top of the target too.
TEST(Placement, CountsWhatWasMovedAndEachMovedNameAdopts) {
  MemoryFileSystem fs;
  fs.PutFolder("docs", Found::Kind::Foreign);
  fs.failMoveOf = {"a.txt", "e"};
  Placement placement(fs);
  for (const auto& [name, content] : Files{{"a.txt", "aaa"}, {"b.txt", "bbbbb"}, {"docs/x.txt", "xxxxxxx"},
                                           {"e/f.txt", "fffffffffff"}, {"e/g/h.txt", "hhhhhhhhhhhhh"}}) {
    Stage(placement, name, content);
  }
  Told told;
  const unpacker::Placed placed = placement.Keep(told);
  EXPECT_EQ(fs.Files(), (Files{{"b.txt", "bbbbb"}, {"e/f.txt", "fffffffffff"}, {"e/g/h.txt", "hhhhhhhhhhhhh"}}));
  EXPECT_EQ(placed.files, 3u);
  EXPECT_EQ(placed.bytes, 29u);
  EXPECT_EQ(placed.notWritten, 2);
  EXPECT_EQ(told.notWritten, (std::vector<std::string>{"a.txt", "docs"}));
  EXPECT_EQ(fs.adopted, (std::vector<std::string>{"b.txt", "e/f.txt", "e/g"}));
  EXPECT_EQ(fs.At(kWorking), nullptr);
}

// Another program holds a name of the working folder for a moment just as a later entry of the
// same name replaces it, or changes its kind: the step is tried again, as a move would be. One held
// for good fails the run after the same patience.
TEST(Placement, StepsOnARepeatedNameWaitForAProgramHoldingIt) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string held;
    int steps;  // refused while held
    Files after;
  } cases[] = {
      {"the same name again", {{"a.txt", "one"}, {"a.txt", "two"}}, "a.txt", 3, {{"a.txt", "two"}}},
      {"a file, then a folder of its name", {{"x", "file"}, {"x/in.txt", "in"}}, "x", 3, {{"x/in.txt", "in"}}},
      {"a folder, then a file of its name", {{"x/in.txt", "in"}, {"x", "file"}}, "x", 3, {{"x", "file"}}},
      {"held for good", {{"a.txt", "one"}, {"a.txt", "two"}}, "a.txt", 1000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    Placement placement(fs);
    Stage(placement, c.entries[0].first, c.entries[0].second);
    fs.busy[kWorking + "/" + c.held] = c.steps;
    try {
      EXPECT_EQ(Stage(placement, c.entries[1].first, c.entries[1].second), "");
      Told told;
      placement.Keep(told);
      EXPECT_LT(fs.paused, unpacker::Patience::kStepMs);
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), Failure::Kind::Write);
      EXPECT_GE(fs.paused, unpacker::Patience::kStepMs);
      fs.busy.clear();
      placement.Abandon();
    }
    EXPECT_GT(fs.paused, 0u);
    EXPECT_EQ(fs.Files(), c.after);
  }
}

// Names Windows holds as one, in one archive: a case twin or a short name of an earlier entry's
// item is refused, naming that entry; the working folder's own name at the top is refused too.
TEST(Placement, ANameThatReachesAnEarlierEntryIsRefused) {
  MemoryFileSystem fs;
  fs.shortName = "_ROZ~5Z2.TMP";
  Placement placement(fs);
  EXPECT_EQ(Stage(placement, "Docs/Readme.txt", "r"), "");
  EXPECT_EQ(Stage(placement, "docs/x.txt", "x"), unpacker::OtherNameRefusal("Docs"));
  EXPECT_EQ(Stage(placement, "Docs/README.TXT", "R"), unpacker::OtherNameRefusal("Docs/Readme.txt"));
  EXPECT_EQ(Stage(placement, "_roz~5z2.tmp/y.txt", "y"), unpacker::WorkingFolderRefusal());
  Told told;
  EXPECT_EQ(placement.Keep(told).files, 1u);
  EXPECT_EQ(fs.Files(), (Files{{"Docs/Readme.txt", "r"}}));
}

// A read-only, hidden or system file is replaced without asking; when the replace fails for good,
// it stays as it was, attributes too.
TEST(Placement, AReplaceThatFailsPutsTheOldAttributesBack) {
  const uint32_t attributes = unpacker::kReadOnly | unpacker::kHidden | unpacker::kSystem;
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    MemoryFileSystem fs;
    fs.PutFile("a.txt", "old", attributes);
    if (fails) fs.failMoveOf = {"a.txt"};
    Placement placement(fs);
    Stage(placement, "a.txt", "new");
    Told told;
    placement.Keep(told);
    EXPECT_EQ(fs.Files(), (Files{{"a.txt", fails ? "old" : "new"}}));
    EXPECT_EQ(fs.At("a.txt")->attributes, fails ? attributes : 0u);
  }
}

// A link the system marks, where the archive has a folder or a file, goes itself (never followed)
// and is named; one it does not mark leads out of the target and is left.
TEST(Placement, ALinkInTheTargetIsReplacedAndNamed) {
  MemoryFileSystem fs;
  fs.PutFolder("data", Found::Kind::MarkedLink);
  fs.PutFolder("readme.txt", Found::Kind::MarkedLink);
  fs.PutFolder("unix", Found::Kind::Foreign);
  Placement placement(fs);
  Stage(placement, "data/a.txt", "a");
  Stage(placement, "readme.txt", "r");
  Stage(placement, "unix/b.txt", "b");
  Told told;
  const unpacker::Placed placed = placement.Keep(told);
  EXPECT_EQ(fs.Files(), (Files{{"data/a.txt", "a"}, {"readme.txt", "r"}}));
  EXPECT_TRUE(fs.At("data")->folder);
  EXPECT_EQ(fs.At("data")->special, Found::Kind::Nothing);
  EXPECT_EQ(placed.links, (std::vector<std::string>{"T\\data", "T\\readme.txt"}));
  EXPECT_EQ(told.notWritten, (std::vector<std::string>{"unix"}));
}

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

}  // namespace
