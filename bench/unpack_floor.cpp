// unpack_floor.exe: the least any unpacker must do, for bench/unpack.sh. Writes the files of a list
// with the same names and sizes, making the same folders, without any archive.
//   unpack_floor.exe <list> <target>
// The list, UTF-8, one entry a line in archive order: "d <path>" for a folder, "f <size> <path>"
// for a file; paths relative, "/" between parts.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
  for (wchar_t& c : wide) c = c == L'/' ? L'\\' : c;
  return wide;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: unpack_floor.exe <list> <target>\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::vector<std::string> lines;
  for (std::string line; std::getline(list, line);) lines.push_back(line);

  std::wstring root(GetFullPathNameW(argv[2], 0, nullptr, nullptr), L'\0');
  root.resize(GetFullPathNameW(argv[2], static_cast<DWORD>(root.size()), &root[0], nullptr));
  while (root.back() == L'\\') root.pop_back();
  root = L"\\\\?\\" + root;
  CreateDirectoryW(root.c_str(), nullptr);

  const std::vector<char> data(1 << 20, 'x');
  for (const std::string& line : lines) {
    if (line.compare(0, 2, "d ") == 0) {
      if (!CreateDirectoryW((root + L'\\' + Wide(line.substr(2))).c_str(), nullptr) &&
          GetLastError() != ERROR_ALREADY_EXISTS) {
        return 3;
      }
      continue;
    }
    const size_t blank = line.find(' ', 2);
    unsigned long long size = std::stoull(line.substr(2, blank - 2));
    const HANDLE file = CreateFileW((root + L'\\' + Wide(line.substr(blank + 1))).c_str(), GENERIC_WRITE, 0,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    while (size > 0) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(size < data.size() ? size : data.size());
      if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return 3;
      size -= written;
    }
    if (!CloseHandle(file)) return 3;
  }
  return 0;
}
