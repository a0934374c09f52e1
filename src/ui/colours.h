#pragma once
// The form's colours, in one place that every control asks: the background, the text colour, and
// whether the window keeps to the colour scheme's colours alone (high contrast, or a scheme whose
// text would not stand out from a picture). Colours of the layout are read from the scheme where
// they are used, so that a change of scheme is followed.
#include <windows.h>

#include <core/layout.h>

#include <memory>
#include <vector>

namespace ui {

class TControl;

// A colour of the layout: one of the colour scheme's, read where it is used so that a change of
// scheme is followed, or a fixed one.
struct TColor {
  int systemIndex = -1;  // COLOR_BTNFACE, ...; -1 for a fixed colour
  COLORREF fixed = 0;
  COLORREF Get() const { return systemIndex >= 0 ? GetSysColor(systemIndex) : fixed; }
};

// A colour setting: a system colour's name (clBtnFace, ...) or $BBGGRR.
TColor LayoutColor(const core::LayoutProperty& p);

class FormColours {
 public:
  // The layout's Color and Font.Color.
  void SetBackground(TColor color) { background_ = color; }
  void SetText(TColor color) { text_ = color; }

  COLORREF Background() const { return background_.Get(); }
  COLORREF Text() const { return text_.Get(); }
  // The window drawn in its colour scheme's colours alone, without pictures: high contrast is on,
  // or the scheme's text colour does not stand out from a picture. Followed as the scheme changes.
  bool SchemeColoursOnly() const { return schemeColoursOnly_; }
  // Decides it again for the scheme now in force and the controls' pictures.
  void FollowColourScheme(const std::vector<std::unique_ptr<TControl>>& controls);

 private:
  TColor background_;
  TColor text_;
  bool schemeColoursOnly_ = false;
};

}  // namespace ui
