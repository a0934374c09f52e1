#pragma once
// What the unpacker tells the user when a run fails: what to do about it, and its lines fitted to
// the console. UTF-8; portable: the console side only prints them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive.h"

namespace unpacker {

// The files need more room than the target's volume has: both amounts, and how much to free.
std::string NoRoomMessage(uint64_t needed, uint64_t free);

// What the user can do after the failure, as a sentence; empty when there is nothing to advise (the
// message says it, or the user stopped the run). `elevated`: the run already has an administrator's
// rights, so running as one would not help.
std::string Advice(const Failure& failure, bool elevated);

// The text as lines of at most `width` characters (code points), broken at blanks only, so that a
// number, a unit's amount or a word is never cut; a word longer than a line keeps a line of its own.
// Line breaks in the text stay.
std::vector<std::string> WrappedLines(const std::string& utf8, size_t width);

}  // namespace unpacker
