/*
 * Checks which archive entry names may become paths below the target and which are refused, and
 * tests the UTF-8 check on its own. CheckEntryName returns a refusal text and a list of parts. An
 * accepted name has an empty refusal, and a refused one has a reason and no parts. Each test walks
 * a table, so a new case is one more row.
 */
#include "entry_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Joined(const unpacker::EntryPath& path) {
  std::string joined;
  // The bar shows where one part ends: "a//b/./c" must give "a|b|c". It cannot be mistaken for
  // part of an accepted name, since "pipe|name" is refused.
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
      {"emoji-\xF0\x9F\x98\x80", "emoji-\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const unpacker::EntryPath path = unpacker::CheckEntryName(c.name);
    // Empty parts alone don't mean refusal: "./" is accepted with none, so the refusal text
    // decides.
    EXPECT_EQ(path.refusal, "");
    EXPECT_EQ(Joined(path), c.parts);
  }
}

TEST(EntryName, RefusesNamesThatLeaveTheTargetOrThatWindowsWouldRead) {
  // "a/b/../c.txt" would still end below the target, yet it is refused: ".." is not resolved
  // against the parts before it.
  const std::string cases[] = {
      "../evil.txt", "a/../../evil.txt", "a/b/../c.txt", "..", "..\\evil.txt", "docs\\..\\..\\evil",
      "/etc/passwd", "\\evil.txt", "//server/share/evil", "\\\\server\\share\\evil",
      "C:/evil.txt", "C:evil.txt", "c:\\evil", "readme.txt:stream",
      "CON", "docs/nul.txt", "aux .txt", "COM1", "lpt9.log", "conin$",
      "a./b", "trailing ", "... ", ".. /evil",
      "x?.txt", "a<b", "pipe|name", "tab\tname", "quote\"d",
      "latin2-\xE8" "ast",  // not UTF-8
  };
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    const unpacker::EntryPath path = unpacker::CheckEntryName(name);
    EXPECT_NE(path.refusal, "");
    // Good parts before the bad one must not remain either, such as "docs" from "docs/nul.txt".
    EXPECT_TRUE(path.parts.empty());
  }
}

TEST(EntryName, ChecksUtf8Strictly) {
  // Some literals are split because a hex escape takes in every hex digit after it, here the "a"
  // or "b".
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xC4\x8D" "a", true},                  // č
      {"\xE2\x80\x9E", true},                  // „
      {"\xF4\x8F\xBF\xBF", true},              // U+10FFFF
      {"\xC4", false},                         // cut short
      {"\xE2\x80", false},
      {"\xC0\xAF", false},                     // overlong "/"
      {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false},                 // a surrogate
      {"\xF4\x90\x80\x80", false},             // above U+10FFFF
      {"\x80", false},
      {"a\xC4" "b", false},
  };
  for (const auto& c : cases) {
    // PrintToString escapes bytes that are not valid text, so a failing case stays readable.
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(unpacker::IsUtf8(c.text), c.valid);
  }
}

}  // namespace
