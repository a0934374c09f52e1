#include "unpack_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The C runtime's (and CommandLineToArgvW's) splitting of the words after the program name.
std::vector<std::wstring> SplitLikeCRuntime(const std::wstring& line) {
  std::vector<std::wstring> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    if (i == line.size()) break;
    std::wstring word;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == L'\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == L'"') {
        word.append(backslashes / 2, L'\\');
        if (backslashes % 2) {
          word += L'"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        word.append(backslashes, L'\\');
        if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) word += line[i++];
      }
    }
    words.push_back(word);
  }
  return words;
}

// A parser that keeps backslashes literal and only toggles on quotes.
std::vector<std::wstring> SplitTogglingOnQuotes(const std::wstring& line) {
  std::vector<std::wstring> words;
  std::wstring word;
  bool quoted = false, inWord = false;
  for (wchar_t c : line) {
    if (c == L'"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == L' ' || c == L'\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

struct UnpackCase {
  std::wstring workingDir;    // as the system reports it
  std::wstring typedTarget;   // the field at Unpack
  std::wstring sourceAfter;
  std::wstring targetAfter;
  std::wstring command;
};

class UnpackCommand : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackCommand, BuildsTheLineAndItReadsBackAsFiveWords) {
  const UnpackCase& c = GetParam();
  std::wstring source = c.workingDir, target = c.typedTarget;
  core::DropTrailingBackslash(source);
  core::CompleteTarget(target);
  EXPECT_EQ(source, c.sourceAfter);
  EXPECT_EQ(target, c.targetAfter);
  const std::wstring line = core::BuildUnpackCommand(source, target);
  EXPECT_EQ(line, c.command);

  const std::vector<std::wstring> expected = {source + L"\\setup.dat", L"x", L"-y",
                                              source + L"\\data.dat", target};
  EXPECT_EQ(SplitLikeCRuntime(line), expected);
  EXPECT_EQ(SplitTogglingOnQuotes(line), expected);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamplesAndQuoting, UnpackCommand,
    testing::Values(
        UnpackCase{L"E:\\", L"D:\\GAMES", L"E:", L"D:\\GAMES\\",
                   L"E:\\setup.dat x -y E:\\data.dat D:\\GAMES\\"},
        UnpackCase{L"D:\\KITS\\DISK1", L"C:\\", L"D:\\KITS\\DISK1", L"C:\\",
                   L"D:\\KITS\\DISK1\\setup.dat x -y D:\\KITS\\DISK1\\data.dat C:\\"},
        UnpackCase{L"C:\\Temp\\Kit 1", L"D:\\My Games", L"C:\\Temp\\Kit 1", L"D:\\My Games\\",
                   L"\"C:\\Temp\\Kit 1\\setup.dat\" x -y \"C:\\Temp\\Kit 1\\data.dat\" \"D:\\My Games\"\\"},
        // Network share root: nothing to drop.
        UnpackCase{L"\\\\srv\\kits", L"C:\\", L"\\\\srv\\kits", L"C:\\",
                   L"\\\\srv\\kits\\setup.dat x -y \\\\srv\\kits\\data.dat C:\\"},
        // A trailing blank stays and gets the backslash after it; a tab is quoted too.
        UnpackCase{L"C:\\K", L"D:\\Hry ", L"C:\\K", L"D:\\Hry \\",
                   L"C:\\K\\setup.dat x -y C:\\K\\data.dat \"D:\\Hry \"\\"},
        UnpackCase{L"C:\\K", L"D:\\a\tb", L"C:\\K", L"D:\\a\tb\\",
                   L"C:\\K\\setup.dat x -y C:\\K\\data.dat \"D:\\a\tb\"\\"},
        // Slashes are not separators; relative text stays relative.
        UnpackCase{L"C:\\K", L"D:/GAMES/", L"C:\\K", L"D:/GAMES/\\",
                   L"C:\\K\\setup.dat x -y C:\\K\\data.dat D:/GAMES/\\"},
        UnpackCase{L"C:\\K", L"GAMES", L"C:\\K", L"GAMES\\",
                   L"C:\\K\\setup.dat x -y C:\\K\\data.dat GAMES\\"},
        // Typed double backslashes at the end stay outside the quotes, all of them.
        UnpackCase{L"C:\\K", L"D:\\My Games\\\\", L"C:\\K", L"D:\\My Games\\\\",
                   L"C:\\K\\setup.dat x -y C:\\K\\data.dat \"D:\\My Games\"\\\\"},
        // Letters outside any ANSI code page pass unchanged.
        UnpackCase{L"C:\\Sada \u010D\u0159\u65E5", L"D:\\Hry\u00A0\u017E", L"C:\\Sada \u010D\u0159\u65E5",
                   L"D:\\Hry\u00A0\u017E\\",
                   L"\"C:\\Sada \u010D\u0159\u65E5\\setup.dat\" x -y \"C:\\Sada \u010D\u0159\u65E5\\data.dat\" "
                   L"D:\\Hry\u00A0\u017E\\"}));

TEST(UnpackCommand, SecondUnpackBuildsTheSameLine) {
  std::wstring source = L"E:\\", target = L"D:\\GAMES";
  core::DropTrailingBackslash(source);
  core::CompleteTarget(target);
  const std::wstring first = core::BuildUnpackCommand(source, target);
  EXPECT_FALSE(core::DropTrailingBackslash(source));
  EXPECT_FALSE(core::CompleteTarget(target));
  EXPECT_EQ(core::BuildUnpackCommand(source, target), first);
}

TEST(UnpackCommand, OnlyBlanksAreNoTarget) {
  for (const std::wstring blank : {L"", L" ", L"   ", L"\t", L" \t "}) EXPECT_TRUE(core::IsBlankTarget(blank));
  for (const std::wstring target : {L"D:\\Hry ", L" D:\\Hry", L"a", L"\\", L" .", L"\u00a0"})
    EXPECT_FALSE(core::IsBlankTarget(target)) << testing::PrintToString(target);
}

// Where the unpacker starts: the working directory unless it is too deep to start a program in
// (measured under Wine: 258 characters start there; at 259 the child cannot open it, and at 260
// starting it breaks the parent).
TEST(UnpackCommand, WorkingDirectoryOfTheUnpacker) {
  const std::wstring kit = L"C:\\Kit";
  const std::wstring deep258 = L"M:\\" + std::wstring(255, L'a'), deep259 = deep258 + L'b';
  const std::wstring slashed259 = std::wstring(L"M:\\") + std::wstring(255, L'a') + L'\\';
  struct Case {
    std::wstring workingDir, sourceDir, target;
    std::optional<std::wstring> startsIn;
  };
  const Case cases[] = {
      {L"D:\\Hry", kit, L"D:\\Hry\\", L"D:\\Hry"},
      {deep258, kit, L"Hry\\", deep258},
      {slashed259, kit, L"Hry\\", slashed259},  // its own backslash counts once
      // Too deep: a full target means the same from the kit's folder; a relative one does not.
      {deep259, kit, deep259 + L"\\", L"C:\\Kit\\"},
      {deep259, L"E:", L"\\\\srv\\hry\\", L"E:\\"},
      {deep259, kit, L"d:/Hry\\", L"C:\\Kit\\"},
      {deep259, kit, L"Hry\\", std::nullopt},
      {deep259, kit, L"\\Hry\\", std::nullopt},  // the working directory's drive
      {deep259, kit, L"D:Hry\\", std::nullopt},   // the drive's own current folder
      {deep259, kit, L"\u010c:\\Hry\\", std::nullopt},
      {L"", kit, L"D:\\Hry\\", L"C:\\Kit\\"},  // the system could not tell it
      {deep259, L"M:\\" + std::wstring(260, L'k'), L"D:\\Hry\\", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::UnpackerWorkingDirectory(c.workingDir, c.sourceDir, c.target), c.startsIn)
        << c.workingDir.size() << " " << testing::PrintToString(c.target);
  }
}

TEST(QuoteWord, EmbeddedQuotesSurviveTheCRuntime) {
  // Not a valid path, but typed text must still reach the unpacker as one word, unchanged.
  for (const std::wstring word : {L"a\"b\\", L"a b\\\"c\\", L"\"", L"x \\\\\"y"}) {
    const std::wstring quoted = core::QuoteWord(word);
    EXPECT_EQ(SplitLikeCRuntime(quoted), std::vector<std::wstring>{word}) << quoted;
  }
  EXPECT_EQ(core::QuoteWord(L""), L"\"\"");
  EXPECT_EQ(SplitLikeCRuntime(L"a " + core::QuoteWord(L"") + L" b"),
            (std::vector<std::wstring>{L"a", L"", L"b"}));
}

}  // namespace
