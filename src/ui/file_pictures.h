#pragma once
// The small pictures of the folder list and the drive box: our own pixel art on a 16 x 16 grid.
// They are drawn at any size by repeating whole pixels, never blending, so they stay crisp when
// the window is scaled; the outlines keep one thickness and the fills take the pixels left over.
// Unpainted pixels leave the background as it is.
#include <windows.h>

#include <core/drive_entries.h>
#include <core/folder_entries.h>

namespace ui {

// The grid's size: the pictures' size in pixels at 96 pixels per inch.
inline constexpr int kPictureSize = 16;

// Draws the picture into the square at (left, top) of the given size.
void DrawFolderPicture(HDC dc, core::FolderEntryKind kind, int left, int top, int size);
// The drive pictures keep to the grid's rows 2 to 13, so that a picture centred on a row 13 pixels
// high, as the closed drive box's field is at 96 pixels per inch, shows whole.
void DrawDrivePicture(HDC dc, core::DrivePicture picture, int left, int top, int size);

}  // namespace ui
