/*
 * Checks that the argument parser takes exactly four words, x, -y, an archive and a target, and
 * hands the last two back unchanged, while other counts, orders, spellings or empty words yield no
 * result.
 */
#include "arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Arguments, AcceptsTheInstallersWordsAndNothingElse) {
  using Args = std::vector<std::wstring>;
  // The words arrive already split, so the blanks in both paths need no quotes here.
  const auto ok = unpacker::ParseArguments({L"x", L"-y", L"C:\\Temp\\Kit 1\\data.dat", L"D:\\My Games\\"});
  // Stops the test here on a refusal, since the next lines dereference the result.
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->archive, L"C:\\Temp\\Kit 1\\data.dat");
  EXPECT_EQ(ok->target, L"D:\\My Games\\");

  // Each four-word row breaks a single rule, so a wrongly accepted one points at the check that
  // failed.
  const Args refused[] = {
      {},
      {L"x"},
      {L"x", L"-y", L"data.dat"},                          // no target
      {L"x", L"-y", L"data.dat", L"C:\\", L"extra"},
      {L"e", L"-y", L"data.dat", L"C:\\"},                 // unknown command
      {L"X", L"-y", L"data.dat", L"C:\\"},
      {L"x", L"-Y", L"data.dat", L"C:\\"},
      {L"x", L"-n", L"data.dat", L"C:\\"},                 // unknown switch
      {L"x", L"data.dat", L"-y", L"C:\\"},
      {L"-y", L"x", L"data.dat", L"C:\\"},
      {L"x", L"-y", L"", L"C:\\"},                         // empty words, as "" on the line
      {L"x", L"-y", L"data.dat", L""},
      {L"/?"},
  };
  for (const Args& args : refused) {
    std::wstring line;
    for (const std::wstring& arg : args) line += L"[" + arg + L"]";
    SCOPED_TRACE(::testing::PrintToString(line));
    EXPECT_FALSE(unpacker::ParseArguments(args));
  }
}

}  // namespace
