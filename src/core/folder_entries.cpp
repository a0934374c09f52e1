/*
 * Splits the current folder's path into one entry per level, then adds the filtered and sorted
 * subfolders. Entries keep the stored names: EntryText changes only what is shown, while
 * EntryRequest joins the stored names back into a path. Both rely on the order built here, with
 * the root at index 0 and the path's levels following without gaps.
 */
#include "folder_entries.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "drive_entries.h"
#include "letter_case.h"
#include "name_order.h"

namespace core {
namespace {

// The root as its entry writes it, always ending in "\", and where the folders below it start.
struct Root {
  std::wstring text;
  // An index into the path, not into text. It may stand on a backslash, which BuildFolderList
  // steps over.
  size_t restBegin;
};

Root RootOf(const std::wstring& path) {
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
    // A missing backslash makes find return npos, which min cuts down to the path's end. For
    // "\\server\share\A" serverEnd is 8 and shareEnd 14, so the root is "\\server\share\" and the
    // rest starts at the backslash before A.
    const size_t serverEnd = std::min(path.find(L'\\', 2), path.size());
    const size_t shareEnd = std::min(path.find(L'\\', serverEnd + 1), path.size());
    return {path.substr(0, shareEnd) + L'\\', shareEnd};
  }
  if (path.size() >= 2 && path[1] == L':') return {path.substr(0, 2) + L'\\', 2};
  return {path, path.size()};  // not a full path: shown as one entry
}

bool EndsInBackslash(const std::wstring& path) { return !path.empty() && path.back() == L'\\'; }

bool IsListedSubfolder(const Subfolder& s) {
  return !s.hidden && !s.system && !s.name.empty() && s.name != L"." && s.name != L"..";
}

// Sorts the names once keyed: one key per name in a shared buffer, compared by index.
std::vector<size_t> NameOrder(const std::vector<Subfolder>& subfolders) {
  // A key has at most one code per character ("ch" gives one for two), so the names' total length
  // is room enough for all the keys.
  size_t total = 0;
  for (const Subfolder& s : subfolders) total += s.name.size();
  std::u32string keys;
  keys.reserve(total);
  std::vector<size_t> keyEnds;
  keyEnds.reserve(subfolders.size());
  for (const Subfolder& s : subfolders) {
    AppendNameKey(s.name, keys);
    keyEnds.push_back(keys.size());
  }
  // Taken only once the keys are complete, since appending to the string could move its buffer.
  const std::u32string_view all(keys);
  auto key = [&](size_t i) {
    const size_t begin = i == 0 ? 0 : keyEnds[i - 1];
    return all.substr(begin, keyEnds[i] - begin);
  };

  std::vector<size_t> order(subfolders.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int byKey = key(a).compare(key(b));
    if (byKey != 0) return byKey < 0;
    return CompareEqualKeyNames(subfolders[a].name, subfolders[b].name) < 0;
  });
  return order;
}

}  // namespace

FolderList BuildFolderList(std::wstring current, std::vector<Subfolder> subfolders, VolumeCase volume) {
  FolderList list;
  list.volume = volume;

  Root root = RootOf(current);
  list.entries.push_back({std::move(root.text), FolderEntryKind::path, 0});
  for (size_t begin = root.restBegin; begin < current.size();) {
    const size_t end = std::min(current.find(L'\\', begin), current.size());
    // Empty pieces make no entry, so a leading, doubled or final backslash adds no level. "C:\A\B"
    // starts at index 2 with an empty piece, then gives A with indent 1 and B with indent 2.
    if (end > begin) {
      const int indent = static_cast<int>(list.entries.size());
      list.entries.push_back({current.substr(begin, end - begin), FolderEntryKind::path, indent});
    }
    begin = end + 1;
  }
  // Must come before the subfolders are added, while the current folder's entry is still the last.
  // In a root folder that is entry 0, whose kind then changes from path to current.
  list.highlighted = list.entries.size() - 1;
  list.entries.back().kind = FolderEntryKind::current;
  const int subfolderIndent = list.entries.back().indent + 1;

  subfolders.erase(std::remove_if(subfolders.begin(), subfolders.end(),
                                  [](const Subfolder& s) { return !IsListedSubfolder(s); }),
                   subfolders.end());
  // The order holds indexes into the filtered vector, so nothing may be removed from it after
  // this. Each index occurs once, which lets the loop below move the names out.
  const std::vector<size_t> order = NameOrder(subfolders);
  list.entries.reserve(list.entries.size() + order.size());
  for (size_t i : order) {
    list.entries.push_back({std::move(subfolders[i].name), FolderEntryKind::subfolder, subfolderIndent});
  }
  list.current = std::move(current);
  return list;
}

bool ShowsLowerCase(const VolumeCase& volume) { return !volume.preservesCase && !volume.caseSensitive; }

std::wstring EntryText(const FolderList& list, size_t index) {
  const std::wstring& name = list.entries.at(index).name;
  return ShowsLowerCase(list.volume) && index != 0 ? LowerCased(name) : name;
}

std::wstring EntryRequest(const FolderList& list, size_t index) {
  const FolderEntry& entry = list.entries.at(index);
  switch (entry.kind) {
    case FolderEntryKind::current:
      // Not rebuilt from the entries: for "\\server\share" the root entry has a final backslash
      // that the reported folder lacks.
      return list.current;
    case FolderEntryKind::subfolder:
      return list.current + (EndsInBackslash(list.current) ? L"" : L"\\") + entry.name;
    case FolderEntryKind::path:
      break;
  }
  std::wstring request = list.entries[0].name;
  // The root already ends in a backslash, so separators start with the second level: "C:\" + "A" +
  // "\" + "B".
  for (size_t i = 1; i <= index; ++i) {
    if (i > 1) request += L'\\';
    request += list.entries[i].name;
  }
  return request;
}

bool RequestChangesNothing(const std::wstring& request, const std::wstring& current, bool caseSensitive) {
  if (request.empty()) return true;
  return caseSensitive ? request == current : EqualIgnoringCase(request, current);
}

std::optional<std::wstring> DriveRequest(std::optional<wchar_t> drive, const std::wstring& current) {
  if (!drive) return std::nullopt;
  const wchar_t letter = LowerLetter(*drive);
  // On a network share DriveLetterOf gives an empty optional, which equals no letter, so any valid
  // drive is requested.
  if (letter < L'a' || letter > L'z' || DriveLetterOf(current) == letter) return std::nullopt;
  // Upper case, as the system writes drive letters in the folders it reports.
  return std::wstring{static_cast<wchar_t>(letter - L'a' + L'A'), L':'};
}

}  // namespace core
