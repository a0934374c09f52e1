/*
 * Builds folder lists with core::BuildFolderList from a current folder, its subfolders and the
 * volume's case rules, and checks both what the entries show and which folders they request. Shown
 * and Requests flatten a list into strings, one per entry in the same order, so the case table can
 * state the two side by side. The requests are then fed back: to RequestChangesNothing, which must
 * accept the highlighted entry alone, and, for path entries, to BuildFolderList again. Separate
 * tests cover comparing a request with the current folder, the drive box's request and a list of a
 * thousand long names.
 */
#include "folder_entries.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using core::FolderEntryKind;
using core::Subfolder;
using core::VolumeCase;

constexpr VolumeCase kNtfs{true, false};      // preserves case, not case-sensitive
constexpr VolumeCase kOldFat{false, false};   // neither: names shown in lower case
// Names that differ only in case are separate folders here, so build, Build and BUILD must all be
// listed.
constexpr VolumeCase kCaseSensitive{true, true};

// The list as a user sees it: one line per entry, indented two blanks a level, marked
// "+" for a path entry (open folder), "*" for the current folder, "-" for a subfolder.
std::vector<std::wstring> Shown(const core::FolderList& list) {
  std::vector<std::wstring> lines;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const core::FolderEntry& e = list.entries[i];
    const wchar_t mark = e.kind == FolderEntryKind::path ? L'+' : e.kind == FolderEntryKind::current ? L'*' : L'-';
    // The blanks need round brackets: braces would be taken as a list of characters. Indent 2
    // gives four blanks, as in "    * Disk1".
    lines.push_back(std::wstring(2 * e.indent, L' ') + mark + L' ' + core::EntryText(list, i));
  }
  return lines;
}

// What choosing each entry would ask for, by index, so that line i here belongs to line i of
// Shown.
std::vector<std::wstring> Requests(const core::FolderList& list) {
  std::vector<std::wstring> requests;
  for (size_t i = 0; i < list.entries.size(); ++i) requests.push_back(core::EntryRequest(list, i));
  return requests;
}

// shown and requests run in step and may differ for one entry: a share given as \\srv\kits is
// shown with a closing backslash but requested as it was given, and HRY on an old volume is shown
// as hry but still requested as HRY.
struct ListCase {
  const char* what;
  std::wstring current;
  std::vector<Subfolder> subfolders;
  VolumeCase volume;
  std::vector<std::wstring> shown;
  std::vector<std::wstring> requests;
};

// Has the same name as core::FolderList, so the list type has to be written with its namespace
// here. The table's runs are registered as Cases/FolderList, which keeps them apart from the plain
// FolderList tests below.
class FolderList : public testing::TestWithParam<ListCase> {};

TEST_P(FolderList, EntriesAndTheFoldersTheyRequest) {
  const ListCase& c = GetParam();
  const core::FolderList list = core::BuildFolderList(c.current, c.subfolders, c.volume);
  EXPECT_EQ(list.current, c.current);
  EXPECT_EQ(Shown(list), c.shown);
  EXPECT_EQ(Requests(list), c.requests);
  // Stops the test on a bad index, since the next line reads the entry at highlighted.
  ASSERT_LT(list.highlighted, list.entries.size());
  EXPECT_EQ(list.entries[list.highlighted].kind, FolderEntryKind::current);

  for (size_t i = 0; i < list.entries.size(); ++i) {
    const std::wstring request = core::EntryRequest(list, i);
    // Only the current folder's own entry is a request that changes nothing.
    EXPECT_EQ(core::RequestChangesNothing(request, list.current, list.volume.caseSensitive), i == list.highlighted)
        << request;
    // A path entry leads to a list with the same path down to it.
    if (i < list.highlighted) {
      // No subfolders are passed because only the path down to the entry is compared. For
      // D:\KITS\Disk1, entry 1 requests D:\KITS, whose own list must highlight entry 1 again and
      // begin with the same two names.
      const core::FolderList up = core::BuildFolderList(request, {}, c.volume);
      ASSERT_EQ(up.highlighted, i) << request;
      for (size_t j = 0; j <= i; ++j) EXPECT_EQ(up.entries[j].name, list.entries[j].name) << request;
    }
  }
}

// Either of a subfolder's two flags is enough to leave it out: .cache sets the first alone, System
// Volume Information the second. Server and share together make one root entry. In the Czech case
// ch sorts as a letter of its own after h, so chata follows Hrad. Test names may hold only
// letters, digits and underscores, so the cases are named by index, as case0, and not by their
// wording.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderList,
    testing::Values(
        ListCase{"drive root: dot entries, hidden and system folders left out, the rest sorted ignoring case",
                 L"C:\\",
                 {{L"Windows"}, {L"."}, {L".."}, {L"hry"}, {L"$Recycle.Bin", true, true}, {L"Program Files"},
                  {L"System Volume Information", false, true}, {L".cache", true, false}, {L"apps"}},
                 kNtfs,
                 {L"* C:\\", L"  - apps", L"  - hry", L"  - Program Files", L"  - Windows"},
                 {L"C:\\", L"C:\\apps", L"C:\\hry", L"C:\\Program Files", L"C:\\Windows"}},
        ListCase{"drive root without subfolders", L"D:\\", {{L"."}, {L".."}}, kNtfs, {L"* D:\\"}, {L"D:\\"}},
        ListCase{"nested folder",
                 L"D:\\KITS\\Disk1",
                 {{L"zvuky"}, {L"Obr\u00e1zky"}, {L"data"}},  // Obrázky
                 kNtfs,
                 {L"+ D:\\", L"  + KITS", L"    * Disk1", L"      - data", L"      - Obr\u00e1zky", L"      - zvuky"},
                 {L"D:\\", L"D:\\KITS", L"D:\\KITS\\Disk1", L"D:\\KITS\\Disk1\\data",
                  L"D:\\KITS\\Disk1\\Obr\u00e1zky", L"D:\\KITS\\Disk1\\zvuky"}},
        ListCase{"network share root",
                 L"\\\\srv\\kits",
                 {{L"Melovar"}, {L"archiv"}},
                 kNtfs,
                 {L"* \\\\srv\\kits\\", L"  - archiv", L"  - Melovar"},
                 {L"\\\\srv\\kits", L"\\\\srv\\kits\\archiv", L"\\\\srv\\kits\\Melovar"}},
        ListCase{"network share root reported with its backslash",
                 L"\\\\srv\\kits\\",
                 {{L"a"}},
                 kNtfs,
                 {L"* \\\\srv\\kits\\", L"  - a"},
                 {L"\\\\srv\\kits\\", L"\\\\srv\\kits\\a"}},
        ListCase{"folder on a network share",
                 L"\\\\srv\\kits\\Melovar\\1.3",
                 {{L"cz"}},
                 kNtfs,
                 {L"+ \\\\srv\\kits\\", L"  + Melovar", L"    * 1.3", L"      - cz"},
                 {L"\\\\srv\\kits\\", L"\\\\srv\\kits\\Melovar", L"\\\\srv\\kits\\Melovar\\1.3",
                  L"\\\\srv\\kits\\Melovar\\1.3\\cz"}},
        ListCase{"volume that neither preserves case nor is case-sensitive: shown lower, requested as stored",
                 L"C:\\HRY",
                 {{L"STAR\u00c1"}, {L"NOVY"}},  // STARÁ
                 kOldFat,
                 {L"+ C:\\", L"  * hry", L"    - novy", L"    - star\u00e1"},
                 {L"C:\\", L"C:\\HRY", L"C:\\HRY\\NOVY", L"C:\\HRY\\STAR\u00c1"}},
        ListCase{"case-sensitive volume: names as stored, each spelling listed",
                 L"E:\\Src",
                 {{L"build"}, {L"Build"}, {L"BUILD"}},
                 kCaseSensitive,
                 {L"+ E:\\", L"  * Src", L"    - BUILD", L"    - Build", L"    - build"},
                 {L"E:\\", L"E:\\Src", L"E:\\Src\\BUILD", L"E:\\Src\\Build", L"E:\\Src\\build"}},
        ListCase{"Czech names",
                 L"C:\\Hry",
                 // chata, Čtverce, cesta, Hrad, žába, zima, Ředkev, Rok
                 {{L"chata"}, {L"\u010ctverce"}, {L"cesta"}, {L"Hrad"}, {L"\u017e\u00e1ba"}, {L"zima"},
                  {L"\u0158edkev"}, {L"Rok"}},
                 kNtfs,
                 {L"+ C:\\", L"  * Hry", L"    - cesta", L"    - \u010ctverce", L"    - Hrad", L"    - chata",
                  L"    - Rok", L"    - \u0158edkev", L"    - zima", L"    - \u017e\u00e1ba"},
                 {L"C:\\", L"C:\\Hry", L"C:\\Hry\\cesta", L"C:\\Hry\\\u010ctverce", L"C:\\Hry\\Hrad",
                  L"C:\\Hry\\chata", L"C:\\Hry\\Rok", L"C:\\Hry\\\u0158edkev", L"C:\\Hry\\zima",
                  L"C:\\Hry\\\u017e\u00e1ba"}}),
    [](const testing::TestParamInfo<ListCase>& info) { return "case" + std::to_string(info.index); });

// An empty request changes nothing, whatever the current folder. Otherwise the whole path has to
// match, so C:\Hry2 is a change from C:\Hry, and letter case counts only when the volume is
// case-sensitive.
TEST(FolderList, RequestsThatChangeNothing) {
  struct Case {
    std::wstring request, current;
    bool caseSensitive, changesNothing;
  };
  const Case cases[] = {
      {L"", L"C:\\", false, true},
      {L"", L"C:\\", true, true},
      {L"C:\\Hry", L"C:\\Hry", false, true},
      {L"C:\\Hry", L"C:\\Hry", true, true},
      {L"c:\\HRY", L"C:\\Hry", false, true},
      {L"c:\\HRY", L"C:\\Hry", true, false},
      {L"C:\\\u010c\u00cdSLA", L"C:\\\u010d\u00edsla", false, true},  // ČÍSLA, čísla
      {L"C:\\\u010c\u00cdSLA", L"C:\\\u010d\u00edsla", true, false},
      {L"C:\\cisla", L"C:\\\u010d\u00edsla", false, false},  // accents are not case
      {L"C:\\Hry2", L"C:\\Hry", false, false},
      {L"D:\\", L"C:\\", false, false},
      {L"\\\\SRV\\Kits", L"\\\\srv\\kits", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::RequestChangesNothing(c.request, c.current, c.caseSensitive), c.changesNothing)
        << c.request.size() << " " << c.caseSensitive;
  }
}

// A drive is requested as a capital letter and a colon, so d gives D:. There is no closing
// backslash, and in a Windows path that means the drive's current folder, not its root. No request
// comes back when the box has no drive or names the list's own drive in either case.
TEST(FolderList, DriveBoxRequests) {
  struct Case {
    std::optional<wchar_t> drive;
    std::wstring current;
    std::optional<std::wstring> request;
  };
  const Case cases[] = {
      {L'd', L"C:\\Hry", L"D:"},
      {L'D', L"C:\\", L"D:"},
      {L'c', L"C:\\Hry", std::nullopt},  // the list's own drive: nothing to do
      {L'C', L"c:\\", std::nullopt},
      {L'e', L"\\\\srv\\kits", L"E:"},   // from a share to a drive
      {std::nullopt, L"\\\\srv\\kits", std::nullopt},  // started on a share: the box has no drive
      {std::nullopt, L"C:\\", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(core::DriveRequest(c.drive, c.current), c.request) << c.current;
}

TEST(FolderList, SubfoldersKeepTheirNamesWhenMovedIntoTheList) {
  // Long names (beyond any small-string buffer) must arrive whole and in order.
  std::vector<Subfolder> subfolders;
  // Goes in backwards, from 1999 down to 1000, so that sorting has to move every name. The numbers
  // all have four digits, which keeps their order as text the same as their order as numbers.
  for (int i = 999; i >= 0; --i) subfolders.push_back({L"folder with a long name number " + std::to_wstring(1000 + i)});
  const core::FolderList list = core::BuildFolderList(L"C:\\", std::move(subfolders), kNtfs);
  // The root's own entry and the 1000 subfolders. The loop below indexes up to entry 1000, so a
  // shorter list must stop the test here.
  ASSERT_EQ(list.entries.size(), 1001u);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(list.entries[1 + i].name, L"folder with a long name number " + std::to_wstring(1000 + i));
  }
}

}  // namespace
