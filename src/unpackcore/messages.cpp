/*
 * Builds the Czech UTF-8 texts the unpacker shows and hands them back as strings, printing nothing
 * and keeping no state between calls. Causes are short phrases without a capital or a full stop; a
 * framing function such as ArchiveCorrupt, RefusedLine or NotWrittenMessage sets them into a full
 * line. Names as stored in the archive pass through Escaped on the way in, while paths are
 * inserted as given. Amounts go through SizeText or SecondsText and end in Decimal. A Failure made
 * here or elsewhere can later be given to Advice, which picks the user's next step from its kind
 * and, for write failures, its system code.
 */
#include "messages.h"

#include <algorithm>
#include <cstdio>

#include "entry_name.h"

namespace unpacker {

namespace {

// Windows' error codes the advice depends on.
constexpr uint32_t kAccessDenied = 5, kWriteProtect = 19, kSharingViolation = 32, kLockViolation = 33,
                   kHandleDiskFull = 39, kDiskFull = 112, kBusy = 170;

// Counts the bytes in [from, to) that do not have the form 10xxxxxx, which in UTF-8 is one per
// code point: "č" is two bytes and counts as 1. Widths are measured this way because a count of
// bytes would make Czech text look longer than it is. `to` must not exceed the text's size.
size_t CodePoints(const std::string& utf8, size_t from, size_t to) {
  size_t count = 0;
  for (size_t i = from; i < to; ++i) count += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  return count;
}

size_t CodePoints(const std::string& utf8) { return CodePoints(utf8, 0, utf8.size()); }

// The last `count` code points of the text.
std::string LastCodePoints(const std::string& utf8, size_t count) {
  size_t start = utf8.size();
  // The count drops only at a byte that begins a code point, so the cut never falls inside one. A
  // count of 0 gives an empty string, and a count beyond the text's length gives the whole text.
  while (start > 0 && count > 0) {
    --start;
    if ((static_cast<unsigned char>(utf8[start]) & 0xC0) != 0x80) --count;
  }
  return utf8.substr(start);
}

// One decimal with a decimal comma, as Czech writes it.
std::string Decimal(uint64_t tenths) {
  // 15 gives "1,5" and 4 gives "0,4". Rounding is the caller's work; nothing is lost here.
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

}  // namespace

// A const array at namespace scope is private to its source file unless declared extern first, so
// each text used elsewhere needs its declaration in messages.h, included above. The letters beyond
// ASCII are UTF-8 only when the compiler encodes narrow literals so.
const char kUsageText[] =
    "Použití: setup.dat x -y <archiv> <cílová složka>\n"
    "\n"
    "Rozbalí archiv tar komprimovaný programem zstd nebo gzip do cílové složky\n"
    "i s podsložkami. Chybějící složky založí, soubory, které v cíli už jsou,\n"
    "přepíše bez dotazu (-y). Položky, které by se zapsaly mimo cílovou složku,\n"
    "a odkazy odmítne.\n"
    "\n"
    "Návratový kód:\n"
    "0 hotovo,\n"
    "1 některé položky byly odmítnuty,\n"
    "2 chybné použití,\n"
    "3 archiv nelze přečíst nebo je poškozený, na disku není dost místa, cílovou\n"
    "  složku nelze použít, některý soubor nelze zapsat nebo bylo rozbalování\n"
    "  přerušeno.\n";

// ---- A damaged archive.

const char kArchiveTruncated[] = "Archiv je neúplný: končí dřív, než by měl.";

// Adds the full stop itself, so `what` comes without one. Whole messages such as kArchiveTruncated
// and kZstdNoChecksum must not go through here.
std::string ArchiveCorrupt(const std::string& what) { return "Archiv je poškozený: " + what + "."; }

// The message stands as it is, without ArchiveCorrupt's frame. The separate kind leads to the same
// advice as Corrupt does.
Failure TruncatedArchive() { return Failure(Failure::Kind::Truncated, kArchiveTruncated); }

Failure CorruptArchive(const std::string& what) { return Failure(Failure::Kind::Corrupt, ArchiveCorrupt(what)); }

const char kHeaderNumberOutOfRange[] = "číslo v záhlaví položky je mimo rozsah";
const char kHeaderNumberInvalid[] = "záhlaví položky obsahuje neplatné číslo";
const char kHeaderChecksumMismatch[] = "záhlaví položky nesouhlasí se svým kontrolním součtem";
const char kHeaderTooLong[] = "záhlaví položky je příliš dlouhé";
const char kPaxHeaderInvalid[] = "rozšířené záhlaví je neplatné";

// The key is text out of the archive, so it is escaped before it is shown.
std::string PaxRecordInvalid(const std::string& key) { return "rozšířené záhlaví má neplatný záznam " + Escaped(key); }

const char kDataAfterArchive[] = "za koncem archivu následují další data";

std::string InflateFailed(const char* zlibMessage) {
  // zlib leaves its message null when it has no text for an error, and adding a null pointer to a
  // string is undefined, hence the substitute word.
  return std::string("data nelze rozbalit (") + (zlibMessage ? zlibMessage : "zlib") + ")";
}

const char kZstdChecksumMismatch[] = "kontrolní součet rozbalených dat nesouhlasí";

const char kZstdNoChecksum[] =
    "Archiv nelze rozbalit: jeho data nemají kontrolní součet, takže by nebylo poznat, zda nejsou poškozená.";

std::string ZstdWindowTooLarge(uint64_t window, uint64_t limit) {
  // The window is rounded up and the limit to the nearest tenth, so a window just over the limit
  // still reads as larger: against a limit of 134217728 bytes, one byte more shows as "128,1 MB"
  // and "128,0 MB".
  return "Archiv nelze rozbalit: k rozbalení by potřeboval " + SizeText(window, true) + " paměti najednou, víc než " +
         SizeText(limit) + ", které tento program dovoluje.";
}

// A phrase in two layers: kSparseTooManyRegions goes into the brackets here, and the result goes
// into ArchiveCorrupt, giving "Archiv je poškozený: soubor s dírami „x“ má neplatnou mapu (příliš
// mnoho úseků)."
std::string SparseMapInvalid(const std::string& name, const std::string& what) {
  return "soubor s dírami „" + Escaped(name) + "“ má neplatnou mapu (" + what + ")";
}

std::string SparseFormatUnknown(const std::string& name, const std::string& major, const std::string& minor) {
  return "soubor s dírami „" + Escaped(name) + "“ je uložen v neznámé podobě " + Escaped(major) + "." +
         Escaped(minor);
}

const char kSparseMapTooLong[] = "mapa souboru s dírami je příliš dlouhá";
const char kSparseTooManyRegions[] = "příliš mnoho úseků";
const char kSparseMapLongerThanData[] = "mapa je delší než uložená data";
const char kSparseNumberInvalid[] = "neplatné číslo";
const char kSparseRegionsOutOfOrder[] = "úseky se překrývají nebo nejdou po sobě";
const char kSparseRegionPastEnd[] = "úsek sahá za konec souboru";
const char kSparseDataMismatch[] = "uložená data nesouhlasí s mapou";
const char kSparseNoRealSize[] = "chybí skutečná velikost";
const char kSparseRegionCountMismatch[] = "počet úseků nesouhlasí";

std::string SizeBeyondAnyVolume(const std::string& name) {
  return "s položkou „" + Escaped(name) + "“ by soubory zabraly víc místa, než pojme jakýkoli disk";
}

// ---- Refused entries.

const char kRefusedLink[] = "odkazy se nerozbalují";

// The first operand must be a std::string: a char added to a bare literal would move the pointer
// instead of appending the letter.
std::string UnsupportedKindRefusal(char type) { return std::string("nepodporovaný druh položky (typ ") + type + ")"; }

// These reasons end up inside RefusedLine's brackets, so they carry neither a capital nor a full
// stop.
const char kRefusedNoName[] = "položka nemá jméno";
const char kRefusedNotUtf8[] = "jméno není v kódování UTF-8";
const char kRefusedAbsolute[] = "absolutní cesta vede mimo cílovou složku";
const char kRefusedColon[] = "jméno obsahuje dvojtečku, kterou Windows ve jménech nepřipouští";
const char kRefusedDotDot[] = "část „..“ vede mimo cílovou složku";
const char kRefusedPathTooLong[] = "cesta je delší, než Windows připouští";
const char kRefusedCharacter[] = "jméno obsahuje znak, který Windows nepřipouští";
const char kRefusedTrailingDotOrBlank[] = "jméno končí tečkou nebo mezerou";
const char kRefusedDeviceName[] = "jméno patří zařízení Windows";
const char kRefusedPartTooLong[] = "část jména je delší, než Windows připouští";

std::string WorkingFolderRefusal() {
  // The name comes from the shared constant, so this text follows when the folder is renamed.
  return std::string("jméno patří pracovní složce rozbalování „") + kWorkingFolderName + "“";
}

const char kProductUnreadable[] = "nelze přečíst";
const char kProductSymbolicLink[] = "symbolický odkaz se nerozbalí";
const char kProductHardLink[] = "pevný odkaz se nerozbalí (soubor má více jmen)";
const char kProductNotFileOrFolder[] = "není soubor ani složka";
const char kProductCaseTwin[] = "jiná položka se liší jen velikostí písmen a jedna by přepsala druhou";

std::string OtherNameRefusal(const std::string& found) {
  return "Windows ji drží jako jednu položku s dřívější „" + Escaped(found) + "“";
}

// ---- Failures of the Windows side.

std::string FileFailure(const std::string& what, const std::string& path, const std::string& reason) {
  // The kCannot… texts below end in their own colon, so only a blank follows `what`. The closing
  // full stop is added here, and `reason` must come without one.
  return what + " " + path + ": " + reason + ".";
}

const char kCannotOpenArchive[] = "Archiv nelze otevřít:";
const char kCannotReadArchive[] = "Archiv nelze číst:";
const char kCannotUseTarget[] = "Cílovou složku nelze použít:";
const char kCannotMakeFolder[] = "Složku nelze založit:";
const char kCannotMakeFile[] = "Soubor nelze založit:";
const char kCannotWriteFile[] = "Soubor nelze zapsat:";
const char kCannotReadFolder[] = "Složku nelze přečíst:";
const char kCannotSetPermissions[] = "Nelze nastavit oprávnění:";
const char kCannotMeasureRoom[] = "Volné místo na disku nelze zjistit:";
const char kUnknownSystemError[] = "chyba ";

std::string DeviceTargetRefusal(const std::string& target) {
  return "Cílovou složku nelze použít: " + target + ": obsahuje jméno zařízení Windows.";
}

std::string StaleWorkingFolderRefusal(const std::string& folder) {
  return "Cílovou složku nelze použít: " + folder +
         " z přerušeného rozbalování obsahuje odkazy nebo soubory, které nelze bezpečně odstranit; odstraňte ji.";
}

std::string WorkingFolderTampered(const std::string& item) {
  return "Pracovní složku rozbalování změnil jiný program: " + item +
         " není tím, co do ní rozbalování zapsalo. Do cílové složky se už nic nepřesune.";
}

std::string WorkingFolderLeftLine(const std::string& folder) {
  return "Pracovní složku " + folder + " se nepodařilo odstranit; je skrytá a lze ji smazat.";
}

std::string WorkingFolderInUseRefusal(const std::string& target) {
  return "Cílovou složku nelze použít: do " + target + " právě rozbaluje jiná instalace.";
}

const char kInterrupted[] = "Rozbalování bylo přerušeno.";

std::string NotWrittenMessage(const std::string& path, const std::string& why) {
  return "Nelze zapsat " + path + ": " + why + ".";
}

std::string ReplacedLinkLine(const std::string& path) {
  return "Odkaz " + path + " byl nahrazen položkou z archivu; to, kam vedl, zůstalo beze změny.";
}

// "Jeho" refers to the path that NotWrittenMessage puts before the reason, so these phrases make
// sense only after it.
const char kPlaceHoldsFolder[] = "na jeho místě je složka, která není prázdná";
const char kMissingAfterPlacing[] = "po přesunutí na své místo tam není";
const char kPlaceHoldsLink[] = "na jeho místě je odkaz, který vede jinam";

// The shortfall is rounded up so that freeing the amount shown is enough: 1064 missing bytes read
// "1,1 kB", where the nearest tenth, "1,0 kB", would fall 40 bytes short. The comparison keeps the
// unsigned difference from wrapping when `free` is the larger.
std::string NoRoomMessage(uint64_t needed, uint64_t free) {
  return "Na cílovém disku není dost místa: soubory potřebují " + SizeText(needed) + ", volných je " +
         SizeText(free) + ". Zvolte jiný disk, nebo na tomto uvolněte alespoň " +
         SizeText(needed > free ? needed - free : 0, true) + ".";
}

std::string Advice(const Failure& failure, bool elevated) {
  // There is no default on the kinds, so a compiler that checks switches over enumerations can
  // report a new kind left out here; at run time such a kind would get the empty text. `elevated`
  // matters only for a denied write.
  switch (failure.kind()) {
    case Failure::Kind::Truncated:
    case Failure::Kind::Corrupt:
    case Failure::Kind::Read:
      return "Instalační médium je poškozené nebo neúplné: opatřete si jeho novou kopii.";
    case Failure::Kind::Write:
      switch (failure.systemCode()) {
        case kAccessDenied:
          return elevated ? "Do této složky nelze zapisovat: zvolte jinou cílovou složku."
                          : "Do této složky nelze zapisovat: zvolte jinou cílovou složku, nebo spusťte "
                            "instalaci jako správce.";
        case kWriteProtect: return "Disk je chráněn proti zápisu: zvolte jiný disk.";
        case kDiskFull:
        case kHandleDiskFull: return "Na disku došlo místo: zvolte jiný disk, nebo na tomto uvolněte místo.";
        case kSharingViolation:
        case kLockViolation: return "Soubor používá jiný program: zavřete ho a spusťte instalaci znovu.";
        // Must equal kWorkingFolderInUseCode in messages.h. If the two parted, a target in use by
        // another run would get the general advice to choose another folder. The failure must also
        // be of kind Write to get here.
        case kBusy: return "Počkejte, až jiná instalace skončí, a spusťte tuto znovu.";
        default: return "Zvolte jinou cílovou složku.";
      }
    case Failure::Kind::Tampered:
      return "Nikdo jiný než instalace nesmí do cílové složky během rozbalování zapisovat: zavřete ostatní "
             "programy a spusťte instalaci znovu.";
    case Failure::Kind::NoRoom:       // the message says how much to free
    case Failure::Kind::Interrupted:  // the user knows
      break;
  }
  return {};
}

// ---- Amounts and the progress line.

std::string SizeText(uint64_t bytes, bool roundUp) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static const char* const units[] = {"kB", "MB", "GB", "TB", "PB"};
  // The unit grows while the amount is at least 1024 of it and stops at PB, so larger amounts show
  // as more PB instead of reading past the table.
  uint64_t scale = 1024;
  size_t unit = 0;
  while (unit + 1 < sizeof units / sizeof *units && bytes / scale >= 1024) scale *= 1024, ++unit;
  // Tenths, rounded; the sum cannot overflow for sizes a file system holds.
  const uint64_t tenths = bytes / scale * 10 + (bytes % scale * 10 + (roundUp ? scale - 1 : scale / 2)) / scale;
  // 1536 bytes: 1 whole kB gives 10 tenths, the remaining 512 give (5120 + 512) / 1024 = 5, so 15
  // tenths, "1,5 kB".
  return Decimal(tenths) + " " + units[unit];
}

// Adding 50 rounds to the nearest tenth: 449 ms gives "0,4 s", 450 ms gives "0,5 s".
std::string SecondsText(uint64_t milliseconds) { return Decimal((milliseconds + 50) / 100) + " s"; }

std::string AmountText(const ProgressState& state) {
  // One known total is enough to show both, so an archive of empty files still reads "0 B z 0 B,
  // soubor 1 z 3".
  const bool totals = state.totalBytes || state.totalFiles;
  std::string text = SizeText(state.bytes);
  if (totals) text += " z " + SizeText(state.totalBytes);
  text += ", soubor " + std::to_string(state.files);
  if (totals) text += " z " + std::to_string(state.totalFiles);
  return text;
}

std::string TimeLeftText(uint64_t milliseconds) {
  // Rounding up happens twice, to seconds and then to minutes. 59001 ms become 60 s and so "1
  // min", and 61 s become "2 min"; "60 s" is never shown.
  const uint64_t seconds = (milliseconds + 999) / 1000;
  if (seconds < 60) return "zbývá asi " + std::to_string(seconds) + " s";
  return "zbývá asi " + std::to_string((seconds + 59) / 60) + " min";
}

std::string ProgressText(const ProgressState& state, size_t width) {
  char head[32];
  // The share is in thousandths and the division drops the remainder, so 999 shows as 99 %. An
  // absent share shows as 100 %.
  std::snprintf(head, sizeof head, "%3d %%", ShareDone(state).value_or(1000) / 10);
  std::string line = std::string(head) + "  " + AmountText(state);
  if (!state.current.empty()) {
    // The 2 stands for the blanks before the name.
    const size_t used = CodePoints(line) + 2;
    const size_t name = CodePoints(state.current);
    if (used + name <= width) {
      line += "  " + state.current;
    } else if (used + 2 <= width) {
      line += "  …" + LastCodePoints(state.current, width - used - 1);
    }
  }
  return line;
}

// ---- The window's own texts.

const char kMessagesLabel[] = "Z&právy:";
const char kBarName[] = "Průběh";
// The marked keys in this group, P, S, Z, A and N, all differ, so its controls can share a window
// without two of them answering to one key.
const char kStopButton[] = "&Storno";
const char kCloseButton[] = "&Zavřít";
// The promise holds only until files start to move into the target; from then on kFinishingLine
// applies.
const char kStopQuestion[] =
    "Přerušit rozbalování? Cílová složka zůstane taková, jaká byla před ním.";
const char kYesButton[] = "&Ano";
const char kNoButton[] = "&Ne";
const char kStopping[] = "Rozbalování se přerušuje…";
const char kFinishingLine[] =
    "Dokončuje se poslední krok: soubory se přesouvají do cílové složky. Ten už přerušit nelze.";
const char kStoppedLine[] = "Rozbalování bylo přerušeno. Cílová složka zůstala taková, jaká byla před ním.";
// The same words as kInterrupted, but a separate text: changing one does not change the other.
const char kStoppedStatus[] = "Rozbalování bylo přerušeno.";
const char kFailedStatus[] = "Rozbalení se nepodařilo.";
const char kRefusedStatus[] = "Některé soubory nebyly rozbaleny.";

std::string WindowTitle(const std::string& product, const std::string& target) {
  return "Instalace programu " + product + (target.empty() ? "" : " do " + target);
}

std::string UnpackingLine(const std::string& archive, const std::string& target) {
  return "Rozbaluji " + archive + " do " + target;
}

std::string RefusedLine(const std::string& name, const std::string& reason) {
  // Escapes the name itself, so callers pass it as stored; one already escaped would be escaped
  // twice.
  return "Odmítnuto: " + Escaped(name) + " (" + reason + ")";
}

// Expects a whole message with its own full stop and adds none.
std::string ErrorLine(const std::string& message) { return "Chyba: " + message; }

std::string SummaryLine(uint64_t files, uint64_t bytes, const std::string& target, uint64_t milliseconds) {
  // The count follows a colon because the Czech noun changes with the number before it (1 soubor,
  // 2 soubory, 5 souborů); here one form fits all. 3 files of 1536 bytes in 400 ms give "Rozbaleno
  // souborů: 3 (1,5 kB) do … za 0,4 s."
  return "Rozbaleno souborů: " + std::to_string(files) + " (" + SizeText(bytes) + ") do " + target + " za " +
         SecondsText(milliseconds) + ".";
}

std::string NotWrittenCountLine(uint64_t files) { return "Nezapsáno souborů: " + std::to_string(files) + "."; }

std::string RefusedCountLine(uint64_t entries) { return "Odmítnuto položek: " + std::to_string(entries) + "."; }

const char kDoneLine[] = "Hotovo.";
const char kNothingWrittenLine[] = "Do cílové složky nebylo nic zapsáno.";
const char kNotAllMovedLine[] =
    "Do cílové složky se nepodařilo přesunout všechny soubory; nedokončený soubor nezůstal.";
// Holds its "Chyba: " already, so it can be shown without building a string through ErrorLine,
// which might need memory that is not there.
const char kOutOfMemoryLine[] = "Chyba: nedostatek paměti.";

std::string UnexpectedFailureLine(const std::string& what) { return "Chyba: rozbalování selhalo (" + what + ")."; }


std::vector<std::string> WrappedLines(const std::string& utf8, size_t width) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    // Without a further line break find returns npos, which min turns into the end of the text.
    const size_t end = std::min(utf8.find('\n', start), utf8.size());
    // One line of the text: [start, end), cut at the last blank that lets the part fit.
    while (CodePoints(utf8, start, end) > width) {
      size_t cut = std::string::npos;
      // At each `i`, `shown` is the number of code points before it, so a blank right after a full
      // line still counts as a place to cut. "aa bb cc" at width 5 has blanks after 2 and 5 code
      // points; the later one wins, giving "aa bb" and "cc". Starting past `start` keeps the first
      // part from being empty.
      for (size_t i = start + 1, shown = 1; i < end && shown <= width; ++i) {
        if (utf8[i] == ' ') cut = i;
        shown += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
      }
      if (cut == std::string::npos) cut = utf8.find(' ', start + 1);  // a word as long as the line
      // The search above runs on past this line, so a blank at or beyond `end` belongs to a later
      // one. Then the rest is a single word and stays whole, though too long.
      if (cut == std::string::npos || cut >= end) break;
      // With several blanks in a row the cut is the last that fits; those before it would
      // otherwise trail on the finished part.
      size_t last = cut;
      while (last > start && utf8[last - 1] == ' ') --last;
      if (last == start) break;  // only blanks before it: nothing to gain
      lines.push_back(utf8.substr(start, last - start));
      // Blanks at the cut are dropped, so a continued part starts with a word. Indentation after a
      // real line break stays, as this skip runs only after a cut.
      start = cut;
      while (start < end && utf8[start] == ' ') ++start;
    }
    // Also adds an empty part, which keeps the text's blank lines; an empty text gives one empty
    // line.
    lines.push_back(utf8.substr(start, end - start));
    if (end == utf8.size()) return lines;
    start = end + 1;
  }
}

}  // namespace unpacker
