#pragma once
// The window layout description: a plain text format of ours, read from the executable's resources.
//
//   # comment
//   [Form1: TForm1]           the window: its name and class, then its settings
//   Caption = Setup
//   [Image1: TImage]          each control in creation (and stacking) order
//   Picture = TBitmap {       a block value: the lines up to "}" joined, blanks removed
//     424D...
//   }
//
// Values run to the end of the line, trimmed; put them in double quotes to keep outer blanks.
// The text is UTF-8. Reading checks the shape only; the window layer checks names and values.
#include "exception.h"

#include <string>
#include <string_view>
#include <vector>

namespace core {

// "Window layout, line N: what" (or without the line when it is 0); `what` is ASCII.
struct LayoutError : Exception {
  explicit LayoutError(const std::string& what, int line = 0);
};

struct LayoutProperty {
  std::wstring name;
  std::wstring value;
  int line = 0;
};

struct LayoutObject {
  std::wstring name;
  std::wstring className;
  int line = 0;
  std::vector<LayoutProperty> properties;  // in the order written
};

struct Layout {
  LayoutObject form;
  std::vector<LayoutObject> controls;
};

// Throws LayoutError naming the line for anything it cannot read.
Layout ParseLayout(std::string_view utf8);

// Strict conversions of layout values; each throws LayoutError naming the property.
int LayoutInt(const LayoutProperty& p);
bool LayoutBool(const LayoutProperty& p);
std::vector<unsigned char> LayoutHexBytes(const LayoutProperty& p);

}  // namespace core
