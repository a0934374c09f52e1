#pragma once
// Everything the unpacker says, in one place: its usage, why an entry is refused, why a run fails
// and what to do then, the progress line, the summary and the console's own lines (its file
// description alone is its version resource's, in src/unpacker/CMakeLists.txt). UTF-8; paths come
// in as shown (escaped by the console side), an entry's name as stored (escaped here).
// Portable: the console side only prints them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "failure.h"
#include "progress.h"

namespace unpacker {

// The usage, lines ending in "\n", none longer than a console's 80 columns.
extern const char kUsageText[];

// ---- A damaged archive. The failure's message is ArchiveCorrupt(what), with one of these as what.

extern const char kArchiveTruncated[];  // the whole message: the archive ends early
std::string ArchiveCorrupt(const std::string& what);
// The run's failures for them.
Failure TruncatedArchive();
Failure CorruptArchive(const std::string& what);

extern const char kHeaderNumberOutOfRange[];
extern const char kHeaderNumberInvalid[];
extern const char kHeaderChecksumMismatch[];
extern const char kHeaderTooLong[];
extern const char kPaxHeaderInvalid[];
std::string PaxRecordInvalid(const std::string& key);
extern const char kDataAfterArchive[];
// The compressed data cannot be inflated or decoded; zlib's or zstd's own reason, when it gives one.
std::string InflateFailed(const char* zlibMessage);
extern const char kZstdChecksumMismatch[];
// Whole messages: a zstd archive this program will not decode, though it may not be damaged.
extern const char kZstdNoChecksum[];
std::string ZstdWindowTooLarge(uint64_t window, uint64_t limit);

// A file with holes: its map is refused for `what`, one of the texts below; or it is stored in a
// version of the format that is not known.
std::string SparseMapInvalid(const std::string& name, const std::string& what);
std::string SparseFormatUnknown(const std::string& name, const std::string& major, const std::string& minor);
extern const char kSparseMapTooLong[];  // a whole what for ArchiveCorrupt: the pax records' map
extern const char kSparseTooManyRegions[];
extern const char kSparseMapLongerThanData[];
extern const char kSparseNumberInvalid[];
extern const char kSparseRegionsOutOfOrder[];
extern const char kSparseRegionPastEnd[];
extern const char kSparseDataMismatch[];
extern const char kSparseNoRealSize[];
extern const char kSparseRegionCountMismatch[];
// With the entry `name`, the files would take more room than any volume holds.
std::string SizeBeyondAnyVolume(const std::string& name);

// ---- Why an entry is written nowhere (the line names the entry; the reason follows in brackets).

extern const char kRefusedLink[];
std::string UnsupportedKindRefusal(char type);  // the tar type letter
extern const char kRefusedNoName[];
extern const char kRefusedNotUtf8[];
extern const char kRefusedAbsolute[];
extern const char kRefusedColon[];
extern const char kRefusedDotDot[];
extern const char kRefusedPathTooLong[];
extern const char kRefusedCharacter[];
extern const char kRefusedTrailingDotOrBlank[];
extern const char kRefusedDeviceName[];
extern const char kRefusedPartTooLong[];
// The entry names the run's working folder.
std::string WorkingFolderRefusal();
// The entry reaches what an earlier entry, `found`, already reached under another name.
std::string OtherNameRefusal(const std::string& found);

// ---- Why a product's path would not install, as the kit builder's check (tools/kit_check.cpp)
// finds before the archive is made: the file itself, not its name, is what the unpacker refuses.

extern const char kProductUnreadable[];
extern const char kProductSymbolicLink[];
extern const char kProductHardLink[];
extern const char kProductNotFileOrFolder[];
// Another path differs only in letter case, and one would overwrite the other.
extern const char kProductCaseTwin[];

// ---- Failures of the Windows side: `what`, the path and the system's reason, as a sentence.

std::string FileFailure(const std::string& what, const std::string& path, const std::string& reason);
extern const char kCannotOpenArchive[];
extern const char kCannotReadArchive[];
extern const char kCannotUseTarget[];
extern const char kCannotMakeFolder[];
extern const char kCannotMakeFile[];
extern const char kCannotWriteFile[];
extern const char kCannotReadFolder[];
extern const char kCannotSetPermissions[];
extern const char kCannotMeasureRoom[];
// Starts the reason for an error code the system has no text for; the number follows.
extern const char kUnknownSystemError[];
// The target has a part named like a device.
std::string DeviceTargetRefusal(const std::string& target);
// A working folder left by a killed run holds what cannot safely be removed.
std::string StaleWorkingFolderRefusal(const std::string& folder);
// Something in the working folder is not what the run wrote there (another program added,
// removed or swapped it): the run stops and places nothing more.
std::string WorkingFolderTampered(const std::string& item);
// The working folder stayed after the run (a line after the summary).
std::string WorkingFolderLeftLine(const std::string& folder);
// Another run is unpacking into the target: its working folder is held open. Comes with the
// system's code for a resource in use (ERROR_BUSY), which the advice reads.
std::string WorkingFolderInUseRefusal(const std::string& target);
inline constexpr uint32_t kWorkingFolderInUseCode = 170;
extern const char kInterrupted[];

// A file of the product could not be moved into place; `why` is one of the two below or the
// system's reason.
std::string NotWrittenMessage(const std::string& path, const std::string& why);
extern const char kPlaceHoldsFolder[];
extern const char kMissingAfterPlacing[];  // a file moved into place is not found there
// A link in the target (a symbolic link or junction) stood where the archive has a file or folder:
// the link itself went, never what it leads to.
std::string ReplacedLinkLine(const std::string& path);
extern const char kPlaceHoldsLink[];

// The files need more room than the target's volume has: both amounts, and how much to free.
std::string NoRoomMessage(uint64_t needed, uint64_t free);

// What the user can do after the failure, as a sentence; empty when there is nothing to advise (the
// message says it, or the user stopped the run). `elevated`: the run already has an administrator's
// rights, so running as one would not help.
std::string Advice(const Failure& failure, bool elevated);

// ---- Amounts and the progress line.

// "512 B", "1,5 kB", "315,2 MB", "9,0 GB" (powers of 1024, as Explorer counts). Rounded to the
// nearest tenth, or up (never less than the bytes) for an amount the user has to find.
std::string SizeText(uint64_t bytes, bool roundUp = false);

// "0,4 s", "12,0 s".
std::string SecondsText(uint64_t milliseconds);

// "157,5 MB z 315,0 MB, soubor 2100 z 5000": the bytes and files written, of their totals once known.
std::string AmountText(const ProgressState& state);

// "zbývá asi 12 s", "zbývá asi 3 min": seconds up to a minute, then minutes, each rounded up.
std::string TimeLeftText(uint64_t milliseconds);

// One line of at most `width` characters: per cent, bytes, files (of their totals once known) and
// the current name, which loses its start ("…") when the line would be too long.
std::string ProgressText(const ProgressState& state, size_t width);

// ---- The window's own texts (the window shows the console's lines too). "&" marks a key.

extern const char kMessagesLabel[];  // above the box of the run's lines
extern const char kBarName[];        // the progress bar's, for a screen reader
extern const char kStopButton[];
extern const char kCloseButton[];
extern const char kStopQuestion[];  // asked once before a run is stopped
extern const char kYesButton[];
extern const char kNoButton[];
extern const char kStopping[];  // the stop is asked for; the run tidies up
// The files move into place: a stop is no longer offered, the run ends as it would have.
extern const char kFinishingLine[];
// The user stopped the run before anything moved: the line among the run's and the status.
extern const char kStoppedLine[];
extern const char kStoppedStatus[];
// At the end, in place of the amounts, when the run did not end with "Hotovo.".
extern const char kFailedStatus[];
extern const char kRefusedStatus[];
// The window's title: what is installed (the product and its release) and where, the target as
// shown; without a target (the usage), the product alone.
std::string WindowTitle(const std::string& product, const std::string& target);
std::string UnpackingLine(const std::string& archive, const std::string& target);
std::string RefusedLine(const std::string& name, const std::string& reason);  // the name as stored
std::string ErrorLine(const std::string& message);
std::string SummaryLine(uint64_t files, uint64_t bytes, const std::string& target, uint64_t milliseconds);
std::string NotWrittenCountLine(uint64_t files);
std::string RefusedCountLine(uint64_t entries);
extern const char kDoneLine[];
extern const char kNothingWrittenLine[];
extern const char kNotAllMovedLine[];
extern const char kOutOfMemoryLine[];
std::string UnexpectedFailureLine(const std::string& what);  // `what` as shown

// The text as lines of at most `width` characters (code points), broken at blanks only, so that a
// number, a unit's amount or a word is never cut; a word longer than a line keeps a line of its own.
// Line breaks in the text stay.
std::vector<std::string> WrappedLines(const std::string& utf8, size_t width);

}  // namespace unpacker
