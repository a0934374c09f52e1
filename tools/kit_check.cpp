// kit_check: whether the reference unpacker would install every file of a product folder, by the
// unpacker's own name rules. The kit builder runs it natively before it writes anything.
//   kit_check <product-folder>
// Lists every path that would not install as it is, one a line, and exits 1 if there is one; 0 when
// all would install; 2 on wrong use or a folder that cannot be read.
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <core/letter_case.h>
#include <core/utf8.h>

#include "entry_name.h"
#include "messages.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kit_check <product-folder>\n");
    return 2;
  }
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
  const fs::path product = argv[1];
  std::vector<std::pair<std::string, std::string>> refused;  // path, why
  std::map<std::wstring, std::vector<std::string>> byFoldedName;
  std::error_code error;
  fs::recursive_directory_iterator walk(product, fs::directory_options::none, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const std::string path = walk->path().lexically_relative(product).native();
    struct stat info;
    if (lstat(walk->path().c_str(), &info) != 0) {
      refused.emplace_back(path, unpacker::kProductUnreadable);
      continue;
    }
    // The archive would store a link as a link, which the unpacker refuses: the file never lands.
    if (S_ISLNK(info.st_mode)) {
      refused.emplace_back(path, unpacker::kProductSymbolicLink);
      continue;
    }
    if (S_ISREG(info.st_mode) && info.st_nlink > 1) {
      refused.emplace_back(path, unpacker::kProductHardLink);
    } else if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      refused.emplace_back(path, unpacker::kProductNotFileOrFolder);
    }
    const unpacker::EntryPath checked = unpacker::CheckEntryName(path);
    if (!checked.refusal.empty()) {
      refused.emplace_back(path, checked.refusal);
    } else if (checked.parts.size() == 1 && unpacker::NamesWorkingFolder(checked.parts[0], "")) {
      refused.emplace_back(path, unpacker::WorkingFolderRefusal());
    } else {
      // Well-formed UTF-8 by now: CheckEntryName refuses anything else.
      byFoldedName[core::WindowsNameKey(core::WideFromUtf8(path))].push_back(path);
    }
  }
  if (error) {
    std::fprintf(stderr, "kit_check: %s: %s\n", argv[1], error.message().c_str());
    return 2;
  }
  for (const auto& [folded, paths] : byFoldedName) {
    if (paths.size() < 2) continue;
    for (const std::string& path : paths) {
      refused.emplace_back(path, unpacker::kProductCaseTwin);
    }
  }
  std::sort(refused.begin(), refused.end());
  for (const auto& [path, why] : refused) {
    std::printf("%s: %s\n", unpacker::Escaped(path).c_str(), why.c_str());
  }
  return refused.empty() ? 0 : 1;
}
