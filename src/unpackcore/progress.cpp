/*
 * Turns raw counters into a share in thousandths, a remaining time extrapolated from that share,
 * and a yes or no on redrawing.
 */
#include "progress.h"

#include <algorithm>

namespace unpacker {

std::optional<int> ShareDone(const ProgressState& state) {
  const auto share = [](uint64_t done, uint64_t total) {
    done = std::min(done, total);
    // In whole numbers where the product fits; sizes beyond an exabyte lose nothing a bar shows.
    if (done <= UINT64_MAX / 1000) return static_cast<int>(done * 1000 / total);
    return static_cast<int>(static_cast<double>(done) * 1000 / static_cast<double>(total));
  };
  if (state.totalBytes) return share(state.bytes, state.totalBytes);
  if (state.totalFiles) return share(state.files, state.totalFiles);
  if (state.archiveSize) return share(state.archiveRead, state.archiveSize);
  return std::nullopt;
}

std::optional<uint64_t> TimeLeft(int share, uint64_t elapsed) {
  if (share < 10 || elapsed < 1000) return std::nullopt;
  if (share >= 1000) return 0;
  // 250 thousandths in 3000 ms give 3000 * 750 / 250 = 9000 ms left; the first check also keeps
  // the divisor from being zero.
  return elapsed * static_cast<uint64_t>(1000 - share) / static_cast<uint64_t>(share);
}

bool Throttle::Due(uint64_t now) {
  // Only a call let through moves last_, so refused calls do not delay the next one.
  if (shown_ && now - last_ < 100) return false;
  shown_ = true;
  last_ = now;
  return true;
}

}  // namespace unpacker
