/*
 * Turns the kit's folder and the typed target into the unpacker's command line, and picks a folder
 * the unpacker can start in. Both texts must be normalised first: the source loses its trailing
 * backslash, since the joins here add one, and the target gains one. IsBlankTarget has to run
 * before CompleteTarget, which turns an empty target into "\", no longer blank.
 */
#include "unpack_command.h"

namespace core {

bool DropTrailingBackslash(std::wstring& path) {
  if (path.empty() || path.back() != L'\\') return false;
  path.pop_back();
  return true;
}

bool IsBlankTarget(const std::wstring& target) {
  return target.find_first_not_of(L" \t") == std::wstring::npos;
}

bool CompleteTarget(std::wstring& target) {
  if (!target.empty() && target.back() == L'\\') return false;
  target += L'\\';
  return true;
}

std::wstring QuoteWord(const std::wstring& word) {
  // A word of backslashes alone leaves here unquoted. The empty word goes on: npos + 1 wraps to 0,
  // and a bare pair of quotes results.
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;

  // Trailing backslashes stay outside the quotes, where both parsers take them literally.
  const size_t inner = word.find_last_not_of(L'\\') + 1;  // 0 when the word is all backslashes
  std::wstring quoted = L"\"";
  // Length of the backslash run just copied. At a quote, n more double the run and one escapes the
  // quote: a\"b becomes a\\\"b inside the quotes.
  size_t backslashes = 0;
  for (size_t i = 0; i < inner; ++i) {
    const wchar_t c = word[i];
    if (c == L'\\') {
      ++backslashes;
    } else if (c == L'"') {
      // The C runtime reads 2n backslashes and \" as n backslashes and a literal quote.
      quoted.append(backslashes + 1, L'\\');
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    quoted += c;
  }
  quoted += L'"';
  quoted.append(word, inner, std::wstring::npos);
  return quoted;
}

bool FitsAsWorkingDirectory(const std::wstring& folder) {
  const bool endsInSeparator = !folder.empty() && folder.back() == L'\\';
  return !folder.empty() && folder.size() + (endsInSeparator ? 0 : 1) < 260;
}

bool IsFullPath(const std::wstring& path) {
  const auto separator = [&path](size_t i) { return i < path.size() && (path[i] == L'\\' || path[i] == L'/'); };
  // "C:Games" fails for want of a separator at index 2: it depends on the current folder of drive
  // C.
  const bool drive = path.size() >= 3 && path[1] == L':' && separator(2) &&
                     ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
  return drive || (separator(0) && separator(1));
}

std::optional<std::wstring> UnpackerWorkingDirectory(const std::wstring& workingDir, const std::wstring& sourceDir,
                                                     const std::wstring& target) {
  if (FitsAsWorkingDirectory(workingDir)) return workingDir;
  // The backslash goes back on because "E:" alone means the current folder of that drive, while
  // "E:\" is its root.
  const std::wstring kit = sourceDir + L'\\';
  if (IsFullPath(target) && FitsAsWorkingDirectory(kit)) return kit;
  return std::nullopt;
}

std::wstring UnpackerPath(const std::wstring& sourceDir) {
  return sourceDir + L'\\' + kUnpackerName;
}

std::wstring BuildUnpackCommand(const std::wstring& sourceDir, const std::wstring& target) {
  return QuoteWord(UnpackerPath(sourceDir)) + L" x -y " +
         QuoteWord(sourceDir + L'\\' + kArchiveName) + L' ' + QuoteWord(target);
}

}  // namespace core
