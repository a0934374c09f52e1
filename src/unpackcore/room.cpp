/*
 * Keeps a map of the files that remain as entries replace one another, with running totals of
 * their sizes and cluster-rounded room. AddFile and AddFolder first take out what the new entry
 * displaces, while RoomWith walks the same files on a copy of the total. Sums stay exact past 64
 * bits and are capped only when read.
 */
#include "room.h"

#include <algorithm>

namespace unpacker {

void RoomLedger::Sum::Add(uint64_t amount) {
  low += amount;
  // A sum smaller than the amount just added has wrapped, so a carry is counted.
  if (low < amount) ++wraps;
}

void RoomLedger::Sum::Subtract(uint64_t amount) {
  if (low < amount) --wraps;
  low -= amount;
}

uint64_t RoomLedger::RoomOf(uint64_t size) const {
  // Counting the remainder separately avoids adding to size, which could wrap: 4097 bytes in
  // clusters of 4096 make 1 + 1 = 2.
  const uint64_t clusters = size / cluster_ + (size % cluster_ != 0);
  return clusters > kBeyondAnyVolume / cluster_ ? kBeyondAnyVolume : clusters * cluster_;
}

std::string RoomLedger::Key(const std::vector<std::string>& parts, size_t count) {
  std::string key;
  for (size_t i = 0; i < count; ++i) key += (i ? "/" : "") + parts[i];
  return key;
}

template <class Visit>
void RoomLedger::ForEachReplaced(const std::vector<std::string>& parts, bool folder, Visit visit) const {
  // A file where the entry, or one of its folders, takes the name.
  for (size_t count = 1; count <= parts.size(); ++count) {
    const auto found = byName_.find(Key(parts, count));
    if (found != byName_.end()) visit(found);
  }
  if (folder || parts.empty()) return;
  // A file in place of a folder: what the folder held goes with it. Names below it sort together.
  const std::string below = Key(parts, parts.size()) + "/";
  for (auto item = byName_.lower_bound(below); item != byName_.end() && item->first.compare(0, below.size(), below) == 0;
       ++item) {
    visit(item);
  }
}

uint64_t RoomLedger::RoomWith(const std::vector<std::string>& parts, uint64_t size) const {
  Sum room = room_;
  ForEachReplaced(parts, false, [&room](Files::const_iterator item) { room.Subtract(item->second.room); });
  room.Add(RoomOf(size));
  return room.Saturated();
}

void RoomLedger::Remove(const std::vector<std::string>& parts, bool folder) {
  // Erasing waits until the walk is over, since it would invalidate the iterator ForEachReplaced
  // still has to advance.
  std::vector<Files::const_iterator> replaced;
  ForEachReplaced(parts, folder, [&replaced](Files::const_iterator item) { replaced.push_back(item); });
  for (const Files::const_iterator& item : replaced) {
    --files_;
    bytes_.Subtract(item->second.size);
    room_.Subtract(item->second.room);
    byName_.erase(item);
  }
}

void RoomLedger::AddFile(const std::vector<std::string>& parts, uint64_t size, bool written) {
  Remove(parts, false);
  const uint64_t room = RoomOf(size);
  byName_[Key(parts, parts.size())] = {size, room};
  ++files_;
  bytes_.Add(size);
  room_.Add(room);
  unwritten_ = unwritten_ || !written;
  // Taken after Remove, so a replaced file and its successor do not count together.
  peak_ = std::max(peak_, room_.Saturated());
}

void RoomLedger::AddFolder(const std::vector<std::string>& parts) { Remove(parts, true); }

}  // namespace unpacker
