// The folder list on other drives and on a share, end to end: a drive chosen in the drive box, and
// setup.exe started from a network path with no drive letter. Drives of the session:
// session.d/chooser.sh (M: a fixed disk, W: a network drive, both folders here) and session.d/share.sh
// (\\e2e-server\kits).
#include "setup_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using namespace e2e;

LRESULT Query(HWND control, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(control, msg, wParam, lParam, SMTO_NORMAL, kMessageTimeoutMs, &result))
    throw std::runtime_error("the control does not answer");
  return static_cast<LRESULT>(result);
}

// The folder list's entries, read across processes once two reads agree (the list may be rebuilt
// between two questions).
std::vector<std::wstring> Entries(HWND list) {
  std::vector<std::wstring> last;
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::vector<std::wstring> entries;
    const LRESULT n = Query(list, LB_GETCOUNT);
    for (LRESULT i = 0; i < n; ++i) {
      std::wstring text(static_cast<size_t>(std::max<LRESULT>(Query(list, LB_GETTEXTLEN, i), 0)) + 1, L'\0');
      const LRESULT got = Query(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
      entries.push_back(text);
    }
    if (attempt > 0 && entries == last) return entries;
    last = entries;
  }
  throw std::runtime_error("the list keeps changing");
}

class Drives : public testing::Test {
 protected:
  void SetUp() override { Make(L"M:\\drives"); }

  void TearDown() override {
    for (const std::wstring& folder : made_) RemoveTree(folder);
  }

  // A folder removed after the test.
  void Make(const std::wstring& folder) {
    RemoveTree(folder);
    MakeFolder(folder);
    made_.push_back(folder);
  }

  Process StartSetup(const std::wstring& folder, const Process::Environment& environment = {}) {
    Process::Environment all = environment;
    all.emplace_back(L"SETUP_RECORD_FILE", recordFile_);
    return Process::Start(SetupExe(), folder, all);
  }

  // Unpack, then what the unpacker was started with.
  Record Unpack(const Process& setup) {
    PressKeys({VK_MENU, 'R'});
    EXPECT_EQ(Finish(setup), 0u);
    const std::vector<Record> records = ReadRecords(recordFile_);
    if (records.size() != 1) throw std::runtime_error("the unpacker did not start exactly once");
    return records.front();
  }

  const std::wstring kit_ = L"M:\\drives\\Kit";
  const std::wstring recordFile_ = L"M:\\drives\\record.txt";

 private:
  std::vector<std::wstring> made_;
};

// Another drive chosen with the keyboard in the drive box: the list moves to the folder the
// system keeps as current on that drive (its root unless one was kept), the field reads that
// folder, a root with its backslash, and the unpacker starts there.
struct OtherDriveCase {
  const char* name;
  std::optional<std::wstring> kept;  // the drive's current folder the environment keeps ("=W:")
  std::wstring field;
  std::vector<std::wstring> entries;
};

void PrintTo(const OtherDriveCase& c, std::ostream* out) { *out << c.name; }

class OtherDrive : public Drives, public testing::WithParamInterface<OtherDriveCase> {};

TEST_P(OtherDrive, TheListMovesToItsCurrentFolderAndTheFieldAndWorkingDirectoryFollow) {
  const OtherDriveCase& c = GetParam();
  MakeKit(kit_);
  Make(L"W:\\Hry");
  Process::Environment environment;
  if (c.kept) environment.emplace_back(L"=W:", *c.kept);
  const Process setup = StartSetup(kit_, environment);
  const SetupWindow w = WaitForSetupWindow(setup);
  ASSERT_TRUE(WaitUntil([&] { return Query(w.drives, CB_GETCOUNT) > 1; })) << "the drive box has no other drive";
  EXPECT_EQ(TextOf(w.edit), L"C:\\");

  PressKeys({VK_TAB});
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(w.form) == w.drives; })) << "Tab does not reach the drive box";
  TypeText(L"w");
  EXPECT_TRUE(WaitUntil([&] { return TextOf(w.edit) == c.field; })) << Utf8(TextOf(w.edit));
  EXPECT_EQ(TextOf(w.drives).substr(0, 2), L"w:");
  EXPECT_EQ(Entries(w.list), c.entries);
  EXPECT_FALSE(WaitForMessageBox(setup.Id(), 300ms));

  const Record r = Unpack(setup);
  EXPECT_EQ(r.workingDir, c.field);
  ASSERT_EQ(r.argv.size(), 5u);
  EXPECT_EQ(r.argv[0], kit_ + L"\\setup.dat") << "the kit stays the one of the start";
  EXPECT_EQ(r.argv[4], c.field.back() == L'\\' ? c.field : c.field + L'\\');
}

INSTANTIATE_TEST_SUITE_P(
    ChosenByKeyboard, OtherDrive,
    testing::Values(OtherDriveCase{"ItsRoot", {}, L"W:\\", {L"W:\\", L"Hry"}},
                    OtherDriveCase{"TheFolderItKeeps", L"W:\\Hry", L"W:\\Hry", {L"W:\\", L"Hry"}}),
    [](const testing::TestParamInfo<OtherDriveCase>& info) { return std::string(info.param.name); });

// The test's own working directory for as long as it lives.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::wstring& folder) : previous_(win::WorkingDirectory()) {
    if (!SetCurrentDirectoryW(folder.c_str())) throw std::runtime_error("cannot enter " + Utf8(folder));
  }
  ~WorkingDirectory() { SetCurrentDirectoryW(previous_.c_str()); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::wstring previous_;
};

// Started from a share with no drive letter: the drive box shows no drive, the list's root is the
// share, and the command is built from the share's path. Wine starts a program that is given a
// share as its folder in the Windows folder instead, but one that inherits it there: setup.exe
// inherits the test's. For the same reason where the unpacker starts is not looked at, nor its
// own name for itself, which Wine gives as UNC\server\share\....
TEST_F(Drives, StartedFromAShareWithoutADriveLetter) {
  const std::wstring share = L"\\\\e2e-server\\kits", kit = share + L"\\Kit";
  Make(kit);
  MakeKit(kit);
  const WorkingDirectory inKit(kit);
  const Process setup = StartSetup(L"");
  const SetupWindow w = WaitForSetupWindow(setup);
  ASSERT_TRUE(WaitUntil([&] { return Query(w.drives, CB_GETCOUNT) > 0; })) << "the drive box stays empty";
  EXPECT_EQ(TextOf(w.drives), L"") << "no drive is chosen";
  EXPECT_EQ(Query(w.drives, CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(Entries(w.list), (std::vector<std::wstring>{share + L'\\', L"Kit"}));
  EXPECT_EQ(TextOf(w.edit), L"C:\\");

  const Record r = Unpack(setup);
  EXPECT_EQ(r.commandLine, kit + L"\\setup.dat x -y " + kit + L"\\data.dat C:\\");
}

}  // namespace
