#include "entry_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Joined(const unpacker::EntryPath& path) {
  std::string joined;
  for (const std::string& part : path.parts) joined += (joined.empty() ? "" : "|") + part;
  return joined;
}

TEST(EntryName, AcceptsNamesBelowTheTargetAsTheirParts) {
  const struct {
    std::string name, parts;
  } cases[] = {
      {"readme.txt", "readme.txt"},
      {"./docs/čtěte mě.txt", "docs|čtěte mě.txt"},  // GNU tar's "./" and a Czech name with a blank
      {"docs/", "docs"},
      {"a//b/./c", "a|b|c"},
      {"a\\b.txt", "a|b.txt"},                      // Windows reads "\" as a separator too
      {"./", ""},                                   // the target itself
      {".hidden/a..b.txt", ".hidden|a..b.txt"},
      {"CONSOLE.txt", "CONSOLE.txt"},               // only exact device names are refused
      {"COM10/LPT.txt", "COM10|LPT.txt"},
      {"COM\xE2\x81\xB4", "COM\xE2\x81\xB4"},          // COM⁴: no superscript but ¹ ² ³ counts
      {std::string(255, 'n'), std::string(255, 'n')},       // the longest part
      {std::string(254, 'n') + "\xC4\x8D", std::string(254, 'n') + "\xC4\x8D"},  // 255 UTF-16 units
      {"emoji-\xF0\x9F\x98\x80", "emoji-\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const unpacker::EntryPath path = unpacker::CheckEntryName(c.name);
    EXPECT_EQ(path.refusal, "");
    EXPECT_EQ(Joined(path), c.parts);
  }
}

TEST(EntryName, RefusesNamesThatLeaveTheTargetOrThatWindowsWouldRead) {
  const std::string cases[] = {
      "../evil.txt", "a/../../evil.txt", "a/b/../c.txt", "..", "..\\evil.txt", "docs\\..\\..\\evil",
      "/etc/passwd", "\\evil.txt", "//server/share/evil", "\\\\server\\share\\evil",
      "C:/evil.txt", "C:evil.txt", "c:\\evil", "readme.txt:stream",
      "CON", "docs/nul.txt", "aux .txt", "COM1", "lpt9.log", "conin$",
      "COM0", "lpt0.txt", "CONOUT$", "clock$", "CLOCK$.txt",
      "COM\xC2\xB9", "com\xC2\xB2.txt", "LPT\xC2\xB3", "lpt\xC2\xB9.log",  // ¹ ² ³ count as digits
      std::string(256, 'n'), std::string(254, 'n') + "\xF0\x9F\x98\x80",      // 256 UTF-16 units
      "a./b", "trailing ", "... ", ".. /evil",
      "x?.txt", "a<b", "pipe|name", "tab\tname", "quote\"d",
      "latin2-\xE8" "ast",  // not UTF-8
  };
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    const unpacker::EntryPath path = unpacker::CheckEntryName(name);
    EXPECT_NE(path.refusal, "");
    EXPECT_TRUE(path.parts.empty());
  }
}

// The whole path, with the target's root and its terminator, fits in 32,767 UTF-16 units.
TEST(EntryName, CapsTheWholePathBelowTheTarget) {
  std::string name;
  for (int i = 0; i < 127; ++i) name += std::string(255, 'd') + "/";  // 127 * 256 = 32,512 units
  const std::string fits = name + std::string(32767 - 1 - 20 - 32512 - 1, 'f');
  EXPECT_EQ(unpacker::CheckEntryName(fits, 20).refusal, "");
  EXPECT_NE(unpacker::CheckEntryName(fits + "f", 20).refusal, "");
  EXPECT_NE(unpacker::CheckEntryName(fits, 21).refusal, "");
  // Thousands of levels are only parts to count.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "a/";
  EXPECT_NE(unpacker::CheckEntryName(deep).refusal, "");
}

TEST(EntryName, EscapesWhatCouldSpoofTheConsole) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"docs/čtěte mě.txt", "docs/čtěte mě.txt"},
      {"evil\x1B[2Jname", "evil\\u001B[2Jname"},             // a terminal sequence
      {"line\r\nHotovo.", "line\\u000D\\u000AHotovo."},
      {"txt.\xE2\x80\xAE" "exe", "txt.\\u202Eexe"},        // right-to-left override
      {"a\xE2\x81\xA6" "b", "a\\u2066b"},                   // left-to-right isolate
      {"a\xC2\x85" "b", "a\\u0085b"},                        // a C1 control
      {"latin2-\xE8" "ast", "latin2-\\xE8ast"},               // not UTF-8
      {"cut-\xE2\x82" "A", "cut-\\xE2\\x82A"},              // cut short: every byte shown
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(unpacker::Escaped(c.name), c.shown);
  }
}

TEST(EntryName, TheWorkingFolderByAnyOfItsNames) {
  for (const char* name : {"~rozbalovani.tmp", "~ROZBALOVANI.TMP", "~Rozbalovani.Tmp", "_ROZ~5Z2.TMP", "_roz~5z2.tmp"}) {
    EXPECT_TRUE(unpacker::NamesWorkingFolder(name, "_ROZ~5Z2.TMP")) << name;
  }
  for (const char* name : {"~rozbalovani.tm", "rozbalovani.tmp", "~rozbalovani.tmp.txt", ""}) {
    EXPECT_FALSE(unpacker::NamesWorkingFolder(name, "_ROZ~5Z2.TMP")) << name;
  }
  EXPECT_FALSE(unpacker::NamesWorkingFolder("", ""));
}

// Any ":" is refused for what it is: a character Windows allows in no name.
TEST(EntryName, AColonIsRefusedAsACharacterWindowsDoesNotAllow) {
  for (const char* name : {"C:/evil.txt", "C:evil.txt", "readme.txt:stream", "docs/10:30.txt"}) {
    EXPECT_EQ(unpacker::CheckEntryName(name).refusal, "jméno obsahuje dvojtečku, kterou Windows ve jménech nepřipouští")
        << name;
  }
}

}  // namespace
