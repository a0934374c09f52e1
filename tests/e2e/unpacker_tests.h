#pragma once
// What the unpacker's tests (unpacker_test.cpp, unpacker_window_test.cpp) share: where they work,
// the unpacker's command line, what lands below a folder, the archives they craft as the unit tests
// craft theirs, and the fixture that runs the unpacker with its output in a file.
#include "archive_builder.h"
#include "driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Named apart from e2e's own, as the window's tests share a kRoot of their own in the same program.
namespace e2e::unpacker_tests {

using unpacker::testing::Gzip;
using unpacker::testing::Pax;
using unpacker::testing::SameBytes;
using unpacker::testing::Tar;
using unpacker::testing::TarEntry;
using unpacker::testing::TarHeader;

// Everything the tests make lies below this folder, which they remove before and after.
inline const std::wstring kRoot = L"C:\\e2e unpacker";

// Every file and folder below the folder by relative path; files with their bytes, folders as "/".
std::map<std::wstring, std::string> Below(const std::wstring& folder);

std::string Listed(const std::map<std::wstring, std::string>& files);

// The unpacker's command line, as the installer builds it for this target (ending in "\").
std::wstring Command(const std::wstring& archive, const std::wstring& target);

uint64_t SizeOf(const std::wstring& path);

// An archive with a small file, then a folder holding a large file of zeros, compressed as it is
// made so that it never lies in memory whole.
void WriteLargeArchive(const std::wstring& path, uint64_t largeSize);

// An archive like the large one whose large file is a hole of up to 16 GB (half the free room): it
// takes many seconds to write, and reads nothing from the archive meanwhile.
void WriteHolesArchive(const std::wstring& path);

// A started unpacker whose output goes to a file, as when its output is redirected.
class Started {
 public:
  Started(const std::wstring& commandLine, const std::wstring& outputFile) : output_(outputFile) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const win::FileHandle out(
        CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = startup.hStdError = out.get();
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
      throw std::runtime_error("cannot start the unpacker");
    }
    const win::KernelHandle thread(info.hThread);
    process_ = win::KernelHandle(info.hProcess);
  }
  bool Ended() const { return WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; }
  // The exit code (0xFFFF when it did not end) and what it wrote.
  std::pair<DWORD, std::string> Finish() {
    const std::optional<DWORD> code = WaitForExit(process_.get(), 60s);
    if (!code) TerminateProcess(process_.get(), 1);
    return {code.value_or(0xFFFF), ReadBytes(output_)};
  }

 private:
  std::wstring output_;
  win::KernelHandle process_;
};

class Unpacker : public testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(kRoot);
    MakeFolder(kRoot);
  }
  void TearDown() override { RemoveTree(kRoot); }

  std::wstring Archive(const std::vector<TarEntry>& entries, const wchar_t* name = L"data.dat") {
    const std::wstring path = kRoot + L"\\" + name;
    WriteBytes(path, Gzip(Tar(entries)));
    return path;
  }

  // Runs the unpacker to its end: its exit code and what it wrote.
  std::pair<DWORD, std::string> Run(const std::wstring& archive, const std::wstring& target) {
    return Started(Command(archive, target), kRoot + L"\\output.txt").Finish();
  }
};

}  // namespace e2e::unpacker_tests
