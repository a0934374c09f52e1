/*
 * Supplies the wording of failure messages, as fixed texts and as functions that join in a path, a
 * reason or a number. The functions only format what they are handed; the caller looks up the
 * system's reason. A reason goes last and unpunctuated, so that WithFullStop can close the
 * finished message once.
 */
#include "texts.h"

#include "text_conversion.h"

namespace core {

// As escapes, so that the text does not hang on the encoding the source is read in.
const wchar_t kDriveErrorText[] = L"Neplatn\u00e9 jm\u00e9no disku";  // Neplatné jméno disku
// A const at namespace scope is local to its file unless declared extern first. The include of
// texts.h does that, and lets other files link to these arrays.
const wchar_t kDriveErrorCaption[] = L"Error";

// Emptiness is tested first because back() is undefined on an empty string; an empty message
// becomes ".".
std::wstring WithFullStop(const std::wstring& message) {
  if (!message.empty() && message.back() == L'.') return message;
  return message + L'.';
}

std::wstring IoErrorText(unsigned long code) {
  switch (code) {
    case 2: return L"File not found";
    case 3: return L"Invalid filename";
    case 4: return L"Too many open files";
    case 5: return L"File access denied";
    case 100: return L"Read beyond end of file";
    case 101: return L"Disk full";
    case 106: return L"Invalid numeric input";
    // Where unsigned long has 32 bits, as on Windows, widening keeps large codes positive:
    // 0x80070005 gives "I/O error 2147942405".
    default: return L"I/O error " + DecimalText(static_cast<long long>(code));
  }
}

const wchar_t kUnknownSystemError[] = L"Error ";

const wchar_t kUnknownFailure[] = L"Unknown failure";

const wchar_t kNoSourceFolder[] = L"Nelze zjistit složku, ze které byla instalace spuštěna";

std::wstring CannotStartText(const std::wstring& program, const std::wstring& reason) {
  return L"Nelze spustit " + program + L".\n" + reason;
}

std::wstring TargetNeedsFullPathText(const std::wstring& program, const std::wstring& target) {
  return L"Nelze spustit " + program + L".\nCílová složka " + target +
         L" je zadána vůči pracovní složce, jejíž cesta je pro spuštění programu příliš "
         L"dlouhá. Zadejte cílovou složku celou cestou, například D:\\Hry.";
}

std::wstring SystemDllText(const std::wstring& dll, const std::wstring& reason) {
  return L"Nelze načíst systémovou knihovnu " + dll + L": " + reason;
}

std::wstring NotThePublishersUnpackerText(const std::wstring& program) {
  return L"Program pro rozbalení " + program +
         L" na tomto médiu nepochází od vydavatele této instalace: není jím podepsán, nebo byl po "
         L"podepsání změněn. Instalace nebyla spuštěna. Toto médium nepoužívejte a obraťte se na "
         L"vydavatele.";
}

std::wstring BrokenOwnSignatureText(const std::wstring& program) {
  return L"Podpis instalačního programu " + program +
         L" nelze ověřit: program byl po podepsání změněn, nebo jeho podpis neplatí. Instalace "
         L"nebyla spuštěna. Toto médium nepoužívejte a obraťte se na vydavatele.";
}

// WithFullStop sees only the end of the reason, so the first line carries its own full stop.
std::wstring CannotCheckSignatureText(const std::wstring& program, const std::wstring& reason) {
  return L"Nelze ověřit podpis programu " + program + L".\n" + reason;
}

}  // namespace core
