// The setup window answering the keyboard: the tab order, the target field entered by Tab or a
// click, the accelerators Alt+R and Alt+S, plain letters, Enter and Esc that click nothing, and
// Alt+Space's system menu.
#include "window_tests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace e2e;
using namespace e2e::window_tests;

// The first activation focuses the folder list (StartWindow waits for it); Tab goes round the list,
// the drive box and the target field, Shift+Tab the other way.
TEST_F(Window, TabGoesRoundListDrivesAndFieldBothWays) {
  const SetupWindow w = StartWindow();
  TabTo(w, w.drives);
  TabTo(w, w.edit);
  TabTo(w, w.list);
  TabTo(w, w.edit, true);
  TabTo(w, w.drives, true);
  TabTo(w, w.list, true);
  ExpectStillOpenThenCancel(w);
}

// How the focus comes into the target field from the folder list.
enum class Entry { Tab, ShiftTab, ClickRightOfTheText };

struct FieldEntryCase {
  const char* name;
  Entry entry;
  const wchar_t* reads;  // after "T:\Hry" is typed
};

void PrintTo(const FieldEntryCase& c, std::ostream* out) { *out << c.name; }

class FieldEntry : public Window, public testing::WithParamInterface<FieldEntryCase> {};

// Tab or Shift+Tab into the target field selects its text, so a path typed replaces it, as in any
// dialog; a click places the caret where it lands, here after the text, and the typing goes there.
// Unpack then passes what the field reads.
TEST_P(FieldEntry, TypingReplacesTheTextAfterTabAndGoesToTheCaretAfterAClick) {
  const FieldEntryCase& c = GetParam();
  const SetupWindow w = StartWindow();
  switch (c.entry) {
    case Entry::Tab:
      FocusOn(w, Focus::Field);
      break;
    case Entry::ShiftTab:
      TabTo(w, w.edit, true);
      break;
    case Entry::ClickRightOfTheText: {
      RECT client{};
      GetClientRect(w.edit, &client);
      ClickClient(w.edit, {client.right - 4, client.bottom / 2});
      ASSERT_TRUE(WaitUntil([&] { return FocusOf(w.form) == w.edit; })) << "the click did not focus the field";
      break;
    }
  }
  TypeText(L"T:\\Hry");
  EXPECT_TRUE(WaitUntil([&] { return TextOf(w.edit) == c.reads; })) << testing::PrintToString(TextOf(w.edit));
  PressKeys({VK_MENU, 'R'});
  EXPECT_EQ(Finish(), 0u);
  const std::vector<Record> records = ReadRecords(kRecordFile);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records.front().argv.size(), 5u);
  EXPECT_EQ(records.front().argv[4], std::wstring(c.reads) + L'\\');
}

INSTANTIATE_TEST_SUITE_P(
    TabAndClick, FieldEntry,
    testing::Values(FieldEntryCase{"Tab", Entry::Tab, L"T:\\Hry"},
                    FieldEntryCase{"ShiftTab", Entry::ShiftTab, L"T:\\Hry"},
                    FieldEntryCase{"ClickRightOfTheText", Entry::ClickRightOfTheText, L"C:\\T:\\Hry"}),
    [](const testing::TestParamInfo<FieldEntryCase>& info) { return std::string(info.param.name); });

struct AcceleratorCase {
  const char* name;
  Focus focus;
  bool shift;  // the letter typed in upper case
  WORD letter;
  bool unpacks;  // else it cancels
};

void PrintTo(const AcceleratorCase& c, std::ostream* out) { *out << c.name; }

class Accelerator : public Window, public testing::WithParamInterface<AcceleratorCase> {};

TEST_P(Accelerator, ClicksItsButtonFromAnyControlInEitherCase) {
  const AcceleratorCase& c = GetParam();
  const SetupWindow w = StartWindow();
  FocusOn(w, c.focus);
  if (c.shift) {
    PressKeys({VK_MENU, VK_SHIFT, c.letter});
  } else {
    PressKeys({VK_MENU, c.letter});
  }
  EXPECT_EQ(Finish(), 0u);
  EXPECT_EQ(UnpackerStarts(), c.unpacks ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    AltRAndAltS, Accelerator,
    testing::Values(AcceleratorCase{"AltShiftRInField", Focus::Field, true, 'R', true},
                    AcceleratorCase{"AltRInField", Focus::Field, false, 'R', true},
                    AcceleratorCase{"AltRInList", Focus::List, false, 'R', true},
                    AcceleratorCase{"AltRInDrives", Focus::Drives, false, 'R', true},
                    AcceleratorCase{"AltSInList", Focus::List, false, 'S', false},
                    AcceleratorCase{"AltSInDrives", Focus::Drives, false, 'S', false},
                    AcceleratorCase{"AltSInField", Focus::Field, false, 'S', false},
                    AcceleratorCase{"AltShiftSInField", Focus::Field, true, 'S', false}),
    [](const testing::TestParamInfo<AcceleratorCase>& info) { return std::string(info.param.name); });

// Without Alt the letters of the accelerators are only letters: they go into the field.
TEST_F(Window, PlainLettersGoIntoTheFieldAndClickNothing) {
  const SetupWindow w = StartWindow();
  FocusOn(w, Focus::Field);
  PressKeys({VK_END});
  PressKeys({VK_SHIFT, 'R'});
  PressKeys({'R'});
  PressKeys({VK_SHIFT, 'S'});
  PressKeys({'S'});
  EXPECT_TRUE(WaitUntil([&] { return TextOf(w.edit) == L"C:\\RrSs"; })) << testing::PrintToString(TextOf(w.edit));
  ExpectStillOpenThenCancel(w);
}

struct NoButtonKeyCase {
  const char* name;
  Focus focus;
  WORD key;
};

void PrintTo(const NoButtonKeyCase& c, std::ostream* out) { *out << c.name; }

class NoButtonKey : public Window, public testing::WithParamInterface<NoButtonKeyCase> {};

// The window has neither a default nor a cancel button.
TEST_P(NoButtonKey, ClicksNothingAndKeepsTheWindowOpen) {
  const NoButtonKeyCase& c = GetParam();
  const SetupWindow w = StartWindow();
  FocusOn(w, c.focus);
  PressKeys({c.key});
  // The next control takes the focus only once the key before has been handled.
  TabTo(w, c.focus == Focus::Field ? w.list : w.edit);
  EXPECT_EQ(TextOf(w.edit), L"C:\\");
  ExpectStillOpenThenCancel(w);
}

INSTANTIATE_TEST_SUITE_P(
    EnterAndEsc, NoButtonKey,
    testing::Values(NoButtonKeyCase{"EnterInField", Focus::Field, VK_RETURN},
                    NoButtonKeyCase{"EscInField", Focus::Field, VK_ESCAPE},
                    NoButtonKeyCase{"EnterInDrives", Focus::Drives, VK_RETURN},
                    NoButtonKeyCase{"EscInDrives", Focus::Drives, VK_ESCAPE}),
    [](const testing::TestParamInfo<NoButtonKeyCase>& info) { return std::string(info.param.name); });

// Alt+Space opens the window's system menu from whichever control has the focus, and Esc closes
// it again: the Space is neither typed nor taken as a button's key.
class SystemMenuKey : public Window, public testing::WithParamInterface<Focus> {};

TEST_P(SystemMenuKey, AltSpaceOpensTheSystemMenuAndClicksNothing) {
  const SetupWindow w = StartWindow();
  FocusOn(w, GetParam());
  const HWND focused = FocusOf(w.form);
  PressKeys({VK_MENU, VK_SPACE});
  EXPECT_TRUE(WaitUntil([&] { return FindProcessWindow(setup_->Id(), L"#32768") != nullptr; })) << "no system menu";
  PressKeys({VK_ESCAPE});
  EXPECT_TRUE(WaitUntil([&] { return FindProcessWindow(setup_->Id(), L"#32768") == nullptr; })) << "the menu stays";
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(w.form) == focused; })) << "the focus comes back";
  EXPECT_EQ(TextOf(w.edit), L"C:\\");
  ExpectStillOpenThenCancel(w);
}

std::string FocusName(const testing::TestParamInfo<Focus>& info) {
  static const char* const names[] = {"List", "Drives", "Field"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(FromEachControl, SystemMenuKey, testing::Values(Focus::List, Focus::Drives, Focus::Field),
                         FocusName);

}  // namespace
