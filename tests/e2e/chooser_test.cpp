// The target folder chooser end to end: the drive box, the folder list and the target field of the
// real setup.exe, driven by mouse and keyboard on the session's test drives (session.d/chooser.sh):
// M: a fixed disk labelled "Chooser", N: a CD-ROM drive without a disc, R: a removable drive, W: a
// network drive labelled "Share".
#include "setup_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

using namespace e2e;

// Every test works below this folder of drive M; it is made afresh for each test and removed after.
const std::wstring kRoot = L"M:\\chooser";
const std::wstring kKit = kRoot + L"\\Kit";

// The kit folder's subfolders as the list shows them: by name ignoring case, č after c; hidden,
// system and dot-named folders left out.
const std::vector<std::wstring> kKitEntries = {L"M:\\", L"chooser", L"Kit", L"Alfa", L"beta", L"\u010dtvrt\u00fd",
                                               L"Delta", L"GAMA"};
constexpr int kKitHighlighted = 2;

const wchar_t kDriveError[] = L"Neplatn\u00e9 jm\u00e9no disku";

// Reads a list's strings across processes: LB_GETCOUNT/LB_GETTEXTLEN/LB_GETTEXT or the CB_ ones.
std::vector<std::wstring> Strings(HWND control, UINT count, UINT length, UINT text) {
  const auto send = [control](UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(control, msg, wParam, lParam, SMTO_NORMAL, kMessageTimeoutMs, &result))
      throw std::runtime_error("the list does not answer");
    return static_cast<LRESULT>(result);
  };
  // The program may fill the list again between two questions (the drive box completes itself when
  // the window is first idle): a read that meets an index gone, or a count changed, starts again.
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::vector<std::wstring> strings;
    const LRESULT n = send(count, 0, 0);
    bool whole = n >= 0;
    for (LRESULT i = 0; whole && i < n; ++i) {
      const LRESULT units = send(length, i, 0);
      std::wstring s(static_cast<size_t>(std::max<LRESULT>(units, 0)) + 1, L'\0');
      const LRESULT got = units < 0 ? -1 : send(text, i, reinterpret_cast<LPARAM>(s.data()));
      whole = got >= 0 && got <= units;
      s.resize(whole ? static_cast<size_t>(got) : 0);
      strings.push_back(s);
    }
    if (whole && send(count, 0, 0) == n) return strings;
  }
  throw std::runtime_error("the list keeps changing");
}

LRESULT Query(HWND control, UINT msg) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(control, msg, 0, 0, SMTO_NORMAL, kMessageTimeoutMs, &result))
    throw std::runtime_error("the control does not answer");
  return static_cast<LRESULT>(result);
}

// Gives the program time to take what was typed or clicked, when the test expects no change.
void Settle(HWND window) {
  Sleep(300);
  Query(window, WM_NULL);
}

// A left click at a point of the screen as real input, for what posted messages cannot click: a
// combo box and its dropped list, which take the mouse's capture. The input carries the
// point itself: under Wine a pointer moved by SetCursorPos just before may still be reported at its
// old place when the button goes down. Entries of the folder list are clicked with ClickClient.
void ClickAt(POINT point) {
  const auto normalised = [](LONG at, int size) { return static_cast<LONG>((at * 65536LL + size - 1) / size); };
  INPUT inputs[3]{};
  const DWORD flags[] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
  for (int i = 0; i < 3; ++i) {
    inputs[i].type = INPUT_MOUSE;
    inputs[i].mi.dx = normalised(point.x, GetSystemMetrics(SM_CXSCREEN));
    inputs[i].mi.dy = normalised(point.y, GetSystemMetrics(SM_CYSCREEN));
    inputs[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags[i];
  }
  if (SendInput(3, inputs, sizeof(INPUT)) != 3) throw std::runtime_error("SendInput failed");
}

void ClickMiddle(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// The middle of a list's row on the screen, scrolled into view first (as the user's scroll bar would).
POINT RowOnScreen(HWND list, int index) {
  const LRESULT top = Query(list, LB_GETTOPINDEX);
  const LRESULT height = Query(list, LB_GETITEMHEIGHT);
  RECT client{};
  GetClientRect(list, &client);
  const int rows = static_cast<int>(client.bottom / height);
  if (index < top || index >= top + rows) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(list, LB_SETTOPINDEX, index, 0, SMTO_NORMAL, kMessageTimeoutMs, &ignored);
    return RowOnScreen(list, index);
  }
  POINT point{client.right / 2, static_cast<LONG>((index - top) * height + height / 2)};
  ClientToScreen(list, &point);
  return point;
}

POINT RowInList(HWND list, int index) {
  POINT point = RowOnScreen(list, index);
  ScreenToClient(list, &point);
  return point;
}

// The setup window, its lists and its field read across processes.
struct ChooserWindow : SetupWindow {
  std::vector<std::wstring> Entries() const { return Strings(list, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT); }
  int Highlighted() const { return static_cast<int>(Query(list, LB_GETCURSEL)); }
  std::vector<std::wstring> DriveEntries() const {
    return Strings(drives, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
  }
  std::wstring Drive() const { return TextOf(drives); }  // the selected entry's text
  std::wstring Field() const { return TextOf(edit); }
};

// The ways a user opens a folder list entry.
enum class Open { DoubleClick, ClickThenEnter, ArrowsThenEnter };

// Ways to choose a drive in the drive box.
enum class Choose { TypeLetter, ClickInDropDown };

// Ways to close a message box.
enum class Close { Enter, Escape, ClickOk };

class Chooser : public testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(kRoot);
    // A kit, with the recorder as its unpacker, among folders in mixed case, Czech, hidden ones
    // and a file.
    MakeKit(kKit);
    WriteBytes(kKit + L"\\Zeta.txt", "a file, not a folder\n");
    for (const wchar_t* name : {L"GAMA", L"beta", L"Delta\\Dole", L"\u010dtvrt\u00fd", L"Alfa", L".te\u010dka",
                                L"Skryt\u00e1", L"Syst\u00e9m"})
      MakeFolder(kKit + L'\\' + name);
    SetAttributes(kKit + L"\\Skryt\u00e1", FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(kKit + L"\\Syst\u00e9m", FILE_ATTRIBUTE_SYSTEM);
  }

  void TearDown() override { RemoveTree(kRoot); }

  static void SetAttributes(const std::wstring& path, DWORD attributes) {
    if (!SetFileAttributesW(path.c_str(), attributes)) throw std::runtime_error("SetFileAttributesW failed");
  }

  Process StartSetup(const std::wstring& folder) {
    return Process::Start(SetupExe(), folder, {{L"SETUP_RECORD_FILE", recordFile_}});
  }

  static ChooserWindow WaitForChooser(const Process& setup) {
    const ChooserWindow w{WaitForSetupWindow(setup)};
    // The lists are read once they have filled.
    if (!WaitUntil([&] { return Query(w.list, LB_GETCOUNT) > 0 && Query(w.drives, CB_GETCOUNT) > 0; }))
      throw std::runtime_error("the lists stay empty");
    return w;
  }

  // Opens the list's entry that reads `text` as the user would.
  static void OpenEntry(const ChooserWindow& w, const std::wstring& text, Open how) {
    const std::vector<std::wstring> entries = w.Entries();
    const auto found = std::find(entries.begin(), entries.end(), text);
    if (found == entries.end()) throw std::runtime_error("the list has no such entry");
    const int index = static_cast<int>(found - entries.begin());
    switch (how) {
      case Open::DoubleClick:
        ClickClient(w.list, RowInList(w.list, index), 2);
        break;
      case Open::ClickThenEnter:
        ClickClient(w.list, RowInList(w.list, index));
        if (!WaitUntil([&] { return w.Highlighted() == index; })) throw std::runtime_error("the click highlights nothing");
        PressKeys({VK_RETURN});
        break;
      case Open::ArrowsThenEnter: {
        if (FocusOf(w.form) != w.list) throw std::runtime_error("the list has no focus for the arrows");
        for (int at = w.Highlighted(); at != index; at += at < index ? 1 : -1) {
          const WORD arrow = at < index ? VK_DOWN : VK_UP;
          PressKeys({arrow});
        }
        if (!WaitUntil([&] { return w.Highlighted() == index; })) throw std::runtime_error("the arrows highlight nothing");
        PressKeys({VK_RETURN});
        break;
      }
    }
  }

  // The drive box dropped down by a click.
  static HWND DropDown(const ChooserWindow& w, DWORD processId) {
    ClickMiddle(w.drives);
    HWND dropDown = nullptr;
    if (!WaitUntil([&] { return (dropDown = FindProcessWindow(processId, L"ComboLBox")) != nullptr; }))
      throw std::runtime_error("the drive box does not drop down");
    return dropDown;
  }

  static std::vector<std::wstring> DroppedEntries(HWND dropDown) {
    return Strings(dropDown, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
  }

  // The drive is looked for where the user sees it: in the box once it has the focus, or in its
  // dropped-down list.
  static void ChooseDrive(const ChooserWindow& w, wchar_t letter, Choose how, DWORD processId) {
    const auto row = [letter](const std::vector<std::wstring>& drives) -> std::optional<int> {
      for (size_t i = 0; i < drives.size(); ++i)
        if (!drives[i].empty() && drives[i][0] == letter) return static_cast<int>(i);
      return std::nullopt;
    };
    if (how == Choose::TypeLetter) {
      for (int tab = 0; tab < 3 && FocusOf(w.form) != w.drives; ++tab) {
        PressKeys({VK_TAB});
        WaitUntil([&] { return FocusOf(w.form) == w.drives; }, 1s);
      }
      if (FocusOf(w.form) != w.drives) throw std::runtime_error("Tab does not reach the drive box");
      if (!WaitUntil([&] { return row(w.DriveEntries()).has_value(); }))
        throw std::runtime_error("the drive box has no such drive");
      TypeText(std::wstring(1, letter));
      return;
    }
    const HWND dropDown = DropDown(w, processId);
    const std::optional<int> found = row(DroppedEntries(dropDown));
    if (!found) throw std::runtime_error("the drive box has no such drive");
    ClickAt(RowOnScreen(dropDown, *found));
  }

  // The message box, read once it shows its icon: it paints after it appears, and after it has
  // been moved to its place. None when no box shows.
  static std::optional<MessageBoxInfo> ShownMessageBox(DWORD processId) {
    std::optional<MessageBoxInfo> box = WaitForMessageBox(processId);
    if (box) WaitUntil([&] { return (box = WaitForMessageBox(processId, 0ms)) && box->errorIcon; }, 2s);
    return box;
  }

  static void CloseBox(const MessageBoxInfo& box, Close how) {
    switch (how) {
      case Close::Enter: PressKeys({VK_RETURN}); break;
      case Close::Escape: PressKeys({VK_ESCAPE}); break;
      case Close::ClickOk: ClickButton(box.window, L"OK"); break;
    }
    if (!WaitUntil([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); }))
      throw std::runtime_error("the box does not close");
  }

  // Unpack, then what the unpacker was started with.
  Record Unpack(const Process& setup) {
    PressKeys({VK_MENU, 'R'});
    Finish(setup);
    const std::vector<Record> records = ReadRecords(recordFile_);
    if (records.size() != 1) throw std::runtime_error("the unpacker did not start exactly once");
    return records.front();
  }

  const std::wstring recordFile_ = kRoot + L"\\record.txt";
};

// At start: the list shows the working directory and highlights it, the drive box its drive, the
// field "C:\"; dropped down at once, the drive box shows every drive's entry as its type has it,
// without touching the removable one, in a list wide enough for the widest; closed, its own again.
TEST_F(Chooser, StartShowsTheWorkingDirectoryItsDriveAndTheFieldsStartValue) {
  const Process setup = StartSetup(kKit);
  const ChooserWindow w = WaitForChooser(setup);

  EXPECT_EQ(w.Entries(), kKitEntries);
  EXPECT_EQ(w.Highlighted(), kKitHighlighted);
  EXPECT_EQ(w.Field(), L"C:\\");
  EXPECT_EQ(w.Drive(), L"m: [chooser]");

  const HWND dropDown = DropDown(w, setup.Id());
  const std::vector<std::wstring> drives = DroppedEntries(dropDown);
  EXPECT_NE(std::find(drives.begin(), drives.end(), L"m: [chooser]"), drives.end()) << "the box's own drive";
  EXPECT_NE(std::find(drives.begin(), drives.end(), L"n: []"), drives.end()) << "a CD-ROM drive without a disc";
  EXPECT_NE(std::find(drives.begin(), drives.end(), L"r:"), drives.end()) << "a removable drive: letter only";
  EXPECT_NE(std::find(drives.begin(), drives.end(), L"w: [share]"), drives.end())
      << "a network drive the network names no share for: its label";
  EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
  RECT list{}, box{};
  GetWindowRect(dropDown, &list);
  GetWindowRect(w.drives, &box);
  // "m: [chooser]" beside its picture is wider than the closed box.
  EXPECT_GT(list.right - list.left, box.right - box.left) << "as wide as the widest entry";
  PressKeys({VK_ESCAPE});
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(dropDown); }));
  EXPECT_EQ(w.Drive(), L"m: [chooser]");
  EXPECT_FALSE(WaitForMessageBox(setup.Id(), 500ms)) << "the start-up change of drive shows nothing";
}

// Left alone, the drive box has every drive's entry once the window is idle: what automation reads
// from the closed box is what it shows dropped down.
TEST_F(Chooser, DriveBoxLeftAloneListsEveryDriveOnceIdle) {
  const Process setup = StartSetup(kKit);
  const ChooserWindow w = WaitForChooser(setup);
  const std::vector<std::wstring> expected = {L"m: [chooser]", L"n: []", L"r:", L"w: [share]"};
  const auto hasAll = [&](const std::vector<std::wstring>& drives) {
    for (const std::wstring& entry : expected)
      if (std::find(drives.begin(), drives.end(), entry) == drives.end()) return false;
    return true;
  };
  EXPECT_TRUE(WaitUntil([&] { return hasAll(w.DriveEntries()); })) << testing::PrintToString(w.DriveEntries());
  EXPECT_NE(FocusOf(w.form), w.drives) << "nothing has touched the box";
  EXPECT_FALSE(FindProcessWindow(setup.Id(), L"ComboLBox"));
  EXPECT_EQ(w.Drive(), L"m: [chooser]");
}

// Opening folders: the field follows the list, whichever way the entry is opened; the unpacker
// then starts in the folder the list showed last, while the kit's files stay those of the start.
class Opening : public Chooser, public testing::WithParamInterface<Open> {};

TEST_P(Opening, FieldAndWorkingDirectoryFollowTheListDownAndUp) {
  const Process setup = StartSetup(kKit);
  const ChooserWindow w = WaitForChooser(setup);

  struct Step {
    std::wstring entry;
    std::wstring field;
    std::vector<std::wstring> entries;
    int highlighted;
  };
  const Step steps[] = {
      {L"Delta", kKit + L"\\Delta", {L"M:\\", L"chooser", L"Kit", L"Delta", L"Dole"}, 3},
      {L"Dole", kKit + L"\\Delta\\Dole", {L"M:\\", L"chooser", L"Kit", L"Delta", L"Dole"}, 4},
      {L"chooser", kRoot, {L"M:\\", L"chooser", L"Kit"}, 1},
      {L"M:\\", L"M:\\", {L"M:\\", L"chooser"}, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::PrintToString(step.entry));
    OpenEntry(w, step.entry, GetParam());
    EXPECT_TRUE(WaitUntil([&] { return w.Field() == step.field; })) << testing::PrintToString(w.Field());
    EXPECT_EQ(w.Entries(), step.entries);
    EXPECT_EQ(w.Highlighted(), step.highlighted);
    EXPECT_EQ(w.Drive(), L"m: [chooser]");
  }

  const Record r = Unpack(setup);
  EXPECT_EQ(r.workingDir, L"M:\\");
  ASSERT_EQ(r.argv.size(), 5u);
  EXPECT_EQ(r.argv[0], kKit + L"\\setup.dat");
  EXPECT_EQ(r.argv[3], kKit + L"\\data.dat");
  EXPECT_EQ(r.argv[4], L"M:\\");
}

std::string OpenName(const testing::TestParamInfo<Open>& info) {
  static const char* const names[] = {"DoubleClick", "ClickThenEnter", "ArrowsThenEnter"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(ByMouseAndKeyboard, Opening,
                         testing::Values(Open::DoubleClick, Open::ClickThenEnter, Open::ArrowsThenEnter), OpenName);

// Text typed into the field stays through requests that change nothing (the current folder, the
// list's own drive) and goes with the next change of folder.
TEST_F(Chooser, TypedTextSurvivesNoOpsAndGoesWithTheNextChange) {
  const Process setup = StartSetup(kKit);
  const ChooserWindow w = WaitForChooser(setup);
  const std::wstring typed = L"D:\\Vlastn\u00ed";
  ClickCentre(w.edit);
  PressKeys({VK_END});
  PressKeys({VK_SHIFT, VK_HOME});
  TypeText(typed);
  ASSERT_TRUE(WaitUntil([&] { return w.Field() == typed; }));

  OpenEntry(w, L"Kit", Open::ClickThenEnter);
  OpenEntry(w, L"Kit", Open::DoubleClick);
  ChooseDrive(w, L'm', Choose::ClickInDropDown, setup.Id());
  Settle(w.form);
  EXPECT_EQ(w.Field(), typed);
  EXPECT_EQ(w.Entries(), kKitEntries);
  EXPECT_FALSE(WaitForMessageBox(setup.Id(), 300ms));

  OpenEntry(w, L"Alfa", Open::DoubleClick);
  EXPECT_TRUE(WaitUntil([&] { return w.Field() == kKit + L"\\Alfa"; })) << testing::PrintToString(w.Field());
  EXPECT_EQ(Unpack(setup).workingDir, kKit + L"\\Alfa");
}

// A CD-ROM drive without a disc: the drive error box, once; afterwards the box shows that drive,
// the list, the field and the working directory are as before, and choosing the list's own drive
// again shows nothing and changes nothing.
struct NoDiscCase {
  const char* name;
  Choose choose;
  Close close;
};

void PrintTo(const NoDiscCase& c, std::ostream* out) { *out << c.name; }

class NoDisc : public Chooser, public testing::WithParamInterface<NoDiscCase> {};

TEST_P(NoDisc, ShowsTheDriveErrorBoxAndChangesNothing) {
  const NoDiscCase& c = GetParam();
  const Process setup = StartSetup(kKit);
  const ChooserWindow w = WaitForChooser(setup);
  // Away from the screen's centre, where the window starts, so that the box's place tells.
  SetWindowPos(w.form, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitUntil([&] {
    RECT r{};
    GetWindowRect(w.form, &r);
    return r.left == 0 && r.top == 0;
  }));

  ChooseDrive(w, L'n', c.choose, setup.Id());
  const std::optional<MessageBoxInfo> box = ShownMessageBox(setup.Id());
  ASSERT_TRUE(box) << "no drive error box";
  EXPECT_EQ(box->caption, L"Error");
  EXPECT_EQ(box->text, kDriveError);
  EXPECT_TRUE(box->errorIcon);
  EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_FALSE(IsWindowEnabled(w.form)) << "modal: the window takes no input";
  RECT r{};
  GetWindowRect(box->window, &r);
  EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  CloseBox(*box, c.close);
  EXPECT_FALSE(WaitForMessageBox(setup.Id(), 1s)) << "reported once per selection";

  EXPECT_EQ(w.Drive(), L"n: []");
  EXPECT_EQ(w.Entries(), kKitEntries);
  EXPECT_EQ(w.Highlighted(), kKitHighlighted);
  EXPECT_EQ(w.Field(), L"C:\\");

  ChooseDrive(w, L'm', c.choose, setup.Id());
  EXPECT_TRUE(WaitUntil([&] { return w.Drive() == L"m: [chooser]"; }));
  EXPECT_FALSE(WaitForMessageBox(setup.Id(), 1s)) << "the list's own drive opens nothing";
  EXPECT_EQ(w.Entries(), kKitEntries);
  EXPECT_EQ(w.Field(), L"C:\\");

  EXPECT_EQ(Unpack(setup).workingDir, kKit);
}

INSTANTIATE_TEST_SUITE_P(
    ChooseAndClose, NoDisc,
    testing::Values(NoDiscCase{"TypedLetterClosedByEnter", Choose::TypeLetter, Close::Enter},
                    NoDiscCase{"TypedLetterClosedByEscape", Choose::TypeLetter, Close::Escape},
                    NoDiscCase{"DropDownClickClosedByOk", Choose::ClickInDropDown, Close::ClickOk}),
    [](const testing::TestParamInfo<NoDiscCase>& info) { return std::string(info.param.name); });

// A folder removed after the list was built: opening it is the window's general failure, with the
// text for the system's code; the list, the field and the working directory stay as they were.
TEST_F(Chooser, OpeningAFolderRemovedSinceListingReportsItAndChangesNothing) {
  const Process setup = StartSetup(kKit);
  const ChooserWindow w = WaitForChooser(setup);
  ASSERT_EQ(w.Entries(), kKitEntries);
  RemoveTree(kKit + L"\\Delta");
  ASSERT_FALSE(FileExists(kKit + L"\\Delta"));

  OpenEntry(w, L"Delta", Open::DoubleClick);
  const std::optional<MessageBoxInfo> box = ShownMessageBox(setup.Id());
  ASSERT_TRUE(box) << "no error box";
  EXPECT_EQ(box->caption, L"setup") << "the application title";
  EXPECT_EQ(box->text, L"File not found.");
  EXPECT_TRUE(box->errorIcon);
  EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
  CloseBox(*box, Close::Enter);

  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(w.form, nullptr), &thread));
  EXPECT_EQ(thread.hwndCapture, nullptr) << "the list would go on following the pointer";
  EXPECT_EQ(w.Entries(), kKitEntries);
  EXPECT_EQ(w.Field(), L"C:\\");
  EXPECT_EQ(Unpack(setup).workingDir, kKit);
}

// The folder list opened down to a folder deeper than a program can be started in (the system keeps
// a working directory, with its backslash, in 259 characters; Windows itself refuses such a folder,
// Wine enters it). A full target means the same from anywhere: the unpacker starts in the kit's
// folder. A relative one means a folder below the deep one: the launch fails, and says so in front.
struct DeepCase {
  const char* name;
  size_t length;                       // of the deepest folder's path
  std::optional<std::wstring> typed;   // over what the list wrote into the field
  std::optional<std::wstring> startsIn;  // where the unpacker starts: the deepest folder when empty
  bool starts;
};

void PrintTo(const DeepCase& c, std::ostream* out) { *out << c.name; }

class DeepFolder : public Chooser, public testing::WithParamInterface<DeepCase> {};

TEST_P(DeepFolder, TheUnpackerStartsWhereItsTargetMeansWhatWasChosenOrTheFailureIsShown) {
  const DeepCase& c = GetParam();
  // Levels below the kit, at most 100 characters each, down to the length asked for.
  std::vector<std::wstring> levels;
  std::wstring deepest = kKit;
  for (wchar_t letter = L'a'; deepest.size() < c.length; ++letter) {
    levels.push_back(std::wstring(std::min<size_t>(100, c.length - deepest.size() - 1), letter));
    deepest += L'\\' + levels.back();
    if (!CreateDirectoryW(deepest.c_str(), nullptr)) throw std::runtime_error("cannot make the deep folder");
  }
  ASSERT_EQ(deepest.size(), c.length);

  const Process setup = StartSetup(kKit);
  const ChooserWindow w = WaitForChooser(setup);
  std::wstring opened = kKit;
  for (const std::wstring& level : levels) {
    OpenEntry(w, level, Open::ArrowsThenEnter);
    opened += L'\\' + level;
    ASSERT_TRUE(WaitUntil([&] { return w.Field() == opened; })) << "the list did not go down to " << opened.size();
  }
  if (c.typed) ReplaceText(w.edit, *c.typed);

  if (c.starts) {
    const Record r = Unpack(setup);
    EXPECT_EQ(r.workingDir, c.startsIn.value_or(deepest));
    ASSERT_EQ(r.argv.size(), 5u);
    EXPECT_EQ(r.argv[4], c.typed.value_or(deepest) + L'\\');
    return;
  }
  PressKeys({VK_MENU, 'R'});
  const std::optional<MessageBoxInfo> box = ShownMessageBox(setup.Id());
  ASSERT_TRUE(box) << "the failure is not shown";
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == box->window; })) << "the box comes to the front";
  EXPECT_EQ(box->caption, L"setup");
  EXPECT_EQ(box->text.rfind(L"Nelze spustit " + kKit + L"\\setup.dat.\n", 0), 0u) << Utf8(box->text);
  EXPECT_NE(box->text.find(*c.typed + L'\\'), std::wstring::npos) << "the box names the target";
  EXPECT_TRUE(box->errorIcon);
  CloseBox(*box, Close::Enter);
  EXPECT_EQ(Finish(setup), 2u);
  EXPECT_EQ(setup.ProcessesStarted(), 0u);
  EXPECT_TRUE(ReadRecords(recordFile_).empty());
}

INSTANTIATE_TEST_SUITE_P(
    BeyondTheWorkingDirectoryLimit, DeepFolder,
    testing::Values(DeepCase{"DeepestAProgramStartsIn", 258, {}, {}, true},
                    DeepCase{"TooDeepFullTarget", 259, {}, kKit, true},
                    DeepCase{"TooDeepTypedFullTarget", 300, L"M:\\Hry", kKit, true},
                    DeepCase{"TooDeepRelativeTarget", 300, L"Hry", {}, false}),
    [](const testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

}  // namespace
