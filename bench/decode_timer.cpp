// decode_timer.exe: decodes an archive (zstd or gzip) with the unpacker's own code and writes
// nothing, to tell the decoder's cost from the files' under Wine, for bench/decode.sh.
//   decode_timer.exe <archive> ahead|here
// ahead: on the read-ahead thread, as the unpacker decodes; here: in the calling thread alone.
// Prints "<wall s> <cpu s> <peak working set bytes> <tar bytes>".
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <win/handle.h>

#include "compressed_stream.h"
#include "read_ahead.h"

namespace {

class File : public unpacker::ByteSource {
 public:
  explicit File(const wchar_t* path)
      : file_(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                          nullptr)) {}
  bool opened() const { return static_cast<bool>(file_); }
  size_t Read(unsigned char* buffer, size_t size) override {
    DWORD got = 0;
    return ReadFile(file_.get(), buffer, static_cast<DWORD>(size), &got, nullptr) ? got : 0;
  }

 private:
  win::FileHandle file_;
};

double Seconds(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 1e7;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: decode_timer.exe <archive> ahead|here\n");
    return 2;
  }
  File file(argv[1]);
  if (!file.opened()) {
    std::fprintf(stderr, "decode_timer: cannot open the archive\n");
    return 1;
  }
  const bool ahead = std::wstring(argv[2]) == L"ahead";
  // The extraction reads a file's data in pieces of up to 1 MB, most files in far smaller ones.
  std::vector<unsigned char> buffer(256 * 1024);
  uint64_t total = 0;
  const auto started = std::chrono::steady_clock::now();
  try {
    std::unique_ptr<unpacker::TarBytes> stream;
    if (ahead) {
      stream = std::make_unique<unpacker::ReadAhead>(file);
    } else {
      stream = std::make_unique<unpacker::CompressedStream>(file);
    }
    while (const size_t got = stream->Read(buffer.data(), buffer.size())) total += got;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "decode_timer: %s\n", failure.what());
    return 1;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("%.3f %.3f %llu %llu\n", wall, Seconds(kernel) + Seconds(user),
              static_cast<unsigned long long>(memory.PeakWorkingSetSize), static_cast<unsigned long long>(total));
  return 0;
}
