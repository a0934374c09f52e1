/*
 * Turns the system's answers about a drive into the text and picture of its entry. The calls build
 * on one another: NeedsLabel reads the network name and the disconnected flag that
 * TakeConnectionAnswer sets, and MakeDriveEntry uses both that name and the label, so it comes
 * last.
 */
#include "drive_entries.h"

#include "letter_case.h"

namespace core {

DriveType DriveTypeFromCode(unsigned code) {
  // The bound holds because ramdisk is the last enumerator: code 6 gives ramdisk, 7 gives unknown.
  // A type added after it needs the bound moved.
  return code <= static_cast<unsigned>(DriveType::ramdisk) ? static_cast<DriveType>(code)
                                                            : DriveType::unknown;
}

bool IsListed(DriveType type) { return type != DriveType::noRootDir; }

void TakeConnectionAnswer(DriveInfo& drive, unsigned long result, const std::wstring& name) {
  const bool named = (result == kConnected || result == kConnectionUnavailable) && !name.empty();
  drive.networkName = named ? std::optional<std::wstring>(name) : std::nullopt;
  drive.disconnected = result == kConnectionUnavailable;
}

bool NeedsLabel(const DriveInfo& drive) {
  if (drive.type == DriveType::removable || drive.type == DriveType::noRootDir || drive.disconnected) return false;
  // An empty name counts as missing, as it does in MakeDriveEntry. The two tests must agree, or a
  // network drive would show empty brackets without its label having been asked for.
  return drive.type != DriveType::network || !drive.networkName || drive.networkName->empty();
}

namespace {

DrivePicture PictureOf(DriveType type) {
  switch (type) {
    case DriveType::removable: return DrivePicture::removable;
    case DriveType::network: return DrivePicture::network;
    case DriveType::cdrom: return DrivePicture::cdrom;
    case DriveType::ramdisk: return DrivePicture::ramdisk;
    default: return DrivePicture::fixed;
  }
}

}  // namespace

DriveEntry MakeDriveEntry(const DriveInfo& drive) {
  const wchar_t letter = LowerLetter(drive.letter);
  std::wstring text{letter, L':'};
  if (drive.type != DriveType::removable) {
    const bool named = drive.networkName && !drive.networkName->empty();
    text += L' ';
    if (drive.type == DriveType::network && named) {
      text += *drive.networkName;
    } else {
      text += L'[' + drive.label.value_or(L"") + L']';
    }
  }
  return {letter, LowerCased(std::move(text)), PictureOf(drive.type)};
}

std::optional<wchar_t> DriveLetterOf(const std::wstring& path) {
  if (path.size() < 2 || path[1] != L':') return std::nullopt;
  const wchar_t letter = LowerLetter(path[0]);
  if (letter < L'a' || letter > L'z') return std::nullopt;
  return letter;
}

}  // namespace core
