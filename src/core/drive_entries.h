#pragma once
// The drive box's entries, from what the system reports about each drive.
#include <optional>
#include <string>

namespace core {

// In the order of the system's drive type codes 0 to 6, so DriveTypeFromCode can map them.
enum class DriveType { unknown, noRootDir, removable, fixed, network, cdrom, ramdisk };

// The small picture beside the entry.
enum class DrivePicture { removable, fixed, network, cdrom, ramdisk };

// The system's drive type code (0 unknown, 1 no root folder, 2 removable, 3 fixed, 4 network,
// 5 CD-ROM, 6 RAM disk); anything else is unknown.
DriveType DriveTypeFromCode(unsigned code);

// What the system reports about one drive. Leave label and networkName empty when they were not
// read or could not be read.
struct DriveInfo {
  wchar_t letter = L'a';
  DriveType type = DriveType::unknown;
  std::optional<std::wstring> label;
  std::optional<std::wstring> networkName;  // \\server\share of a network drive
  // A network drive that the system remembers but is not connected: its share is not touched.
  bool disconnected = false;
};

struct DriveEntry {
  wchar_t letter;     // lower case
  std::wstring text;  // what the entry shows
  DrivePicture picture;
};

// Whether a drive of this type gets an entry: all but a letter with no root folder.
bool IsListed(DriveType type);

// The system's codes for what it answers about a network drive's connection.
inline constexpr unsigned long kConnected = 0;                // NO_ERROR
inline constexpr unsigned long kConnectionUnavailable = 1201;  // ERROR_CONNECTION_UNAVAIL

// Takes the system's answer about a network drive's connection (its result code and the name it
// gave) into the drive: the share's name when connected, and also when the connection is remembered
// but unavailable, which then marks the drive disconnected; no name on any other answer.
void TakeConnectionAnswer(DriveInfo& drive, unsigned long result, const std::wstring& name);

// Whether the volume label must be read for the entry. Never for a removable drive, whose medium
// is not touched, nor for a disconnected network drive, whose dead share would stall the window;
// for a network drive only when the system reports no connection name.
bool NeedsLabel(const DriveInfo& drive);

// The entry, all in lower case: removable "a:"; fixed, CD-ROM, RAM disk and unknown types
// "c: [label]" (empty brackets when there is none); network "x: \\server\share", or "x: [label]"
// when there is no connection name.
DriveEntry MakeDriveEntry(const DriveInfo& drive);

// The drive letter, in lower case, of a path that starts with a letter and ":"; none otherwise
// (a network path such as \\server\share).
std::optional<wchar_t> DriveLetterOf(const std::wstring& path);

}  // namespace core
