#include "drive_entries.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using core::DrivePicture;
using core::DriveType;

struct DriveCase {
  core::DriveInfo drive;
  std::wstring text;
  DrivePicture picture;
};

TEST(DriveEntries, TextAndPictureByDriveType) {
  const DriveCase cases[] = {
      // A removable drive shows its letter alone, whatever else was passed.
      {{L'A', DriveType::removable, L"DISK", std::nullopt}, L"a:", DrivePicture::removable},
      {{L'C', DriveType::fixed, L"SYSTEM", std::nullopt}, L"c: [system]", DrivePicture::fixed},
      {{L'D', DriveType::fixed, std::nullopt, std::nullopt}, L"d: []", DrivePicture::fixed},
      {{L'e', DriveType::cdrom, L"MELOVAR_13", std::nullopt}, L"e: [melovar_13]", DrivePicture::cdrom},
      {{L'F', DriveType::cdrom, std::nullopt, std::nullopt}, L"f: []", DrivePicture::cdrom},
      {{L'R', DriveType::ramdisk, L"", std::nullopt}, L"r: []", DrivePicture::ramdisk},
      // Účetnictví 2 -> účetnictví 2
      {{L'U', DriveType::fixed, L"\u00da\u010detnictv\u00ed 2", std::nullopt}, L"u: [\u00fa\u010detnictv\u00ed 2]",
       DrivePicture::fixed},
      {{L'G', DriveType::unknown, L"Disk", std::nullopt}, L"g: [disk]", DrivePicture::fixed},
      // A network drive: its connection's name without brackets, else its label in them.
      {{L'X', DriveType::network, L"Data", L"\\\\Server\\Share"}, L"x: \\\\server\\share", DrivePicture::network},
      {{L'Y', DriveType::network, L"Data", std::nullopt}, L"y: [data]", DrivePicture::network},
      {{L'Y', DriveType::network, L"Data", L""}, L"y: [data]", DrivePicture::network},
      {{L'Z', DriveType::network, std::nullopt, std::nullopt}, L"z: []", DrivePicture::network},
  };
  for (const DriveCase& c : cases) {
    const core::DriveEntry entry = core::MakeDriveEntry(c.drive);
    EXPECT_EQ(entry.text, c.text);
    EXPECT_EQ(entry.picture, c.picture) << entry.text;
    EXPECT_EQ(entry.letter, c.text[0]);
  }
}

TEST(DriveEntries, WhichDrivesAreListedAndWhoseLabelIsRead) {
  struct Case {
    unsigned code;
    DriveType type;
    bool listed, labelWithoutName, labelWithName;
  };
  const Case cases[] = {
      {0, DriveType::unknown, true, true, true},        {1, DriveType::noRootDir, false, false, false},
      {2, DriveType::removable, true, false, false},    {3, DriveType::fixed, true, true, true},
      {4, DriveType::network, true, true, false},       {5, DriveType::cdrom, true, true, true},
      {6, DriveType::ramdisk, true, true, true},        {7, DriveType::unknown, true, true, true},
      {0xFFFFFFFFu, DriveType::unknown, true, true, true},
  };
  for (const Case& c : cases) {
    const DriveType type = core::DriveTypeFromCode(c.code);
    EXPECT_EQ(type, c.type) << c.code;
    EXPECT_EQ(core::IsListed(type), c.listed) << c.code;
    EXPECT_EQ(core::NeedsLabel({L'x', type, std::nullopt, std::nullopt}), c.labelWithoutName) << c.code;
    EXPECT_EQ(core::NeedsLabel({L'x', type, std::nullopt, L"\\\\srv\\share"}), c.labelWithName) << c.code;
  }
}

// What the system answers about a network drive's connection: the entry it gives, and whether the
// drive is touched to read its label (a label, when read, is "Data").
TEST(DriveEntries, NetworkDriveByTheConnectionAnswer) {
  struct Case {
    unsigned long result;  // WNetGetConnectionW's result
    std::wstring name;     // the name it gave
    bool labelRead;
    std::wstring text;
  };
  const Case cases[] = {
      {0, L"\\\\Server\\Share", false, L"x: \\\\server\\share"},
      // Remembered, not connected: the remembered share, and the dead share never touched.
      {1201, L"\\\\Server\\Old", false, L"x: \\\\server\\old"},
      {1201, L"", false, L"x: []"},
      // No connection name (not a redirected drive, no network, ...): the label.
      {2250, L"", true, L"x: [data]"},        // ERROR_NOT_CONNECTED
      {1222, L"\\\\Stale", true, L"x: [data]"},  // ERROR_NO_NETWORK: a name in the buffer is not an answer
      {0, L"", true, L"x: [data]"},
  };
  for (const Case& c : cases) {
    core::DriveInfo drive{L'X', DriveType::network, std::nullopt, std::nullopt};
    core::TakeConnectionAnswer(drive, c.result, c.name);
    EXPECT_EQ(core::NeedsLabel(drive), c.labelRead) << c.result;
    if (core::NeedsLabel(drive)) drive.label = L"Data";
    EXPECT_EQ(core::MakeDriveEntry(drive).text, c.text) << c.result;
  }
}

TEST(DriveEntries, DriveLetterOfAPath) {
  const std::pair<std::wstring, std::optional<wchar_t>> cases[] = {
      {L"C:\\", L'c'},          {L"d:\\Kits\\Disk1", L'd'}, {L"Z:", L'z'},
      {L"\\\\srv\\share", std::nullopt}, {L"\\\\srv\\share\\A", std::nullopt},
      {L"", std::nullopt},      {L"C", std::nullopt},       {L"1:\\", std::nullopt},
      {L"\u010c:\\", std::nullopt},  // a letter, but not a drive letter
  };
  for (const auto& [path, letter] : cases) EXPECT_EQ(core::DriveLetterOf(path), letter) << path.size();
}

}  // namespace
