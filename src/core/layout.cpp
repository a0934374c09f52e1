/*
 * Reads the window layout text into objects with their settings, and converts single values to
 * numbers, flags or bytes. ParseLayout goes line by line and carries its state in two pointers:
 * the object that receives settings and the block value still open. The conversions work on one
 * property at a time and take the line for their error message from it, so they can run long after
 * parsing.
 */
#include "layout.h"

#include "text_conversion.h"
#include "utf8.h"

namespace core {
namespace {

[[noreturn]] void Fail(int line, const std::string& what) { throw LayoutError(what, line); }

[[noreturn]] void Fail(const LayoutProperty& p, const std::string& what) {
  Fail(p.line, AsciiText(p.name) + " " + what);
}

std::wstring_view Trim(std::wstring_view s) {
  // The text is split at line feeds only, so the carriage return of a CR LF ending is trimmed
  // here.
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsName(std::wstring_view s) {
  if (s.empty()) return false;
  for (wchar_t c : s) {
    const bool ok = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
                    (c >= L'0' && c <= L'9') || c == L'_' || c == L'.';
    if (!ok) return false;
  }
  return !(s.front() >= L'0' && s.front() <= L'9');
}

}  // namespace

// Widens the message char by char, which suits ASCII only; names therefore go through AsciiText
// before they are put into it.
LayoutError::LayoutError(const std::string& what, int line)
    : Exception(line ? L"Window layout, line " + DecimalText(line) + L": " + std::wstring(what.begin(), what.end())
                     : L"Window layout: " + std::wstring(what.begin(), what.end())) {}

Layout ParseLayout(std::string_view utf8) {
  if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  bool wellFormed = false;
  const std::wstring text = WideFromUtf8(utf8, &wellFormed);
  if (!wellFormed) throw LayoutError("the text is not UTF-8");

  Layout layout;
  // Points into layout, and adding a control may move the earlier ones, so it is set anew after
  // each push_back.
  LayoutObject* current = nullptr;
  LayoutProperty* block = nullptr;  // a block value being read
  bool haveForm = false;
  int lineNo = 0;
  // The <= gives even an empty text one pass, and a final line feed one more empty line. The last
  // pass leaves start at size + 1, which ends the loop.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring_view line = Trim(std::wstring_view(text).substr(start, end - start));
    start = end + 1;
    ++lineNo;

    // Comes before the tests for comments and headers, so inside a block "#" and "[" are plain
    // content. Only a line holding nothing but "}" closes it.
    if (block) {
      if (line == L"}") {
        block = nullptr;
      } else {
        for (wchar_t c : line)
          if (c != L' ' && c != L'\t') block->value += c;
      }
      continue;
    }
    if (line.empty() || line.front() == L'#') continue;

    if (line.front() == L'[') {
      const size_t colon = line.find(L':');
      if (line.back() != L']' || colon == std::wstring_view::npos) Fail(lineNo, "expected [Name: Class]");
      const std::wstring_view name = Trim(line.substr(1, colon - 1));
      // The length leaves out the part up to the colon and the final "]": in "[Form1: TForm1]" the
      // colon is at 6 of 15 characters, so 7 are taken, the blank included.
      const std::wstring_view cls = Trim(line.substr(colon + 1, line.size() - colon - 2));
      if (!IsName(name) || !IsName(cls)) Fail(lineNo, "expected [Name: Class]");
      LayoutObject object{std::wstring(name), std::wstring(cls), lineNo, {}};
      // The first header is the window, whatever its class; the later ones are controls.
      if (!haveForm) {
        layout.form = std::move(object);
        current = &layout.form;
        haveForm = true;
      } else {
        for (const LayoutObject& c : layout.controls)
          if (c.name == name) Fail(lineNo, "a second control named " + AsciiText(c.name));
        layout.controls.push_back(std::move(object));
        current = &layout.controls.back();
      }
      continue;
    }

    // Splits at the first "=", so a value may contain more of them.
    const size_t eq = line.find(L'=');
    if (!current) Fail(lineNo, "a setting before the first [Name: Class]");
    if (eq == std::wstring_view::npos) Fail(lineNo, "expected Name = Value");
    const std::wstring_view name = Trim(line.substr(0, eq));
    std::wstring_view value = Trim(line.substr(eq + 1));
    if (!IsName(name)) Fail(lineNo, "expected Name = Value");
    for (const LayoutProperty& p : current->properties)
      if (p.name == name) Fail(lineNo, AsciiText(p.name) + " is set twice");
    // Runs after trimming, so blanks inside the quotes survive. The size test keeps a lone quote
    // from counting as both ends.
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') {
      value = value.substr(1, value.size() - 2);
    }
    current->properties.push_back({std::wstring(name), std::wstring(value), lineNo});
    if (!value.empty() && value.back() == L'{') {
      // "Kind {" opens a block; the value becomes "Kind:" followed by the block's text.
      std::wstring& v = current->properties.back().value;
      // "TBitmap {" becomes "TBitmap:", and a line "424D" then makes it "TBitmap:424D", the form
      // LayoutHexBytes splits at the colon. The view in value refers to the whole text, not to v,
      // so assigning v leaves it intact.
      v = std::wstring(Trim(value.substr(0, value.size() - 1))) + L':';
      // Stays valid because no property is added until the block closes.
      block = &current->properties.back();
    }
  }
  if (block) Fail(lineNo, "a block without its closing }");
  if (!haveForm) Fail(lineNo, "no [Name: Class] for the window");
  return layout;
}

int LayoutInt(const LayoutProperty& p) {
  const std::wstring& v = p.value;
  size_t i = (!v.empty() && v[0] == L'-') ? 1 : 0;
  // Nine digits at most, so the largest value, 999999999, fits a 32-bit int and the loop needs no
  // overflow check. An empty value and a lone "-" fail here too.
  if (i == v.size() || v.size() - i > 9) Fail(p, "needs a whole number");
  int n = 0;
  for (; i < v.size(); ++i) {
    if (v[i] < L'0' || v[i] > L'9') Fail(p, "needs a whole number");
    n = n * 10 + (v[i] - L'0');
  }
  return v[0] == L'-' ? -n : n;
}

bool LayoutBool(const LayoutProperty& p) {
  // The match is exact: "true" is refused.
  if (p.value == L"True") return true;
  if (p.value == L"False") return false;
  Fail(p, "needs True or False");
}

std::vector<unsigned char> LayoutHexBytes(const LayoutProperty& p) {
  // Without a colon the whole value is hex. "TBitmap:424D" gives the two bytes 0x42 and 0x4D, and
  // nothing after the colon gives an empty vector.
  const size_t colon = p.value.find(L':');
  const std::wstring hex = colon == std::wstring::npos ? p.value : p.value.substr(colon + 1);
  if (hex.size() % 2) Fail(p, "has an odd number of hex digits");
  const auto digit = [&](wchar_t c) -> int {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    Fail(p, "holds a character that is not a hex digit");
  };
  std::vector<unsigned char> bytes(hex.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>(digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]));
  return bytes;
}

}  // namespace core
