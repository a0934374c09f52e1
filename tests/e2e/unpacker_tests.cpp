/*
 * Makes the archives and the command line for the unpacker's tests, and reads back what a run
 * leaves on disk. Below takes a whole tree for comparison, while SizeOf can be polled as a file
 * grows. The archive writers use ASSERT macros, which return only from the writer itself, so a
 * caller must check for fatal failures before using the archive.
 */
#include "unpacker_tests.h"

#include <algorithm>

namespace e2e::unpacker_tests {

std::map<std::wstring, std::string> Below(const std::wstring& folder) {
  std::map<std::wstring, std::string> found;
  ForEachBelow(folder, [&](const std::wstring& relative, const WIN32_FIND_DATAW& data) {
    // A file holding just "/" would look the same as a folder.
    found[relative] = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "/" : ReadBytes(folder + L'\\' + relative);
  });
  return found;
}

std::string Listed(const std::map<std::wstring, std::string>& files) {
  std::string text;
  for (const auto& [name, bytes] : files) text += Utf8(name) + "=" + bytes.substr(0, 20) + " ";
  return text;
}

namespace {

std::wstring Quoted(const std::wstring& word) { return L"\"" + word + L"\""; }

}  // namespace

std::wstring Command(const std::wstring& archive, const std::wstring& target) {
  // The last backslash stands outside the quotes, as \" would be parsed as a literal quote.
  return Quoted(DosPath(UNPACKER_EXE)) + L" x -y " + Quoted(archive) + L" " + Quoted(target) + L"\\";
}

uint64_t SizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A missing file counts as 0, so a test can poll before the file exists.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

void WriteLargeArchive(const std::wstring& path, uint64_t largeSize) {
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out;
  const auto feed = [&](const std::string& bytes, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    // A full buffer may mean that more output is pending; spare room means the input is used up.
    do {
      char buffer[65536];
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(Tar({{"a.txt", '0', "small"}, {"data/", '5', ""}}, false) + TarHeader({"data/z.bin", '0', ""}, largeSize),
       Z_NO_FLUSH);
  const std::string zeros(1 << 20, '\0');
  for (uint64_t left = largeSize; left > 0; left -= std::min<uint64_t>(left, zeros.size())) {
    feed(zeros.substr(0, std::min<uint64_t>(left, zeros.size())), Z_NO_FLUSH);
  }
  // Pads to a 512-byte block, then adds the two zero blocks that end a tar: 1000 bytes need 24 +
  // 1024.
  feed(std::string((512 - largeSize % 512) % 512 + 1024, '\0'), Z_FINISH);
  deflateEnd(&z);
  WriteBytes(path, out);
}

void WriteHolesArchive(const std::wstring& path) {
  ULARGE_INTEGER free{}, total{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(kRoot.c_str(), &free, &total, nullptr));
  const uint64_t hole = std::min<uint64_t>(uint64_t{16} << 30, free.QuadPart / 2);
  // The map's "0,5" places the five bytes of "start" at offset 0; the rest, up to the size, is the
  // hole.
  WriteBytes(path, Gzip(Tar({{"a.txt", '0', "small"}, {"data/", '5', ""},
                             Pax("GNU.sparse.size", std::to_string(hole)), Pax("GNU.sparse.numblocks", "1"),
                             Pax("GNU.sparse.name", "data/z.bin"), Pax("GNU.sparse.map", "0,5"),
                             {"GNUSparseFile.0/z.bin", '0', "start"}})));
}

}  // namespace e2e::unpacker_tests
