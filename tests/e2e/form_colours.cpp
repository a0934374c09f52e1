// The window layer and the colour scheme, in a program of its own: a form draws its picture while
// the scheme's text stands out from it, and follows a change of scheme while it is open; an opaque
// label fills behind its text with the form's colour. The
// change is made in this process because Wine gives a running program of another process the new
// colours only at its next start; Windows gives them to all at once.
#include <ui/application.h>
#include <ui/form.h>
#include <ui/image.h>
#include <ui/label.h>
#include <ui/speed_button.h>
#include <win/handle.h>

#include <gtest/gtest.h>

#include "colour_scheme.h"

namespace {

class TFormC : public ui::TForm {
 public:
  explicit TFormC(ui::TApplication& application) : TForm(application) {
    BindField(L"Image1", Image1);
    BindField(L"Label1", Label1);
    BindField(L"SpeedButton1", SpeedButton1);
    LoadLayout(L"TFORMC");
  }
  ui::TImage* Image1 = nullptr;
  ui::TLabel* Label1 = nullptr;
  ui::TSpeedButton* SpeedButton1 = nullptr;
};

TFormC* FormC = nullptr;

class TFormL : public ui::TForm {
 public:
  explicit TFormL(ui::TApplication& application) : TForm(application) {
    BindField(L"Label1", Label1);
    LoadLayout(L"TFORML");
  }
  ui::TLabel* Label1 = nullptr;
};

TFormL* FormL = nullptr;

// A pixel of the form's client area as the screen shows it, once what is due has been drawn.
COLORREF Drawn(POINT client, HWND form = FormC->Handle()) {
  UpdateWindow(form);
  RedrawWindow(form, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  ClientToScreen(form, &client);
  return GetPixel(win::WindowDC(nullptr), client.x, client.y);
}

TEST(FormColours, PictureGoesForASchemeWhoseTextItObscuresAndComesBackAfter) {
  ui::TApplication application(GetModuleHandleW(nullptr));
  application.CreateForm(FormC);
  FormC->Show();
  const POINT background{2, 38}, buttonFrame{60, 25};
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  ASSERT_NE(GetSysColor(COLOR_WINDOWTEXT), white) << "the session's scheme is not the usual one";
  EXPECT_FALSE(FormC->Colours().SchemeColoursOnly());
  EXPECT_EQ(Drawn(background), white);
  EXPECT_EQ(Drawn(buttonFrame), white) << "a flat button at rest has no frame";
  {
    const e2e::ColourScheme scheme(e2e::HighContrastBlack());
    EXPECT_TRUE(FormC->Colours().SchemeColoursOnly());
    EXPECT_EQ(Drawn(background), black);
    EXPECT_EQ(Drawn(buttonFrame), white) << "at rest the button is framed in the text colour";
  }
  // Back to the usual scheme, whose dark text stands out from the picture.
  EXPECT_FALSE(FormC->Colours().SchemeColoursOnly());
  EXPECT_EQ(Drawn(background), white);
  EXPECT_EQ(Drawn(buttonFrame), white);
}

TEST(FormColours, AnOpaqueLabelFillsBehindItsTextWithTheFormsColour) {
  ui::TApplication application(GetModuleHandleW(nullptr));
  application.CreateForm(FormL);
  FormL->Show();
  const COLORREF formColour = RGB(0xFF, 0x80, 0x00);  // the layout's $0080FF
  ASSERT_NE(GetSysColor(COLOR_BTNFACE), formColour);
  // Above the full stop, inside the label's text cell: only its background is there.
  const core::Bounds& label = FormL->Label1->Bounds();
  ASSERT_GT(label.height, 2);
  EXPECT_EQ(Drawn({label.left + 1, label.top + 1}, FormL->Handle()), formColour);
}

}  // namespace
