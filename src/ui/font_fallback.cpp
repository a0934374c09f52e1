#include "font_fallback.h"

#include <algorithm>

namespace ui {

namespace {

// Whether the font draws every character of the text that it can be asked about. A raster face
// draws the bytes of its character set's code page, so a character that does not convert shows as
// the face's default character; other faces say which glyphs they lack.
bool HasAll(HDC dc, HFONT font, const std::wstring& text) {
  std::wstring asked;
  for (const wchar_t c : text)
    if (c >= L' ' && (c < 0xD800 || c > 0xDFFF)) asked.push_back(c);
  if (asked.empty()) return true;
  Selected selected(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  if (!(metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE))) {
    CHARSETINFO charset{};
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<DWORD_PTR>(GetTextCharset(dc))), &charset,
                              TCI_SRCCHARSET))
      return true;
    BOOL defaultUsed = FALSE;
    WideCharToMultiByte(charset.ciACP, WC_NO_BEST_FIT_CHARS, asked.c_str(), static_cast<int>(asked.size()), nullptr,
                        0, nullptr, &defaultUsed);
    return !defaultUsed;
  }
  std::vector<WORD> glyphs(asked.size());
  if (GetGlyphIndicesW(dc, asked.c_str(), static_cast<int>(asked.size()), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
    return true;
  return std::none_of(glyphs.begin(), glyphs.end(), [](WORD glyph) { return glyph == 0xFFFF; });
}

// The faces the system links to a face for the letters it lacks ("FILE.TTC,Face[,scaling]" each).
std::vector<std::wstring> LinkedFaces(const std::wstring& face) {
  std::vector<std::wstring> faces;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return faces;
  DWORD type = 0, size = 0;
  std::vector<wchar_t> links;
  if (RegQueryValueExW(key, face.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
    links.resize(size / sizeof(wchar_t) + 2, L'\0');  // room for the terminators a value may lack
    if (RegQueryValueExW(key, face.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(links.data()), &size) !=
        ERROR_SUCCESS)
      links.clear();
  }
  RegCloseKey(key);
  for (const wchar_t* link = links.data(); !links.empty() && *link; link += wcslen(link) + 1) {
    const std::wstring entry = link;
    const size_t comma = entry.find(L',');
    if (comma == std::wstring::npos) continue;  // a file alone names no face
    faces.push_back(entry.substr(comma + 1, entry.find(L',', comma + 1) - comma - 1));
  }
  return faces;
}

int CALLBACK AddFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM faces) {
  auto& list = *reinterpret_cast<std::vector<std::wstring>*>(faces);
  // Outline faces only, which take any height; not the vertical '@' forms, nor symbol faces.
  if (!(type & RASTER_FONTTYPE) && font->lfFaceName[0] != L'@' && font->lfCharSet != SYMBOL_CHARSET)
    list.push_back(font->lfFaceName);
  return 1;
}

}  // namespace

void FontFallback::FindFaces(HDC dc, const std::wstring& baseFace) {
  facesFound_ = true;
  for (const std::wstring& face : {baseFace, std::wstring(L"Microsoft Sans Serif"), std::wstring(L"Tahoma")}) {
    const std::vector<std::wstring> linked = LinkedFaces(face);
    faces_.insert(faces_.end(), linked.begin(), linked.end());
  }
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &all, AddFace, reinterpret_cast<LPARAM>(&faces_), 0);
  // Each face once, in the order first met.
  std::vector<std::wstring> unique;
  for (const std::wstring& face : faces_)
    if (std::find(unique.begin(), unique.end(), face) == unique.end()) unique.push_back(face);
  faces_ = std::move(unique);
}

HFONT FontFallback::FontOf(const std::wstring& face, const LOGFONTW& base) {
  GdiObject& font = fonts_[face];
  if (!font) {
    LOGFONTW other = base;
    other.lfCharSet = DEFAULT_CHARSET;  // the face by its name, whatever sets it has
    lstrcpynW(other.lfFaceName, face.c_str(), LF_FACESIZE);
    font.reset(CreateFontIndirectW(&other));
  }
  return static_cast<HFONT>(font.get());
}

HFONT FontFallback::For(HDC dc, HFONT base, const std::wstring& text) {
  if (HasAll(dc, base, text)) return base;
  LOGFONTW logFont{};
  if (!GetObjectW(base, sizeof logFont, &logFont)) return base;
  if (!facesFound_) FindFaces(dc, logFont.lfFaceName);
  for (const std::vector<std::wstring>* faces : {&chosen_, &faces_}) {
    for (const std::wstring& face : *faces) {
      const HFONT font = FontOf(face, logFont);
      if (!font || !HasAll(dc, font, text)) continue;
      if (faces == &faces_) chosen_.push_back(face);
      return font;
    }
  }
  return base;
}

}  // namespace ui
