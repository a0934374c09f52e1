#include "progress.h"

namespace unpacker {

bool Throttle::Due(uint64_t now) {
  if (shown_ && now - last_ < 100) return false;
  shown_ = true;
  last_ = now;
  return true;
}

}  // namespace unpacker
