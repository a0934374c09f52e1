#include "file_pictures.h"

#include <core/scaling.h>

#include <vector>

namespace ui {

namespace {

// One character per pixel, rows from the top. "." leaves the background.
using Art = const char* const[kPictureSize];

COLORREF ColourOf(char c) {
  switch (c) {
    case 'k': return RGB(0, 0, 0);        // outline
    case 'w': return RGB(255, 255, 255);  // highlight, paper, label
    case 'g': return RGB(192, 192, 192);  // metal, disc
    case 'G': return RGB(128, 128, 128);  // shadow, slot, lines
    case 'y': return RGB(255, 224, 128);  // folder
    case 'Y': return RGB(208, 160, 48);   // folder's inside
    case 'b': return RGB(48, 96, 192);    // diskette
    case 'c': return RGB(160, 208, 240);  // disc's shine
    case 'n': return RGB(32, 144, 64);    // lamp, circuit board
    case 'o': return RGB(224, 176, 48);   // contacts
    default: return CLR_INVALID;
  }
}

Art kClosedFolder = {
    "................",
    "................",
    "................",
    "..kkkk..........",
    ".kyyyyk.........",
    ".kyyyyykkkkkkkk.",
    ".kywwwwwwwwwwwk.",
    ".kyyyyyyyyyyyyk.",
    ".kyyyyyyyyyyyYk.",
    ".kyyyyyyyyyyyYk.",
    ".kyyyyyyyyyyyYk.",
    ".kyyyyyyyyyyyYk.",
    ".kyyyyyyyyyyyYk.",
    ".kYYYYYYYYYYYYk.",
    ".kkkkkkkkkkkkkk.",
    "................",
};

Art kOpenFolder = {
    "................",
    "................",
    "................",
    "..kkkk..........",
    ".kYYYYk.........",
    ".kYYYYYkkkkkkk..",
    ".kYYYYYYYYYYYk..",
    ".kYYYkkkkkkkkkkk",
    ".kYYkyyyyyyyyyk.",
    ".kYYkyyyyyyyyyk.",
    ".kYkyyyyyyyyyk..",
    ".kYkyyyyyyyyyk..",
    ".kkyyyyyyyyyk...",
    ".kkkkkkkkkkkk...",
    "................",
    "................",
};

// The open folder with a written sheet in it: the folder the list is in.
Art kCurrentFolder = {
    "................",
    "................",
    "......kkkkkk....",
    "..kkk.kwwwwk....",
    ".kYYYkkwGGwk....",
    ".kYYYYkwwwwkkk..",
    ".kYYYYkwGGwkYk..",
    ".kYYYkkkkkkkkkkk",
    ".kYYkyyyyyyyyyk.",
    ".kYYkyyyyyyyyyk.",
    ".kYkyyyyyyyyyk..",
    ".kYkyyyyyyyyyk..",
    ".kkyyyyyyyyyk...",
    ".kkkkkkkkkkkk...",
    "................",
    "................",
};

Art kDiskette = {
    "................",
    "................",
    "..kkkkkkkkkkkk..",
    "..kbkggggkbbbk..",
    "..kbkgGggkbbbk..",
    "..kbkgGggkbbbk..",
    "..kbbkkkkbbbbk..",
    "..kbbbbbbbbbbk..",
    "..kbwwwwwwwwbk..",
    "..kbwGGGGGGwbk..",
    "..kbwwwwwwwwbk..",
    "..kbwGGGGGGwbk..",
    "..kbwwwwwwwwbk..",
    "..kkkkkkkkkkkk..",
    "................",
    "................",
};

Art kHardDisk = {
    "................",
    "................",
    "................",
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kwwwwwwwwwwwwk.",
    ".kggggggggggggk.",
    ".kggggggggggggk.",
    ".kgggggggggnngk.",
    ".kggggggggggggk.",
    ".kGGGGGGGGGGGGk.",
    ".kkkkkkkkkkkkkk.",
    "................",
    "................",
    "................",
    "................",
};

// A disk on a cable to the network's line.
Art kNetworkDrive = {
    "................",
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kwwwwwwwwwwwwk.",
    ".kggggggggggggk.",
    ".kgggggggggnngk.",
    ".kGGGGGGGGGGGGk.",
    ".kkkkkkkkkkkkkk.",
    ".......kk.......",
    ".......kk.......",
    ".......kk.......",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................",
    "................",
    "................",
};

Art kDisc = {
    "................",
    "................",
    ".....kkkkkk.....",
    "....kggggcck....",
    "...kgggggccck...",
    "..kgggwwwcccgk..",
    "..kggwkkkkcggk..",
    "..kggwk..kwggk..",
    "..kggwk..kwggk..",
    "..kggckkkkwggk..",
    "..kgcccwwwgggk..",
    "...kcccgggggk...",
    "....kccggggk....",
    ".....kkkkkk.....",
    "................",
    "................",
};

// A memory module: chips on a board with its contacts.
Art kMemory = {
    "................",
    "................",
    "................",
    "................",
    ".kkkkkkkkkkkkkk.",
    ".knnnnnnnnnnnnk.",
    ".knkknnkknnkknk.",
    ".knkknnkknnkknk.",
    ".knkknnkknnkknk.",
    ".knnnnnnnnnnnnk.",
    ".knonononononnk.",
    ".kkkkkkkkkkkkkk.",
    "................",
    "................",
    "................",
    "................",
};

// Where the art's columns (or rows) fall in a picture of the given size. Outline pixels weigh, so
// the columns and rows that carry outlines keep one thickness and the fills grow; empty ones (the
// margins) grow last, so the picture itself grows with the size.
std::vector<int> ArtEdges(Art& art, bool columns, int size) {
  std::vector<int> weights(kPictureSize, 0);
  for (int i = 0; i < kPictureSize; ++i) {
    bool painted = false;
    for (int j = 0; j < kPictureSize; ++j) {
      const char c = columns ? art[j][i] : art[i][j];
      painted = painted || c != '.';
      weights[i] += c == 'k';
    }
    if (!painted) weights[i] = kPictureSize + 1;
  }
  return core::GridEdges(weights, size);
}

// Each grid pixel becomes the block between its edges, so neighbours meet exactly and nothing is
// blended.
void Draw(HDC dc, Art& art, int left, int top, int size) {
  const std::vector<int> xEdges = ArtEdges(art, true, size), yEdges = ArtEdges(art, false, size);
  const COLORREF oldColour = GetDCBrushColor(dc);
  for (int y = 0; y < kPictureSize; ++y) {
    const char* row = art[y];
    for (int x = 0; x < kPictureSize;) {
      int end = x + 1;  // a run of one colour is one rectangle
      while (end < kPictureSize && row[end] == row[x]) ++end;
      const COLORREF colour = ColourOf(row[x]);
      if (colour != CLR_INVALID) {
        SetDCBrushColor(dc, colour);
        const RECT block{left + xEdges[x], top + yEdges[y], left + xEdges[end], top + yEdges[y + 1]};
        FillRect(dc, &block, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
      }
      x = end;
    }
  }
  SetDCBrushColor(dc, oldColour);
}

}  // namespace

void DrawFolderPicture(HDC dc, core::FolderEntryKind kind, int left, int top, int size) {
  switch (kind) {
    case core::FolderEntryKind::path: return Draw(dc, kOpenFolder, left, top, size);
    case core::FolderEntryKind::current: return Draw(dc, kCurrentFolder, left, top, size);
    case core::FolderEntryKind::subfolder: return Draw(dc, kClosedFolder, left, top, size);
  }
}

void DrawDrivePicture(HDC dc, core::DrivePicture picture, int left, int top, int size) {
  switch (picture) {
    case core::DrivePicture::removable: return Draw(dc, kDiskette, left, top, size);
    case core::DrivePicture::fixed: return Draw(dc, kHardDisk, left, top, size);
    case core::DrivePicture::network: return Draw(dc, kNetworkDrive, left, top, size);
    case core::DrivePicture::cdrom: return Draw(dc, kDisc, left, top, size);
    case core::DrivePicture::ramdisk: return Draw(dc, kMemory, left, top, size);
  }
}

}  // namespace ui
