/*
 * Keeps a 24-bit uncompressed BMP from the layout as raw bytes, draws it from the control's top
 * left corner, and tells whether text of a given colour would be hard to read on it. SetProperty
 * checks the headers before it sets info_ and bits_, which point into bitmap_ and hold only while
 * its buffer stays as it is. Paint and Obscures rely on those checks and take a null info_ as no
 * picture.
 */
#include "image.h"

#include "form.h"

#include <core/contrast.h>

#include <cstdlib>
#include <cstring>

namespace ui {

void TImage::SetProperty(const core::LayoutProperty& p) {
  if (p.name == L"Stretch") {
    stretch_ = core::LayoutBool(p);
  } else if (p.name == L"Picture") {
    if (p.value.rfind(L"TBitmap:", 0) != 0) UnknownSetting(p);
    bitmap_ = core::LayoutHexBytes(p);
    // A BMP file: its header, the bitmap's info, then the rows; check every offset before use.
    const auto bad = [&] {
      throw core::LayoutError("the picture is not a BMP", p.line);
    };
    if (bitmap_.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) bad();
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER header;
    // Copied out, as the info header begins 14 bytes in, an offset not aligned for its 32-bit
    // fields.
    memcpy(&file, bitmap_.data(), sizeof file);
    memcpy(&header, bitmap_.data() + sizeof file, sizeof header);
    // Rows are padded to whole 4-byte units: 10 pixels of 24 bits make 240 bits, and (240 + 31) /
    // 32 * 4 gives 32 bytes for 30 of colour.
    const long long stride = ((static_cast<long long>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    // A negative height marks rows stored from the top down.
    const long long height = header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
    if (file.bfType != 0x4D42 || header.biSize < sizeof header || header.biWidth <= 0 || height == 0 ||
        header.biCompression != BI_RGB || header.biBitCount != 24 ||
        file.bfOffBits > bitmap_.size() || stride * height > static_cast<long long>(bitmap_.size() - file.bfOffBits))
      bad();
    info_ = reinterpret_cast<const BITMAPINFO*>(bitmap_.data() + sizeof file);
    bits_ = bitmap_.data() + file.bfOffBits;
  } else {
    TControl::SetProperty(p);
  }
}

void TImage::Paint(HDC dc) const {
  if (!info_ || Owner().Colours().SchemeColoursOnly()) return;
  const int width = info_->bmiHeader.biWidth;
  const int height = std::abs(static_cast<int>(info_->bmiHeader.biHeight));
  const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);  // repeat rows and columns, never blend
  StretchDIBits(dc, bounds_.left, bounds_.top, stretch_ ? bounds_.width : width, stretch_ ? bounds_.height : height,
                0, 0, width, height, bits_, info_, DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, oldMode);
}

// Tests the stored pixels unscaled: Paint's stretching repeats or drops pixels and so adds no
// colours. One pixel below the minimum contrast is enough.
bool TImage::Obscures(COLORREF text) const {
  if (!info_) return false;
  const core::Rgb ink{GetRValue(text), GetGValue(text), GetBValue(text)};
  const int width = info_->bmiHeader.biWidth;
  const int height = std::abs(static_cast<int>(info_->bmiHeader.biHeight));
  const size_t stride = ((static_cast<size_t>(width) * 24 + 31) / 32) * 4;
  const auto* rows = static_cast<const unsigned char*>(bits_);
  for (int y = 0; y < height; ++y) {
    // Stops at width * 3, so the row's padding is not read as colour.
    for (const unsigned char* bgr = rows + y * stride; bgr < rows + y * stride + width * 3; bgr += 3) {
      if (core::ContrastRatio(ink, {bgr[2], bgr[1], bgr[0]}) < core::kMinTextContrast) return true;
    }
  }
  return false;
}

}  // namespace ui
