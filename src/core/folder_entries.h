#pragma once
// The folder list's entries and the folders that opening them requests. The list control asks the
// system for the current folder, its subfolders and the volume's case flags, and draws what
// BuildFolderList returns; opening an entry requests EntryRequest's folder.
#include <optional>
#include <string>
#include <vector>

namespace core {

// One folder found in the current folder, as the system lists it.
struct Subfolder {
  std::wstring name;
  bool hidden = false;
  bool system = false;
};

// The current folder's volume, from its flags.
struct VolumeCase {
  bool preservesCase = true;
  bool caseSensitive = false;
};

// Each kind has its own picture: an open folder, the current folder, a closed folder.
enum class FolderEntryKind { path, current, subfolder };

struct FolderEntry {
  std::wstring name;  // the root as written ("C:\", "\\server\share\") or one folder's stored name
  FolderEntryKind kind;
  int indent;  // levels below the root
};

struct FolderList {
  std::wstring current;  // exactly as the system reported it
  VolumeCase volume;
  // The path from the root down to the current folder, one entry per level, the current folder's
  // last; then its subfolders in name order.
  std::vector<FolderEntry> entries;
  size_t highlighted = 0;  // the current folder's entry
};

// current: the working directory as the system reports it ("C:\", "C:\A\B", "\\server\share",
// "\\server\share\A"). Subfolders named "." or "..", hidden or system ones are left out; the rest
// are sorted in the name order of name_order.h, which ignores case.
FolderList BuildFolderList(std::wstring current, std::vector<Subfolder> subfolders, VolumeCase volume);

// What the entry shows: its name, in lower case on a volume that neither preserves case nor is
// case-sensitive (the root keeps the letter case the system reported).
std::wstring EntryText(const FolderList& list, size_t index);

// Whether the volume's entries show other texts than their names (lower case). When not, the
// names themselves are the texts and need no copy.
bool ShowsLowerCase(const VolumeCase& volume);

// The folder that opening the entry requests: the root itself, the path down to and including a
// path entry, the current folder for its own entry, or current + "\" + name for a subfolder (no
// second "\" after a root that ends in one). Names go in as stored, whatever the entry shows.
std::wstring EntryRequest(const FolderList& list, size_t index);

// An empty request or one naming the current folder changes nothing. Case counts only on a
// case-sensitive volume.
bool RequestChangesNothing(const std::wstring& request, const std::wstring& current, bool caseSensitive);

// The drive box asks the list for its drive: "D:" for another drive than the current folder's
// (letters compared ignoring case); none for the current folder's own drive or when the box has
// no drive (a start on a network share), since then there is nothing to do.
std::optional<std::wstring> DriveRequest(std::optional<wchar_t> drive, const std::wstring& current);

}  // namespace core
