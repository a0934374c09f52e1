// The window layer's teardown, in a program of its own: a form's window is destroyed while the form
// and its controls are still whole, so that what its window procedure meets at WM_DESTROY exists.
// And the application's taskbar entry, which the program shows once it is idle.
#include <ui/application.h>
#include <ui/edit.h>
#include <ui/form.h>
#include <win/handle.h>

#include <utility>

#include <gtest/gtest.h>

namespace {

class TFormT : public ui::TForm {
 public:
  explicit TFormT(ui::TApplication& application) : TForm(application) {
    BindField(L"Edit1", Edit1);
    LoadLayout(L"TFORMT");
  }
  ui::TEdit* Edit1 = nullptr;
};

TFormT* FormT = nullptr;
WNDPROC formProc = nullptr;

// What the form's window found at its WM_DESTROY.
struct {
  bool destroyed = false;
  bool controlFound = false;  // the form still knows its control
  bool controlWindow = false;  // and the control's window is still the form's child
} seen;

LRESULT CALLBACK Watch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    seen.destroyed = true;
    const ui::TControl* control = FormT->FindControl(L"Edit1");
    seen.controlFound = control != nullptr;
    seen.controlWindow = control && IsWindow(control->Handle()) && GetParent(control->Handle()) == hwnd;
  }
  return CallWindowProcW(formProc, hwnd, msg, wParam, lParam);
}

TEST(FormTeardown, TheWindowGoesWhileTheFormAndItsControlsAreWhole) {
  {
    ui::TApplication application(GetModuleHandleW(nullptr));
    application.CreateForm(FormT);
    ASSERT_TRUE(FormT->Handle());
    formProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(FormT->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Watch)));
  }  // the application object destroys its forms
  EXPECT_TRUE(seen.destroyed);
  EXPECT_TRUE(seen.controlFound);
  EXPECT_TRUE(seen.controlWindow);
}

// The taskbar entry: shown once the program is idle, and with the program's icon in both sizes.
struct {
  bool shown = false;
  HICON big = nullptr, small = nullptr;
  int ticks = 0;
} entry;

void CALLBACK LookAtTheTaskbarEntry(HWND, UINT, UINT_PTR, DWORD) {
  const HWND window = ui::Application->Handle();
  entry.shown = IsWindowVisible(window);
  if (!entry.shown && ++entry.ticks < 300) return;
  entry.big = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
  entry.small = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  ui::Application->Terminate();
}

TEST(TaskbarEntry, ShownWithTheProgramsIconInBothSizes) {
  ui::TApplication application(GetModuleHandleW(nullptr));
  application.CreateForm(FormT);
  EXPECT_FALSE(IsWindowVisible(application.Handle()));
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, LookAtTheTaskbarEntry);
  application.Run();
  KillTimer(nullptr, timer);
  ASSERT_TRUE(entry.shown);
  for (const auto& [icon, size] : {std::pair{entry.big, SM_CXICON}, std::pair{entry.small, SM_CXSMICON}}) {
    ICONINFO info{};
    ASSERT_TRUE(icon && GetIconInfo(icon, &info)) << "icon of size " << GetSystemMetrics(size);
    const win::GdiObject colourBits(info.hbmColor), maskBits(info.hbmMask);  // GetIconInfo's copies
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, GetSystemMetrics(size));
  }
}

}  // namespace
