// The installer end to end: setup.exe started in a kit folder and driven as a user drives it, with
// the recording stand-in as the kit's unpacker (setup.dat) beside a data.dat.
#include "setup_window.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace e2e;

// Every test works below this folder; it is made afresh for each test and removed after it.
const std::wstring kRoot = L"C:\\e2e";

class Installer : public testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(kRoot);
    MakeFolder(kRoot);
  }

  void TearDown() override {
    RemoveTree(kRoot);
    for (const std::wstring& file : filesOutside_) DeleteFileW(file.c_str());
  }

  // A kit folder (see e2e::MakeKit), whose files are removed after the test even outside kRoot.
  void MakeKit(const std::wstring& folder, const std::optional<std::string>& setupDatBytes = {}) {
    e2e::MakeKit(folder, setupDatBytes);
    if (folder.rfind(kRoot, 0) != 0)
      filesOutside_.insert(filesOutside_.end(), {Join(folder, L"setup.dat"), Join(folder, L"data.dat")});
  }

  Process StartSetup(const std::wstring& workingDir, const std::wstring& exe = SetupExe()) {
    return Process::Start(exe, workingDir, {{L"SETUP_RECORD_FILE", recordFile_}});
  }

  std::vector<Record> Records() const { return ReadRecords(recordFile_); }

  const std::wstring recordFile_ = Join(kRoot, L"record.txt");

 private:
  std::vector<std::wstring> filesOutside_;  // a kit at a drive root
};

// Unpack: what the unpacker receives, for kit folders and targets a user would have.

enum class Press { Click, AltR };

struct UnpackCase {
  const char* name;
  std::wstring kit;                   // the working directory setup.exe starts in
  std::optional<std::wstring> typed;  // typed over the field's start value "C:\", if anything
  Press press;                        // how Unpack is chosen
  std::wstring commandLine;           // the line the unpacker is started with
  std::vector<std::wstring> argv;     // and how the C runtime splits it
};

void PrintTo(const UnpackCase& c, std::ostream* out) { *out << c.name; }

class Unpack : public Installer, public testing::WithParamInterface<UnpackCase> {};

TEST_P(Unpack, StartsTheKitsUnpackerOnceWithTheTargetAfterTheWindowHasGone) {
  const UnpackCase& c = GetParam();
  MakeKit(c.kit);
  const Process setup = StartSetup(c.kit);
  const SetupWindow window = WaitForSetupWindow(setup);
  EXPECT_EQ(TextOf(window.edit), L"C:\\");
  if (c.typed) ReplaceText(window.edit, *c.typed);
  if (c.press == Press::Click) {
    ClickCentre(window.unpack);
  } else {
    PressKeys({VK_MENU, 'R'});
  }

  EXPECT_EQ(Finish(setup), 0u);
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u) << "the unpacker must start exactly once";
  const Record& r = records.front();
  EXPECT_EQ(r.module, c.argv.front()) << "the kit's setup.dat, nothing else, runs";
  EXPECT_EQ(r.commandLine, c.commandLine);
  EXPECT_EQ(r.argv, c.argv);
  EXPECT_EQ(r.workingDir, c.kit);
  EXPECT_TRUE(r.showFlag);
  EXPECT_EQ(r.show, SW_SHOWNA);
  EXPECT_EQ(r.visibleSetupWindows, 0) << "the window leaves the screen before the launch";
}

INSTANTIATE_TEST_SUITE_P(
    KitsAndTargets, Unpack,
    testing::Values(
        UnpackCase{"PlainKitStartValue", L"C:\\e2e\\Kit", {}, Press::Click,
                   L"C:\\e2e\\Kit\\setup.dat x -y C:\\e2e\\Kit\\data.dat C:\\",
                   {L"C:\\e2e\\Kit\\setup.dat", L"x", L"-y", L"C:\\e2e\\Kit\\data.dat", L"C:\\"}},
        UnpackCase{"PlainKitTypedTarget", L"C:\\e2e\\Kit", L"D:\\GAMES", Press::Click,
                   L"C:\\e2e\\Kit\\setup.dat x -y C:\\e2e\\Kit\\data.dat D:\\GAMES\\",
                   {L"C:\\e2e\\Kit\\setup.dat", L"x", L"-y", L"C:\\e2e\\Kit\\data.dat", L"D:\\GAMES\\"}},
        UnpackCase{"BlanksInKitAndTarget", L"C:\\e2e\\Kit 1", L"D:\\My Games", Press::Click,
                   L"\"C:\\e2e\\Kit 1\\setup.dat\" x -y \"C:\\e2e\\Kit 1\\data.dat\" \"D:\\My Games\"\\",
                   {L"C:\\e2e\\Kit 1\\setup.dat", L"x", L"-y", L"C:\\e2e\\Kit 1\\data.dat", L"D:\\My Games\\"}},
        UnpackCase{"TargetTypedWithBackslashAltR", L"C:\\e2e\\Kit", L"D:\\Hry\\", Press::AltR,
                   L"C:\\e2e\\Kit\\setup.dat x -y C:\\e2e\\Kit\\data.dat D:\\Hry\\",
                   {L"C:\\e2e\\Kit\\setup.dat", L"x", L"-y", L"C:\\e2e\\Kit\\data.dat", L"D:\\Hry\\"}},
        UnpackCase{"KitAtDriveRootAltR", L"C:\\", L"D:\\GAMES", Press::AltR,
                   L"C:\\setup.dat x -y C:\\data.dat D:\\GAMES\\",
                   {L"C:\\setup.dat", L"x", L"-y", L"C:\\data.dat", L"D:\\GAMES\\"}},
        UnpackCase{"NamesOutsideTheAnsiCodePage", L"C:\\e2e\\Sada_ěščřžýáíé_日本語", L"D:\\Hry\\Kůň_日本",
                   Press::Click,
                   L"C:\\e2e\\Sada_ěščřžýáíé_日本語\\setup.dat x -y C:\\e2e\\Sada_ěščřžýáíé_日本語\\data.dat "
                   L"D:\\Hry\\Kůň_日本\\",
                   {L"C:\\e2e\\Sada_ěščřžýáíé_日本語\\setup.dat", L"x", L"-y",
                    L"C:\\e2e\\Sada_ěščřžýáíé_日本語\\data.dat", L"D:\\Hry\\Kůň_日本\\"}},
        UnpackCase{"NamesOutsideTheAnsiCodePageWithBlanksAltR", L"C:\\e2e\\Česká sada 日本語",
                   L"E:\\Žluťoučký kůň", Press::AltR,
                   L"\"C:\\e2e\\Česká sada 日本語\\setup.dat\" x -y \"C:\\e2e\\Česká sada 日本語\\data.dat\" "
                   L"\"E:\\Žluťoučký kůň\"\\",
                   {L"C:\\e2e\\Česká sada 日本語\\setup.dat", L"x", L"-y", L"C:\\e2e\\Česká sada 日本語\\data.dat",
                    L"E:\\Žluťoučký kůň\\"}},
        // U+1F600, a pair of UTF-16 units.
        UnpackCase{"ACharacterBeyondTheBasicPlane", L"C:\\e2e\\Kit", L"D:\\Hry \U0001F600", Press::Click,
                   L"C:\\e2e\\Kit\\setup.dat x -y C:\\e2e\\Kit\\data.dat \"D:\\Hry \U0001F600\"\\",
                   {L"C:\\e2e\\Kit\\setup.dat", L"x", L"-y", L"C:\\e2e\\Kit\\data.dat", L"D:\\Hry \U0001F600\\"}}),
    [](const testing::TestParamInfo<UnpackCase>& info) { return std::string(info.param.name); });

// C:\e2e\Kit.exe for C:\e2e\Kit 1\setup.dat: the program an unquoted path would start first.
TEST_F(Installer, APlantedProgramBesideAKitWithABlankNeverRuns) {
  const std::wstring kit = L"C:\\e2e\\Kit 1";
  MakeKit(kit);
  CopyFileTo(RecorderExe(), L"C:\\e2e\\Kit.exe");
  const Process setup = StartSetup(kit);
  const SetupWindow window = WaitForSetupWindow(setup);
  ClickCentre(window.unpack);

  EXPECT_EQ(Finish(setup), 0u);
  EXPECT_EQ(setup.ProcessesStarted(), 1u);
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.front().module, L"C:\\e2e\\Kit 1\\setup.dat");
}

// A field that names no folder, empty or blanks alone, refuses Unpack: the window stays, the focus
// goes to the field, and Unpack works once a target is typed.
class NoTarget : public Installer, public testing::WithParamInterface<std::wstring> {};

TEST_P(NoTarget, KeepsTheWindowAndUnpackWorksAfterTyping) {
  const std::wstring kit = L"C:\\e2e\\Kit";
  MakeKit(kit);
  const Process setup = StartSetup(kit);
  const SetupWindow window = WaitForSetupWindow(setup);
  ReplaceText(window.edit, GetParam());
  // Focus away from the field, so that Unpack has to bring it back.
  ClickCentre(window.list);
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(window.form) == window.list; }));

  ClickCentre(window.unpack);
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(window.form) == window.edit; })) << "the focus goes to the field";
  // Typed with no click: the keys reach the field only if it has the focus.
  PressKeys({VK_END});
  PressKeys({VK_SHIFT, VK_HOME});
  TypeText(L"D:\\Hry");
  EXPECT_TRUE(WaitUntil([&] { return TextOf(window.edit) == L"D:\\Hry"; }));
  EXPECT_TRUE(setup.Running());
  EXPECT_EQ(setup.ProcessesStarted(), 0u);
  EXPECT_TRUE(IsWindowVisible(window.form));

  ClickCentre(window.unpack);
  EXPECT_EQ(Finish(setup), 0u);
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.front().argv.back(), L"D:\\Hry\\");
}

INSTANTIATE_TEST_SUITE_P(EmptyOrBlanks, NoTarget, testing::Values(L"", L"   "),
                         [](const testing::TestParamInfo<std::wstring>& info) {
                           return info.param.empty() ? "Empty" : "Blanks";
                         });

// The program's taskbar entry: the window that owns the setup window, once it is there.
HWND TaskbarEntryOf(HWND form) {
  HWND entry = nullptr;
  if (!WaitUntil([&] { return (entry = GetWindow(form, GW_OWNER)) && IsWindowVisible(entry); }))
    throw std::runtime_error("the setup window has no visible owner to carry the taskbar entry");
  return entry;
}

TEST_F(Installer, TheTaskbarEntryCarriesTheApplicationTitleAndOwnsTheWindow) {
  const std::wstring kit = L"C:\\e2e\\Kit 1", exe = L"C:\\e2e\\bin\\MY.SETUP.EXE";
  MakeKit(kit);
  MakeFolder(L"C:\\e2e\\bin");
  CopyFileTo(SetupExe(), exe);
  const Process setup = StartSetup(kit, exe);
  const SetupWindow window = WaitForSetupWindow(setup);

  const HWND entry = TaskbarEntryOf(window.form);
  DWORD owner = 0;
  GetWindowThreadProcessId(entry, &owner);
  EXPECT_EQ(owner, setup.Id());
  // What the taskbar lists: a shown top-level window that nothing owns and that is no tool window.
  EXPECT_EQ(GetWindow(entry, GW_OWNER), nullptr);
  EXPECT_EQ(GetAncestor(entry, GA_PARENT), GetDesktopWindow());
  EXPECT_FALSE(GetWindowLongW(entry, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(TextOf(entry), L"My");
  // The setup window itself has none of its own.
  EXPECT_TRUE(GetWindowLongW(window.form, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

  ClickCentre(window.cancel);
  EXPECT_EQ(Finish(setup), 0u);
}

// Ways to leave without Unpack: nothing is started, exit code 0.

struct LeaveCase {
  const char* name;
  void (*leave)(const SetupWindow&);
};

void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

class Leave : public Installer, public testing::WithParamInterface<LeaveCase> {};

TEST_P(Leave, StartsNothingAndExitsWithZero) {
  const std::wstring kit = L"C:\\e2e\\Kit 1";
  MakeKit(kit);
  const Process setup = StartSetup(kit);
  const SetupWindow window = WaitForSetupWindow(setup);
  ReplaceText(window.edit, L"D:\\Hry");
  GetParam().leave(window);

  EXPECT_EQ(Finish(setup), 0u);
  EXPECT_EQ(setup.ProcessesStarted(), 0u);
  EXPECT_TRUE(Records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    CancelAndClose, Leave,
    testing::Values(
        LeaveCase{"CancelClicked", [](const SetupWindow& w) { ClickCentre(w.cancel); }},
        LeaveCase{"AltS", [](const SetupWindow&) { PressKeys({VK_MENU, 'S'}); }},
        LeaveCase{"CloseBox", [](const SetupWindow& w) { ClickCloseBox(w.form); }},
        // Close on the taskbar entry's menu: the system command the taskbar sends.
        LeaveCase{"CloseOnTheTaskbarEntry",
                  [](const SetupWindow& w) { PostMessageW(TaskbarEntryOf(w.form), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        LeaveCase{"AltF4FromTheField", [](const SetupWindow&) { PressKeys({VK_MENU, VK_F4}); }},
        // The drive box takes F4 as its own key, Alt held or not.
        LeaveCase{"AltF4FromTheDriveBox",
                  [](const SetupWindow& w) {
                    PressKeys({VK_SHIFT, VK_TAB});
                    if (!WaitUntil([&] { return FocusOf(w.form) == w.drives; }))
                      throw std::runtime_error("Shift+Tab from the field does not reach the drive box");
                    PressKeys({VK_MENU, VK_F4});
                  }},
        LeaveCase{"AltF4FromTheFolderList",
                  [](const SetupWindow& w) {
                    PressKeys({VK_TAB});
                    if (!WaitUntil([&] { return FocusOf(w.form) == w.list; }))
                      throw std::runtime_error("Tab from the field does not reach the folder list");
                    PressKeys({VK_MENU, VK_F4});
                  }}),
    [](const testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// The end of the logon while the window is open, before Unpack: the logon may end, the program
// tears down at once, starts nothing and exits with 0.

struct LogonEndCase {
  const char* name;
  bool (*endLogon)(const Process&);  // whether every program let the logon end
};

void PrintTo(const LogonEndCase& c, std::ostream* out) { *out << c.name; }

class EndOfLogon : public Installer, public testing::WithParamInterface<LogonEndCase> {};

TEST_P(EndOfLogon, BeforeUnpackStartsNothingAndExitsWithZero) {
  const std::wstring kit = L"C:\\e2e\\Kit";
  MakeKit(kit);
  const Process setup = StartSetup(kit);
  WaitForSetupWindow(setup);

  EXPECT_TRUE(GetParam().endLogon(setup)) << "the program must let the logon end";
  EXPECT_EQ(Finish(setup), 0u);
  EXPECT_EQ(setup.ProcessesStarted(), 0u);
  EXPECT_TRUE(Records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    LogOff, EndOfLogon,
    testing::Values(
        // Asks every program on the desktop, tells them the logon ends, and ends them after that.
        LogonEndCase{"ByWineboot",
                     [](const Process&) { return RunToEnd(L"wineboot.exe --end-session") == 0u; }},
        // The same two messages, and nothing ends the program but the program itself.
        LogonEndCase{"ByTheMessagesAlone", [](const Process& setup) { return EndSession(setup.Id()); }}),
    [](const testing::TestParamInfo<LogonEndCase>& info) { return std::string(info.param.name); });

// Clicks a button by posting the mouse's messages to it: it need not be in front, as for the user
// who clicks and turns away; and what is posted after them reaches the program before the quit
// that Unpack asks for, while the window is still there.
void PostClick(HWND button) {
  RECT r{};
  GetClientRect(button, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  if (!PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at) || !PostMessageW(button, WM_LBUTTONUP, 0, at))
    throw std::runtime_error("cannot post the click");
}

// The logon ends after Unpack, before the program has left its message loop: the command Unpack
// built is launched as the program tears down, once, and it exits with 0.
TEST_F(Installer, EndOfLogonAfterUnpackLaunchesTheCommandAndExitsWithZero) {
  const std::wstring kit = L"C:\\e2e\\Kit 1";
  MakeKit(kit);
  const Process setup = StartSetup(kit);
  const SetupWindow window = WaitForSetupWindow(setup);
  ReplaceText(window.edit, L"D:\\Hry");
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(window.form, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                  kMessageTimeoutMs, &answer));
  EXPECT_TRUE(answer) << "the program must let the logon end";
  PostClick(window.unpack);
  ASSERT_TRUE(PostMessageW(window.form, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF));

  EXPECT_EQ(Finish(setup), 0u);
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u) << "the unpacker must start exactly once";
  EXPECT_EQ(records.front().argv,
            (std::vector<std::wstring>{kit + L"\\setup.dat", L"x", L"-y", kit + L"\\data.dat", L"D:\\Hry\\"}));
  EXPECT_EQ(records.front().visibleSetupWindows, 0) << "the window leaves the screen before the launch";
}

// Unpack pressed twice before the window has gone (both clicks wait in the queue): the unpacker
// starts once, with what one press builds, though each press completes the paths again. The kit
// at a drive root loses its backslash once, as the target gains one once.
TEST_F(Installer, TwoPressesOfUnpackStartTheUnpackerOnce) {
  const std::wstring kit = L"C:\\";
  MakeKit(kit);
  const Process setup = StartSetup(kit);
  const SetupWindow window = WaitForSetupWindow(setup);
  ReplaceText(window.edit, L"D:\\Hry");
  PostClick(window.unpack);
  PostClick(window.unpack);

  EXPECT_EQ(Finish(setup), 0u);
  EXPECT_EQ(setup.ProcessesStarted(), 1u);
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u) << "the unpacker must start exactly once";
  EXPECT_EQ(records.front().commandLine, L"C:\\setup.dat x -y C:\\data.dat D:\\Hry\\");
}

// A launch that fails: the error box with the system's reason, captioned with the application
// title (the executable's name), in front of the window the user has turned to meanwhile; then exit
// code 2 and nothing started.

// A window of another program, the active one, for as long as it lives. It keeps to a corner of the
// screen: this thread does not draw it, and the boxes are read from the screen's pixels.
class OtherWindow {
 public:
  OtherWindow()
      : window_(CreateWindowExW(0, L"Static", L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                100, nullptr, nullptr, nullptr, nullptr)) {
    if (!window_) throw std::runtime_error("cannot make another window");
    Activate(window_.get());
  }
  HWND Handle() const { return window_.get(); }

 private:
  win::WindowHandle window_;
};

struct LaunchFailureCase {
  const char* name;
  std::wstring exeName;     // setup.exe copied under this name
  std::string setupDat;     // its bytes; empty: no setup.dat at all
  std::wstring title;       // the application title
  DWORD error;              // the system's reason
};

void PrintTo(const LaunchFailureCase& c, std::ostream* out) { *out << c.name; }

class LaunchFailure : public Installer, public testing::WithParamInterface<LaunchFailureCase> {};

TEST_P(LaunchFailure, ShowsTheErrorBoxAndExitsWithTwo) {
  const LaunchFailureCase& c = GetParam();
  const std::wstring kit = L"C:\\e2e\\Kit 1", exe = L"C:\\e2e\\bin\\" + c.exeName;
  MakeKit(kit, c.setupDat);
  CopyFileTo(RecorderExe(), L"C:\\e2e\\Kit.exe");  // must not run in setup.dat's place either
  MakeFolder(L"C:\\e2e\\bin");
  CopyFileTo(SetupExe(), exe);
  const Process setup = StartSetup(kit, exe);
  const SetupWindow window = WaitForSetupWindow(setup);
  const OtherWindow other;
  PostClick(window.unpack);

  std::optional<MessageBoxInfo> box = WaitForMessageBox(setup.Id());
  ASSERT_TRUE(box) << "no error box";
  // Read again once it shows its icon: it paints after it appears, and later still under load.
  WaitUntil([&] { return (box = WaitForMessageBox(setup.Id(), 0ms)) && box->errorIcon; }, 3s);
  ASSERT_TRUE(box);
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == box->window; })) << "the box comes to the front";
  // On the taskbar, so that it can be found again behind other windows: a top-level window that
  // no (hidden) window of the program owns, and no tool window.
  EXPECT_EQ(GetWindow(box->window, GW_OWNER), nullptr);
  EXPECT_FALSE(GetWindowLongW(box->window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(box->caption, c.title);
  std::wstring reason = SystemErrorText(c.error);
  if (!reason.empty() && reason.back() == L'.') reason.pop_back();
  EXPECT_NE(box->text.find(reason), std::wstring::npos) << "the box must say: " << testing::PrintToString(reason)
                                                       << "\nit says: " << testing::PrintToString(box->text);
  EXPECT_TRUE(box->errorIcon);
  EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(FindProcessWindow(setup.Id(), L"TForm1"), nullptr) << "the window has gone before the launch";
  ClickButton(box->window, L"OK");

  EXPECT_EQ(Finish(setup), 2u);
  EXPECT_EQ(setup.ProcessesStarted(), 0u);
  EXPECT_TRUE(Records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    NoProgramToStart, LaunchFailure,
    testing::Values(
        LaunchFailureCase{"NoSetupDat", L"setup.exe", "", L"setup", ERROR_FILE_NOT_FOUND},
        LaunchFailureCase{"SetupDatIsNoProgram", L"SETUP.EXE", "this is a text, not a program\r\n", L"Setup",
                          ERROR_BAD_EXE_FORMAT},
        LaunchFailureCase{"NoSetupDatDottedExeName", L"my.setup.exe", "", L"my", ERROR_FILE_NOT_FOUND},
        // MŮJ.SETUP.EXE: every letter after the first lowered, not ASCII alone.
        LaunchFailureCase{"NoSetupDatCzechExeName", L"M\u016eJ.SETUP.EXE", "", L"M\u016fj", ERROR_FILE_NOT_FOUND}),
    [](const testing::TestParamInfo<LaunchFailureCase>& info) { return std::string(info.param.name); });

}  // namespace
