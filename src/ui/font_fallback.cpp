#include "font_fallback.h"

#include <algorithm>

namespace ui {

namespace {

// Which characters of the text the font lacks. A raster face draws the bytes of its character
// set's code page, so a character that does not convert shows as the face's default character;
// other faces say which glyphs they lack. Controls and surrogates are not asked about.
// (Flags in chars: std::vector<bool>'s packed bits would only add code.)
std::vector<char> Lacks(HDC dc, HFONT font, const std::wstring& text) {
  std::vector<char> lacks(text.size(), false);
  const auto asked = [](wchar_t c) { return c >= L' ' && (c < 0xD800 || c > 0xDFFF); };
  win::Selected selected(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  if (!(metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE))) {
    CHARSETINFO charset{};
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<DWORD_PTR>(GetTextCharset(dc))), &charset,
                              TCI_SRCCHARSET))
      return lacks;
    for (size_t i = 0; i < text.size(); ++i) {
      BOOL defaultUsed = FALSE;
      char converted[4];
      if (asked(text[i]))
        WideCharToMultiByte(charset.ciACP, WC_NO_BEST_FIT_CHARS, &text[i], 1, converted, sizeof converted, nullptr,
                            &defaultUsed);
      lacks[i] = defaultUsed != FALSE;
    }
    return lacks;
  }
  std::vector<WORD> glyphs(text.size());
  if (text.empty() || GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                       GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
    return lacks;
  for (size_t i = 0; i < text.size(); ++i) lacks[i] = asked(text[i]) && glyphs[i] == 0xFFFF;
  return lacks;
}

bool AnySet(const std::vector<char>& flags) {
  for (const char flag : flags)
    if (flag) return true;
  return false;
}

bool HasAll(HDC dc, HFONT font, const std::wstring& text) { return !AnySet(Lacks(dc, font, text)); }

}  // namespace

void FontFallback::AddFace(const wchar_t* name) {
  for (const Face& face : faces_)
    if (face.name == name) return;
  faces_.push_back({name, win::GdiObject()});
}

// The faces the system links to a face for the letters it lacks ("FILE.TTC,Face[,scaling]" each).
void FontFallback::AddLinkedFaces(const wchar_t* face) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink", 0,
                    KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
    return;
  const win::RegistryKey key(opened);
  DWORD type = 0, size = 0;
  std::wstring links;
  if (RegQueryValueExW(key.get(), face, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
    links.assign(size / sizeof(wchar_t) + 2, L'\0');  // room for the terminators a value may lack
    if (RegQueryValueExW(key.get(), face, nullptr, nullptr, reinterpret_cast<BYTE*>(&links[0]), &size) != ERROR_SUCCESS)
      links.clear();
  }
  for (const wchar_t* link = links.c_str(); *link; link += wcslen(link) + 1) {
    const std::wstring entry = link;
    const size_t comma = entry.find(L',');
    if (comma == std::wstring::npos) continue;  // a file alone names no face
    AddFace(entry.substr(comma + 1, entry.find(L',', comma + 1) - comma - 1).c_str());
  }
}

int CALLBACK FontFallback::AddEnumerated(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM fallback) {
  // Outline faces only, which take any height; not the vertical '@' forms, nor symbol faces.
  if (!(type & RASTER_FONTTYPE) && font->lfFaceName[0] != L'@' && font->lfCharSet != SYMBOL_CHARSET)
    reinterpret_cast<FontFallback*>(fallback)->AddFace(font->lfFaceName);
  return 1;
}

void FontFallback::FindFaces(HDC dc, const wchar_t* baseFace) {
  facesFound_ = true;
  for (const wchar_t* face : {baseFace, L"Microsoft Sans Serif", L"Tahoma"}) AddLinkedFaces(face);
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &all, AddEnumerated, reinterpret_cast<LPARAM>(this), 0);
}

HFONT FontFallback::FontOf(Face& face, const LOGFONTW& base) {
  if (!face.font) {
    LOGFONTW other = base;
    other.lfCharSet = DEFAULT_CHARSET;  // the face by its name, whatever sets it has
    lstrcpynW(other.lfFaceName, face.name.c_str(), LF_FACESIZE);
    face.font.reset(CreateFontIndirectW(&other));
  }
  return static_cast<HFONT>(face.font.get());
}

HFONT FontFallback::Covering(HDC dc, const LOGFONTW& base, const std::wstring& text) {
  if (!facesFound_) FindFaces(dc, base.lfFaceName);
  for (size_t i = 0; i < faces_.size(); ++i) {
    const HFONT font = FontOf(faces_[i], base);
    if (!font || !HasAll(dc, font, text)) continue;
    if (i >= served_) {  // joins the faces that served, behind them, the others keeping their order
      for (size_t at = i; at > served_; --at) std::swap(faces_[at], faces_[at - 1]);
      ++served_;
    }
    return font;
  }
  return nullptr;
}

HFONT FontFallback::For(HDC dc, HFONT base, const std::wstring& text) {
  LOGFONTW logFont{};
  if (HasAll(dc, base, text) || !GetObjectW(base, sizeof logFont, &logFont)) return base;
  const HFONT covering = Covering(dc, logFont, text);
  return covering ? covering : base;
}

std::vector<TextRun> FontFallback::Runs(HDC dc, HFONT base, const std::wstring& text) {
  const std::vector<char> lacks = Lacks(dc, base, text);
  LOGFONTW logFont{};
  if (!AnySet(lacks) || !GetObjectW(base, sizeof logFont, &logFont))
    return {{0, text.size(), base}};
  std::vector<TextRun> runs;
  for (size_t i = 0; i < text.size(); ++i) {
    HFONT font = base;
    if (lacks[i] && uncovered_.find(text[i]) == std::wstring::npos) {
      font = Covering(dc, logFont, text.substr(i, 1));
      if (!font) {
        uncovered_ += text[i];  // no face has it: not looked for again at each drawing
        font = base;
      }
    }
    if (!runs.empty() && runs.back().font == font) {
      ++runs.back().length;
    } else {
      runs.push_back({i, 1, font});
    }
  }
  return runs;
}

namespace {

// The widths of the run's characters from its start: extents[i] ends character i.
std::vector<int> Extents(HDC dc, const std::wstring& text, const TextRun& run) {
  std::vector<int> extents(run.length);
  SIZE size{};
  win::Selected selected(dc, run.font);
  GetTextExtentExPointW(dc, text.c_str() + run.begin, static_cast<int>(run.length), 0, nullptr, extents.data(),
                        &size);
  return extents;
}

}  // namespace

int RunsWidth(HDC dc, const std::wstring& text, const std::vector<TextRun>& runs) {
  int width = 0;
  for (const TextRun& run : runs)
    if (run.length) width += Extents(dc, text, run).back();
  return width;
}

void DrawRuns(HDC dc, HFONT base, const std::wstring& text, const std::vector<TextRun>& runs, const RECT& r) {
  if (runs.size() == 1 && runs.front().font == base) {
    win::Selected selected(dc, base);
    RECT box = r;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    return;
  }
  // One baseline for all, the fonts' tallest line centred as DrawText centres one.
  int ascent = 0, descent = 0;
  for (const TextRun& run : runs) {
    win::Selected selected(dc, run.font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    ascent = std::max(ascent, static_cast<int>(metrics.tmAscent));
    descent = std::max(descent, static_cast<int>(metrics.tmDescent));
  }
  const int baseline = r.top + (r.bottom - r.top - ascent - descent) / 2 + ascent;
  const wchar_t ellipsis[] = L"...";
  SIZE ellipsisSize{};
  {
    win::Selected selected(dc, base);
    GetTextExtentPoint32W(dc, ellipsis, 3, &ellipsisSize);
  }
  const bool cut = RunsWidth(dc, text, runs) > r.right - r.left;
  const int limit = r.right - (cut ? ellipsisSize.cx : 0);

  win::SavedDC saved(dc);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  int x = r.left;
  for (const TextRun& run : runs) {
    const std::vector<int> extents = Extents(dc, text, run);
    size_t fits = 0;
    while (fits < run.length && x + extents[fits] <= limit) ++fits;
    win::Selected selected(dc, run.font);
    TextOutW(dc, x, baseline, text.c_str() + run.begin, static_cast<int>(fits));
    x += fits ? extents[fits - 1] : 0;
    if (fits < run.length) break;
  }
  if (cut) {
    win::Selected selected(dc, base);
    TextOutW(dc, x, baseline, ellipsis, 3);
  }
}

}  // namespace ui
