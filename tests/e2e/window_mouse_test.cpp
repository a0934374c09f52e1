// The setup window's buttons under the mouse: only a left release over the button clicks it, and the
// focus stays where it was; BM_CLICK, as UI automation sends it, clicks like the mouse.
#include "window_tests.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace e2e;
using namespace e2e::window_tests;

struct MouseCase {
  const char* name;
  void (*use)(const SetupWindow& w, POINT away);  // away: a point of the window off every control
  bool unpacks;  // else nothing happens
};

void PrintTo(const MouseCase& c, std::ostream* out) { *out << c.name; }

class Mouse : public Window, public testing::WithParamInterface<MouseCase> {};

TEST_P(Mouse, ClicksOnlyOnALeftReleaseOverTheButtonAndLeavesTheFocus) {
  const MouseCase& c = GetParam();
  const SetupWindow w = StartWindow();
  FocusOn(w, Focus::Field);
  c.use(w, OnScreen(w.form, {130, 133}));
  if (c.unpacks) {
    EXPECT_EQ(Finish(), 0u);
    EXPECT_EQ(UnpackerStarts(), 1u);
    return;
  }
  // A key typed now, handled only after every mouse event before it, goes where the focus was.
  TypeText(L"x");
  EXPECT_TRUE(WaitUntil([&] { return TextOf(w.edit).find(L'x') != std::wstring::npos; }))
      << "the field lost the focus";
  ExpectStillOpenThenCancel(w);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Mouse,
    testing::Values(
        MouseCase{"PressedAndReleasedOffIt",
                  [](const SetupWindow& w, POINT away) {
                    MoveMouse(CentreOf(w.unpack));
                    MouseButton(MOUSEEVENTF_LEFTDOWN);
                    MoveMouse(away);
                    MouseButton(MOUSEEVENTF_LEFTUP);
                  },
                  false},
        MouseCase{"PressedMovedOffAndBackReleased",
                  [](const SetupWindow& w, POINT away) {
                    MoveMouse(CentreOf(w.unpack));
                    MouseButton(MOUSEEVENTF_LEFTDOWN);
                    MoveMouse(away);
                    MoveMouse(CentreOf(w.unpack));
                    MouseButton(MOUSEEVENTF_LEFTUP);
                  },
                  true},
        MouseCase{"RightClicks",
                  [](const SetupWindow& w, POINT) {
                    for (HWND button : {w.unpack, w.cancel}) {
                      MoveMouse(CentreOf(button));
                      MouseButton(MOUSEEVENTF_RIGHTDOWN);
                      MouseButton(MOUSEEVENTF_RIGHTUP);
                    }
                  },
                  false},
        MouseCase{"PressedOnCancelReleasedOverUnpack",
                  [](const SetupWindow& w, POINT) {
                    MoveMouse(CentreOf(w.cancel));
                    MouseButton(MOUSEEVENTF_LEFTDOWN);
                    MoveMouse(CentreOf(w.unpack));
                    MouseButton(MOUSEEVENTF_LEFTUP);
                  },
                  false}),
    [](const testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

// What UI automation's Invoke sends: BM_CLICK clicks the button like the mouse.
TEST_F(Window, ButtonMessageClickPressesTheButton) {
  for (const bool unpack : {true, false}) {
    SCOPED_TRACE(unpack ? "Unpack" : "Cancel");
    const SetupWindow w = StartWindow();
    DWORD_PTR result = 0;
    ASSERT_TRUE(
        SendMessageTimeoutW(unpack ? w.unpack : w.cancel, BM_CLICK, 0, 0, SMTO_NORMAL, kMessageTimeoutMs, &result));
    EXPECT_EQ(Finish(), 0u);
    EXPECT_EQ(UnpackerStarts(), unpack ? 1u : 0u);
    DeleteFileW(kRecordFile.c_str());
  }
}

}  // namespace
