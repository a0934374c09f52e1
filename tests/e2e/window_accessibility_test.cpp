// The setup window and a screen reader: the accessibility service is engaged when one first asks.
#include "window_tests.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <stdexcept>

namespace {

using namespace e2e;
using namespace e2e::window_tests;

// Whether the process has loaded the DLL of that file name.
bool HasLoaded(DWORD processId, const wchar_t* dll) {
  const win::SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
  if (!snapshot) throw std::runtime_error("cannot list the modules of setup.exe");
  MODULEENTRY32W module{};
  module.dwSize = sizeof module;
  bool found = false;
  for (BOOL more = Module32FirstW(snapshot.get(), &module); more && !found;
       more = Module32NextW(snapshot.get(), &module))
    found = lstrcmpiW(module.szModule, dll) == 0;
  return found;
}

// A screen reader asks the field for its accessible object before it reads the field's name: the
// accessibility service is engaged then, not at every start, and the window goes on as before.
TEST_F(Window, AccessibilityServiceIsEngagedWhenAScreenReaderFirstAsks) {
  const SetupWindow w = StartWindow();
  EXPECT_FALSE(HasLoaded(setup_->Id(), L"oleacc.dll"));
  for (int ask = 1; ask <= 2; ++ask) {
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(w.edit, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT),
                                    SMTO_ABORTIFHUNG, 5000, &result)) << ask;
  }
  EXPECT_TRUE(HasLoaded(setup_->Id(), L"oleacc.dll"));
  EXPECT_EQ(TextOf(w.edit), L"C:\\");
  ExpectStillOpenThenCancel(w);
}

}  // namespace
