// The owners of handles against the system itself: what each maker gives when it fails is the
// owner's "none", and a handle is closed once, by its last owner, with the system's answer.
#include "driver.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <utility>

namespace {

const wchar_t kMissing[] = L"C:\\e2e-handles-missing\\nothing.txt";

// Whether the handle still names an open object of this process.
bool IsOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags);
}

TEST(Handles, AFailedMakerGivesWhatItsOwnerCountsAsNone) {
  // Each owner would otherwise close garbage (INVALID_HANDLE_VALUE is the process itself to
  // CloseHandle) or leak what it was given.
  EXPECT_FALSE(win::FileHandle(CreateFileW(kMissing, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
  WIN32_FIND_DATAW found{};
  EXPECT_FALSE(win::FindHandle(FindFirstFileW(kMissing, &found)));
  EXPECT_FALSE(win::FindHandle(
      FindFirstFileExW(kMissing, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0)));
  EXPECT_FALSE(win::SnapshotHandle(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0xFFFFFFF0)));
  EXPECT_FALSE(win::KernelHandle(OpenProcess(SYNCHRONIZE, FALSE, 0xFFFFFFF0)));
  EXPECT_FALSE(win::KernelHandle(OpenEventW(SYNCHRONIZE, FALSE, L"e2e-handles-no-such-event")));

  // And what they give when they succeed is not none.
  const win::FileHandle file(
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(file);
  EXPECT_TRUE(win::SnapshotHandle(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)));
  EXPECT_TRUE(win::KernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)));
}

TEST(Handles, ClosedOnceByTheLastOwnerAndCloseSaysWhetherTheSystemTookIt) {
  win::KernelHandle first(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const HANDLE event = first.get();
  ASSERT_TRUE(IsOpen(event));

  win::KernelHandle second(std::move(first));
  EXPECT_FALSE(first);
  first = win::KernelHandle();  // an empty owner going closes nothing
  EXPECT_TRUE(IsOpen(event));

  const HANDLE given = second.release();  // given up: stays open
  EXPECT_EQ(given, event);
  EXPECT_TRUE(IsOpen(event));

  {
    win::KernelHandle taken(given);
    EXPECT_TRUE(taken.Close());
    EXPECT_FALSE(IsOpen(event));
    EXPECT_TRUE(taken.Close()) << "nothing left to close is a close taken";
  }

  // One the system no longer has: the close is refused, and the reason kept for GetLastError.
  win::KernelHandle stale(event);
  EXPECT_FALSE(stale.Close());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(stale);
}

}  // namespace
