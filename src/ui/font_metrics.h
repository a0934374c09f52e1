#pragma once
// What the system made of a font asked for: its face and its text height. Shared by setup's form
// and the unpacker's window, which both pick a face by them.
#include <windows.h>

#include <string>

namespace ui {

// The face the system gives for a font: empty when that font could not be made.
std::wstring FaceOf(HDC dc, HGDIOBJ font);

// The height of "0" in the font, the measure a layout is scaled by.
int TextHeightOf(HDC dc, HGDIOBJ font);

}  // namespace ui
