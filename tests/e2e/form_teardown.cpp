// The window layer's teardown, in a program of its own: a form's window is destroyed while the form
// and its controls are still whole, so that what its window procedure meets at WM_DESTROY exists.
#include <ui/application.h>
#include <ui/controls.h>
#include <ui/form.h>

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

}  // namespace
