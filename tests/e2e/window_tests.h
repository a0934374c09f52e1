#pragma once
// What the setup window's tests (window_*_test.cpp) share: the kit they start setup.exe in, whose
// unpacker is the recording stand-in; the layout's numbers; the window's controls and pixels; the
// window font's faces; and the fixture that starts the window and ends it.
#include "setup_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// Named apart from e2e's own, as the unpacker's tests share a kRoot of their own in the same program.
namespace e2e::window_tests {

// Everything a test makes lies below this folder, made afresh for each test and removed after it.
// Named as a user's kit could be, since the window shows the folder in the screenshot.
inline const std::wstring kRoot = L"C:\\Instalace";
inline const std::wstring kKit = kRoot + L"\\Melovar 1.3";
inline const std::wstring kRecordFile = kRoot + L"\\record.txt";

// build/<tree>/artifacts: files a person looks at after the run (the window's screenshot).
std::wstring ArtifactsFolder();

// ---- the layout's numbers ---------------------------------------------------------------------

struct Rect {
  int left, top, width, height;
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
};

std::ostream& operator<<(std::ostream& out, const Rect& r);

constexpr int kClientWidth = 321, kClientHeight = 153;

// The background picture's 41 rows, top to bottom: the colour of a row.
COLORREF GradientRow(int row);

std::string Hex(COLORREF c);

// ---- the process and its window --------------------------------------------------------------

// A point of the form's client area on the screen.
POINT OnScreen(HWND form, POINT client);

// A child window's rectangle in its form's client area.
Rect ClientRectOf(HWND child);

POINT CentreOf(HWND child);

// The controls that take the focus, in the tab order.
enum class Focus { List, Drives, Field };

class Window : public testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(kRoot);
    MakeKit(kKit);
  }

  void TearDown() override {
    // Whatever is still running goes before its files do.
    setup_.reset();
    RemoveTree(kRoot);
  }

  const Process& Start(const std::wstring& exe = SetupExe()) {
    setup_ = std::make_unique<Process>(Process::Start(exe, kKit, {{L"SETUP_RECORD_FILE", kRecordFile}}));
    return *setup_;
  }

  // Starts setup.exe and waits for its window in the foreground, the folder list focused.
  SetupWindow StartWindow() {
    MoveMouse({0, 0});  // away from where the window will be
    return WaitForSetupWindow(Start());
  }

  // Waits for setup.exe and all it started to end; its exit code.
  DWORD Finish() { return e2e::Finish(*setup_); }

  size_t UnpackerStarts() const { return ReadRecords(kRecordFile).size(); }

  // Moves the focus with Tab and waits until it arrives: proof that every key before it was handled.
  static void TabTo(const SetupWindow& w, HWND next, bool backwards = false) {
    if (backwards) {
      PressKeys({VK_SHIFT, VK_TAB});
    } else {
      PressKeys({VK_TAB});
    }
    if (!WaitUntil([&] { return FocusOf(w.form) == next; }))
      throw std::runtime_error("Tab took the focus to a " + testing::PrintToString(ClassOf(FocusOf(w.form))) +
                               ", not to a " + testing::PrintToString(ClassOf(next)));
  }

  // Moves the focus from the folder list, where it starts, with Tab.
  static void FocusOn(const SetupWindow& w, Focus focus) {
    const HWND order[] = {w.list, w.drives, w.edit};
    for (int i = 1; i <= static_cast<int>(focus); ++i) TabTo(w, order[i]);
  }

  // The window is open, nothing was started; then Cancel ends it with nothing started.
  void ExpectStillOpenThenCancel(const SetupWindow& w) {
    EXPECT_TRUE(setup_->Running());
    EXPECT_TRUE(IsWindowVisible(w.form));
    EXPECT_EQ(setup_->ProcessesStarted(), 0u);
    PressKeys({VK_MENU, 'S'});
    EXPECT_EQ(Finish(), 0u);
    EXPECT_EQ(UnpackerStarts(), 0u);
  }

  std::unique_ptr<Process> setup_;
};

// ---- pixels and faces -------------------------------------------------------------------------

// The form's client area as drawn on the screen.
struct ClientPixels {
  Capture capture;
  explicit ClientPixels(HWND form) : capture(CaptureClient(form)) {}
  COLORREF At(int x, int y) const { return capture.At(x, y); }
  // The picture's colour on a row, where the strip right of every control shows nothing else.
  COLORREF Background(int y) const { return capture.At(capture.width - 3, y); }
};

COLORREF TextColour();

// A face at a height in pixels (negative: of its letters), as this process sees the face.
win::GdiObject FontOfHeight(const std::wstring& face, int height, int weight = FW_NORMAL);

// A face at the window font's height at 96 pixels per inch.
win::GdiObject FontAt96Dpi(const std::wstring& face, int weight = FW_NORMAL);

// A text's width in the window font at 96 pixels per inch, as this process sees the font.
int TextWidth(const std::wstring& text, int weight);

// A ring of pixels `inset` pixels inside a rectangle, each side without its corners.
struct Ring {
  std::vector<POINT> topLeft, bottomRight;
};

Ring RingOf(const Rect& r, int inset);

// Every face of the system, once.
std::vector<std::wstring> AllFaces();

// The text as the face draws it at a height (the window font's at 96 pixels per inch unless given),
// in the window text colour on the window colour, cut to the pixels its letters touch.
Capture DrawnText(const std::wstring& face, const std::wstring& text, int fontHeight = -11, int weight = FW_NORMAL);

}  // namespace e2e::window_tests
