#include "progress.h"

#include <algorithm>
#include <cstdio>

namespace unpacker {

namespace {

// One decimal with a decimal comma, as Czech writes it.
std::string Decimal(uint64_t tenths) {
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

size_t CodePoints(const std::string& utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

// The last `count` code points of the text.
std::string LastCodePoints(const std::string& utf8, size_t count) {
  size_t start = utf8.size();
  while (start > 0 && count > 0) {
    --start;
    if ((static_cast<unsigned char>(utf8[start]) & 0xC0) != 0x80) --count;
  }
  return utf8.substr(start);
}

}  // namespace

std::string SizeText(uint64_t bytes, bool roundUp) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static const char* const units[] = {"kB", "MB", "GB", "TB", "PB"};
  uint64_t scale = 1024;
  size_t unit = 0;
  while (unit + 1 < sizeof units / sizeof *units && bytes / scale >= 1024) scale *= 1024, ++unit;
  // Tenths, rounded; the sum cannot overflow for sizes a file system holds.
  const uint64_t tenths = bytes / scale * 10 + (bytes % scale * 10 + (roundUp ? scale - 1 : scale / 2)) / scale;
  return Decimal(tenths) + " " + units[unit];
}

std::string SecondsText(uint64_t milliseconds) { return Decimal((milliseconds + 50) / 100) + " s"; }

std::string ProgressText(const ProgressState& state, size_t width) {
  const bool totals = state.totalBytes || state.totalFiles;
  uint64_t percent = 100;
  if (state.totalBytes) {
    percent = state.bytes * 100 / state.totalBytes;
  } else if (state.totalFiles) {
    percent = state.files * 100 / state.totalFiles;  // files without data count by files
  } else if (state.archiveSize) {
    percent = std::min(state.archiveRead, state.archiveSize) * 100 / state.archiveSize;
  }
  char head[32];
  std::snprintf(head, sizeof head, "%3u %%", static_cast<unsigned>(percent));
  std::string line = std::string(head) + "  " + SizeText(state.bytes);
  if (totals) line += " z " + SizeText(state.totalBytes);
  line += ", soubor " + std::to_string(state.files);
  if (totals) line += " z " + std::to_string(state.totalFiles);
  if (!state.current.empty()) {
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

bool Throttle::Due(uint64_t now) {
  if (shown_ && now - last_ < 100) return false;
  shown_ = true;
  last_ = now;
  return true;
}

}  // namespace unpacker
