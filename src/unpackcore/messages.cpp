#include "messages.h"

#include "progress.h"

namespace unpacker {

namespace {

// Windows' error codes the advice depends on.
constexpr uint32_t kAccessDenied = 5, kWriteProtect = 19, kSharingViolation = 32, kLockViolation = 33,
                   kHandleDiskFull = 39, kDiskFull = 112;

size_t CodePoints(const std::string& utf8, size_t from, size_t to) {
  size_t count = 0;
  for (size_t i = from; i < to; ++i) count += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::string NoRoomMessage(uint64_t needed, uint64_t free) {
  return "Na cílovém disku není dost místa: soubory potřebují " + SizeText(needed) + ", volných je " +
         SizeText(free) + ". Zvolte jiný disk, nebo na tomto uvolněte alespoň " +
         SizeText(needed > free ? needed - free : 0, true) + ".";
}

std::string Advice(const Failure& failure, bool elevated) {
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
        default: return "Zvolte jinou cílovou složku.";
      }
    case Failure::Kind::NoRoom:       // the message says how much to free
    case Failure::Kind::Interrupted:  // the user knows
      break;
  }
  return {};
}

std::vector<std::string> WrappedLines(const std::string& utf8, size_t width) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(utf8.find('\n', start), utf8.size());
    // One line of the text: [start, end), cut at the last blank that lets the part fit.
    while (CodePoints(utf8, start, end) > width) {
      size_t cut = std::string::npos;
      for (size_t i = start + 1, shown = 1; i < end && shown <= width; ++i) {
        if (utf8[i] == ' ') cut = i;
        shown += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
      }
      if (cut == std::string::npos) cut = utf8.find(' ', start + 1);  // a word as long as the line
      if (cut == std::string::npos || cut >= end) break;
      size_t last = cut;
      while (last > start && utf8[last - 1] == ' ') --last;
      if (last == start) break;  // only blanks before it: nothing to gain
      lines.push_back(utf8.substr(start, last - start));
      start = cut;
      while (start < end && utf8[start] == ' ') ++start;
    }
    lines.push_back(utf8.substr(start, end - start));
    if (end == utf8.size()) return lines;
    start = end + 1;
  }
}

}  // namespace unpacker
