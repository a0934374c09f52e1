#pragma once
// Building the unpacker's command line from the source folder and the target text.
#include <optional>
#include <string>

namespace core {

// The fixed names of the kit's two files and the unpacker's arguments.
inline constexpr wchar_t kUnpackerName[] = L"setup.dat";
inline constexpr wchar_t kArchiveName[] = L"data.dat";

// Removes one trailing backslash (E:\ becomes E:). Returns whether it removed one.
bool DropTrailingBackslash(std::wstring& path);

// Whether the target field names no folder: empty, or blanks and tabs alone. Such a target would
// read as the working directory of the moment; text with a blank after it is a target as typed.
bool IsBlankTarget(const std::wstring& target);

// Appends a backslash unless the text already ends in one. Returns whether it appended.
bool CompleteTarget(std::wstring& target);

// One word of a command line, quoted only when it must be: when it is empty or holds a blank, a tab
// or a quote. The closing quote goes before any trailing backslashes ("D:\My Games"\), so the word
// reads back the same through the C runtime's rules and through a parser that only toggles on quotes.
std::wstring QuoteWord(const std::wstring& word);

// The unpacker's full path: sourceDir (already without its trailing backslash) and "\setup.dat".
std::wstring UnpackerPath(const std::wstring& sourceDir);

// Whether a program can be started with the folder as its working directory: the system keeps a
// process's working directory with a trailing backslash in 259 characters (MAX_PATH with the
// terminator), so a folder without one may have 258.
bool FitsAsWorkingDirectory(const std::wstring& folder);

// Whether the path names its folder in full, the same from any working directory: a drive letter,
// ":" and a separator, or two separators as a network path begins.
bool IsFullPath(const std::wstring& path);

// The folder the unpacker starts in: the working directory, where the folder list left it. When
// that is too deep to start a program in and the target (already completed) does not depend on
// it, the kit's folder instead; nothing when the unpacker cannot start where its target means
// what the user typed. sourceDir is without its trailing backslash, as Unpack leaves it.
std::optional<std::wstring> UnpackerWorkingDirectory(const std::wstring& workingDir, const std::wstring& sourceDir,
                                                     const std::wstring& target);

// "<sourceDir>\setup.dat x -y <sourceDir>\data.dat <target>", each word quoted by QuoteWord.
std::wstring BuildUnpackCommand(const std::wstring& sourceDir, const std::wstring& target);

}  // namespace core
