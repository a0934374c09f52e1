/*
 * Checks the sort order of names through the folder list itself: shuffled names go in as
 * subfolders and must come out of core::BuildFolderList in the order the table gives.
 * CompareEqualKeyNames is called directly only to see that a name ties with itself.
 */
#include "name_order.h"
#include "folder_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The names in the order the folder list shows them as subfolders of a root.
std::vector<std::wstring> InFolderListOrder(const std::vector<std::wstring>& names) {
  std::vector<core::Subfolder> subfolders;
  for (const std::wstring& name : names) subfolders.push_back({name});
  const core::FolderList list = core::BuildFolderList(L"C:\\", std::move(subfolders), core::VolumeCase{});
  std::vector<std::wstring> sorted;
  for (size_t i = 1; i < list.entries.size(); ++i) sorted.push_back(list.entries[i].name);
  return sorted;
}

struct OrderCase {
  const char* what;
  std::vector<std::wstring> sorted;
};

class NameOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(NameOrder, SortsAnyShuffleIntoTheSameOrder) {
  const std::vector<std::wstring>& sorted = GetParam().sorted;
  for (std::vector<std::wstring> names : {sorted, std::vector<std::wstring>(sorted.rbegin(), sorted.rend())}) {
    // Turns the list by a third, so neither run starts out sorted: the five names of the first
    // case begin with beta and end with Alfa.
    std::rotate(names.begin(), names.begin() + names.size() / 3, names.end());
    EXPECT_EQ(InFolderListOrder(names), sorted) << GetParam().what;
  }
  // A comparison that put a name before itself could not serve as a sort order.
  for (const std::wstring& name : sorted) EXPECT_EQ(core::CompareEqualKeyNames(name, name), 0);
}

// Accents outweigh case, so dira comes before Díra, and a longer name such as dirak follows all
// four spellings. As ch ranks after c, MUCHA follows Mucka.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameOrder,
    testing::Values(
        OrderCase{"case is ignored", {L"Alfa", L"beta", L"Delta", L"gama", L"OMEGA"}},
        // Ábel auto Cesta Čáp čas Ďábel dům Hrad chata Ivan Rok řeka sova Šípek Zebra Zima žába
        OrderCase{"Czech letters",
                  {L"\u00c1bel", L"auto", L"Cesta", L"\u010c\u00e1p", L"\u010das", L"\u010e\u00e1bel",
                   L"d\u016fm", L"Hrad", L"chata", L"Ivan", L"Rok", L"\u0159eka", L"sova",
                   L"\u0160\u00edpek", L"Zebra", L"Zima", L"\u017e\u00e1ba"}},
        OrderCase{"ch inside a name", {L"Mucka", L"MUCHA", L"Muzeum"}},
        // Same letters: plain before accented, then capitals first.
        OrderCase{"accents then case", {L"DIRA", L"dira", L"D\u00edra", L"d\u00edra", L"dirak"}},
        OrderCase{"digits and marks before letters, other scripts after",
                  {L"1 kit", L"1kit", L"_tmp", L"\u00e1bc", L"zebra", L"\u0416\u0443\u043a"}},
        OrderCase{"a name before its longer forms", {L"hry", L"hry 2", L"hry2", L"hrya"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
