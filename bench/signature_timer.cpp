// signature_timer.exe <setup.exe> <setup.dat>: the check a signed setup.exe makes at Rozbal, with
// the program's own functions, timed in a fresh process: setup.exe's own signature, then setup.dat
// opened without write sharing and its signature checked through that handle. Prints the first
// check (which loads wintrust.dll and what it needs) and the median of ten more, in milliseconds.
#include <win/handle.h>
#include <win/signature.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Whether setup.dat is setup.exe's publisher's, as the program decides it.
bool Check(const wchar_t* setupExe, const wchar_t* setupDat) {
  const win::Signature own = win::CheckSignature(setupExe);
  const win::FileHandle held(CreateFileW(setupDat, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!held) return false;
  const win::Signature theirs = win::CheckSignature(setupDat, held.get());
  return own.state == win::Signature::State::Holds && theirs.state == win::Signature::State::Holds &&
         own.signer == theirs.signer;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: signature_timer <setup.exe> <setup.dat>\n");
    return 2;
  }
  double start = Now();
  const bool same = Check(argv[1], argv[2]);
  const double first = Now() - start;
  std::vector<double> later;
  for (int i = 0; i < 10; ++i) {
    start = Now();
    Check(argv[1], argv[2]);
    later.push_back(Now() - start);
  }
  std::sort(later.begin(), later.end());
  std::printf("%s first %.1f later %.1f\n", same ? "same" : "refused", first, later[later.size() / 2]);
  return same ? 0 : 1;
}
