#include "messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using unpacker::Failure;

// The amount to free is never less than what is missing, so freeing what it says is enough.
TEST(Messages, NoRoomSaysHowMuchToFree) {
  EXPECT_EQ(unpacker::NoRoomMessage(16384, 8192),
            "Na cílovém disku není dost místa: soubory potřebují 16,0 kB, volných je 8,0 kB. "
            "Zvolte jiný disk, nebo na tomto uvolněte alespoň 8,0 kB.");
  // 1,02 kB missing reads as 1,1 kB, not 1,0.
  EXPECT_NE(unpacker::NoRoomMessage(10240 + 1044, 10240).find("alespoň 1,1 kB."), std::string::npos);
  EXPECT_NE(unpacker::NoRoomMessage(1000, 400).find("alespoň 600 B."), std::string::npos);
}

TEST(Messages, AdviceSaysWhatToDo) {
  const std::string medium = "Instalační médium je poškozené nebo neúplné: opatřete si jeho novou kopii.";
  const std::string folder = "Do této složky nelze zapisovat: zvolte jinou cílovou složku";
  const struct {
    const char* what;
    Failure::Kind kind;
    uint32_t code;
    bool elevated;
    std::string advice;
  } cases[] = {
      {"data.dat missing", Failure::Kind::Read, 2, true, medium},
      {"the medium unreadable", Failure::Kind::Read, 23, true, medium},
      {"the archive cut short", Failure::Kind::Truncated, 0, true, medium},
      {"the archive damaged", Failure::Kind::Corrupt, 0, true, medium},
      {"access denied, not elevated", Failure::Kind::Write, 5, false,
       folder + ", nebo spusťte instalaci jako správce."},
      {"access denied as an administrator", Failure::Kind::Write, 5, true, folder + "."},
      {"write-protected", Failure::Kind::Write, 19, true, "Disk je chráněn proti zápisu: zvolte jiný disk."},
      {"disk full while writing", Failure::Kind::Write, 112, true,
       "Na disku došlo místo: zvolte jiný disk, nebo na tomto uvolněte místo."},
      {"file in use", Failure::Kind::Write, 32, true,
       "Soubor používá jiný program: zavřete ho a spusťte instalaci znovu."},
      {"another run unpacks into the target", Failure::Kind::Write, unpacker::kWorkingFolderInUseCode, true,
       "Počkejte, až jiná instalace skončí, a spusťte tuto znovu."},
      {"target named like a device", Failure::Kind::Write, 0, true, "Zvolte jinou cílovou složku."},
      {"no room: the message says it", Failure::Kind::NoRoom, 0, true, ""},
      {"stopped by the user", Failure::Kind::Interrupted, 0, true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unpacker::Advice(Failure(c.kind, "x", c.code), c.elevated), c.advice) << c.what;
  }
}

// Broken at blanks only: never inside "8,0" or between a digit and the next.
// The usage as a console and the window show it: lines of at most 80 columns, each ended by a line
// feed alone (the window makes them CR LF); it names both compressions and every cause of exit 3.
TEST(Messages, UsageIsLinesOfAConsolesWidthThatNameEveryCause) {
  const std::string usage = unpacker::kUsageText;
  ASSERT_FALSE(usage.empty());
  EXPECT_EQ(usage.back(), '\n');
  std::vector<std::string> lines;
  for (size_t start = 0, end; start < usage.size(); start = end + 1) {
    end = usage.find('\n', start);
    lines.push_back(usage.substr(start, end - start));
  }
  EXPECT_EQ(lines.front(), "Použití: setup.dat x -y <archiv> <cílová složka>");
  for (const std::string& line : lines) {
    const size_t columns = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_LE(columns, 80u) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  }
  std::string joined;  // the text as one, its indented continuations joined
  for (const std::string& line : lines) joined += (line.rfind("  ", 0) == 0 ? line.substr(1) : "\n" + line);
  for (const char* says : {"zstd nebo gzip", "\n0 hotovo", "\n1 některé položky byly odmítnuty", "\n2 chybné použití",
                           "\n3 archiv nelze přečíst nebo je poškozený", "není dost místa",
                           "cílovou složku nelze použít", "některý soubor nelze zapsat", "rozbalování přerušeno"}) {
    EXPECT_NE(joined.find(says), std::string::npos) << says << " in\n" << joined;
  }
}

// The window's title says what is installed and where, in Czech.
TEST(Messages, WindowTitleSaysWhatGoesWhere) {
  EXPECT_EQ(unpacker::WindowTitle("Melovar 1.3", "C:\\Hry\\Melovar\\"), "Instalace programu Melovar 1.3 do C:\\Hry\\Melovar\\");
  EXPECT_EQ(unpacker::WindowTitle("Melovar 1.3", ""), "Instalace programu Melovar 1.3");
}

TEST(Messages, LinesAreBrokenAtBlanksOnly) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string text;
    size_t width;
    Lines lines;
  } cases[] = {
      {"soubory potřebují 16,0 kB, volných je 8,0 kB.", 37, {"soubory potřebují 16,0 kB, volných je", "8,0 kB."}},
      {"soubory potřebují 16,0 kB, volných je 8,0 kB.", 39, {"soubory potřebují 16,0 kB, volných je", "8,0 kB."}},
      {"soubory potřebují 16,0 kB, volných je 8,0 kB.", 41, {"soubory potřebují 16,0 kB, volných je 8,0", "kB."}},
      {"fits exactly", 12, {"fits exactly"}},
      {"a  b", 2, {"a", "b"}},
      {"short C:\\a-path-longer-than-the-line end", 10, {"short", "C:\\a-path-longer-than-the-line", "end"}},
      {"C:\\a-path-longer-than-the-line", 10, {"C:\\a-path-longer-than-the-line"}},
      {"první řádek\ndruhý řádek je delší", 11, {"první řádek", "druhý řádek", "je delší"}},
      {"ends with a break\n", 80, {"ends with a break", ""}},
      {"", 10, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(unpacker::WrappedLines(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

// The console side only prints these: a stored name is escaped here, so it cannot steer the console.
TEST(Messages, ConsoleLinesEscapeStoredNamesAndReadAmountsAsCzech) {
  EXPECT_EQ(unpacker::RefusedLine("docs/\xE2\x80\xAEtxt.exe", unpacker::kRefusedLink),
            "Odmítnuto: docs/\\u202Etxt.exe (odkazy se nerozbalují)");
  EXPECT_EQ(unpacker::SummaryLine(3, 1536, "C:\\Hry\\", 412), "Rozbaleno souborů: 3 (1,5 kB) do C:\\Hry\\ za 0,4 s.");
}

}  // namespace
