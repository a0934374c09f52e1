/*
 * Runs the decoder on a worker thread that fills a ring of blocks while the reader empties them in
 * the same order. Two counts that only grow, filled_ and taken_, say whose turn it is: equal means
 * empty, kBlocks apart means full. One lock guards them, and one condition variable wakes either
 * side.
 */
#include "read_ahead.h"

#include <algorithm>
#include <cstring>

namespace unpacker {

using win::Locked;

ReadAhead::ReadAhead(ByteSource& source) : stream_(source) {
  // Without a thread of its own the reader decodes as it reads.
  thread_.reset(CreateThread(nullptr, 0, Work, this, 0, nullptr));
}

ReadAhead::~ReadAhead() {
  if (!thread_) return;
  {
    // Set under the lock, so that the worker cannot test it, miss the wake and then sleep for
    // good.
    Locked locked(lock_);
    stopping_ = true;
  }
  WakeAllConditionVariable(&changed_);
  WaitForSingleObject(thread_.get(), INFINITE);
}

DWORD WINAPI ReadAhead::Work(void* self) {
  static_cast<ReadAhead*>(self)->Decode();
  return 0;
}

void ReadAhead::Decode() {
  for (;;) {
    Block* block;
    {
      Locked locked(lock_);
      while (filled_ - taken_ == kBlocks && !stopping_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
      if (stopping_) return;
      block = &blocks_[filled_ % kBlocks];
    }
    // The block is the worker's alone until it is counted as filled.
    std::exception_ptr failure;
    try {
      block->size = stream_.Read(block->data.data(), block->data.size());
    } catch (...) {
      failure = std::current_exception();
    }
    bool last;
    {
      Locked locked(lock_);
      if (failure) {
        failure_ = failure;
      } else {
        ++filled_;
      }
      // A short block marks the end, so a stream of exactly 1 MiB takes two full blocks and an
      // empty third.
      last = failure || block->size < block->data.size();
      ended_ = last;
    }
    WakeAllConditionVariable(&changed_);
    if (last) return;
  }
}

size_t ReadAhead::Read(unsigned char* buffer, size_t size) {
  if (!thread_) return stream_.Read(buffer, size);
  size_t done = 0;
  while (done < size) {
    {
      Locked locked(lock_);
      while (filled_ == taken_ && !ended_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
      if (filled_ == taken_) {
        if (failure_) std::rethrow_exception(failure_);
        break;  // the end of the stream
      }
    }
    // Needs no lock: only the reader changes taken_, and the worker leaves this block alone until
    // it is counted as taken.
    const Block& block = blocks_[taken_ % kBlocks];
    const size_t count = std::min(size - done, block.size - offset_);
    std::memcpy(buffer + done, block.data.data() + offset_, count);
    done += count;
    offset_ += count;
    if (offset_ == block.size) {
      offset_ = 0;
      {
        Locked locked(lock_);
        ++taken_;
      }
      WakeAllConditionVariable(&changed_);
    }
  }
  return done;
}

}  // namespace unpacker
