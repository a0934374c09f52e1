#pragma once
// Reading a tar archive, decoded, as a stream of entries. Portable: no file system, no windows.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_streams.h"

namespace unpacker {

struct Entry {
  enum class Kind { File, Folder, Link, Other };
  std::string name;  // as stored: UTF-8 bytes, "/" between parts
  Kind kind = Kind::File;
  char type = '0';   // the tar type flag, for messages about other kinds
  uint64_t size = 0; // bytes ReadData yields: a file with holes at its full size
};

// One stretch of a file with holes that the archive stores; what lies between is zeros.
struct SparseRegion {
  uint64_t offset = 0, size = 0;
};

// The tar layer: ustar and GNU headers, GNU long names, pax "path" and "size" records, and files
// with holes in all four of GNU tar's and bsdtar's forms (old GNU type "S", pax 0.0, 0.1, 1.0),
// each handed out as a plain file under its real name.
class TarReader {
 public:
  explicit TarReader(TarBytes& stream) : stream_(stream) {}

  // Moves to the next entry, skipping what is left of the current one's data. Returns false at the
  // archive's end marker. Throws Failure on a damaged header or an early end.
  bool Next(Entry& entry);

  // Reads the current entry's data; returns 0 once all of it has been read. A file with holes comes
  // out whole, zeros in its holes, without ever being held in memory.
  size_t ReadData(unsigned char* buffer, size_t size);

  // After Next has returned false: reads the rest of the stream, which must be zero padding, so that
  // the decoder's check of the whole stream has been made. Throws Failure if it fails.
  void Finish();

 private:
  void ReadBlock(unsigned char* block);
  size_t ReadStored(unsigned char* buffer, size_t size);
  void SkipData();
  std::string ReadSmallData(uint64_t size);
  void ReadOldGnuMap(const unsigned char* header, const std::string& name);
  void ReadMapFromData(const std::string& name);
  void StartSparse(const std::string& name, uint64_t realSize);

  TarBytes& stream_;
  uint64_t remaining_ = 0;  // stored data bytes of the current entry not yet read
  uint64_t padding_ = 0;    // zero bytes after them up to the next 512-byte block
  // A file with holes: its stored regions, the one reached, and how far its data has been handed out.
  bool sparse_ = false;
  std::vector<SparseRegion> regions_;
  size_t region_ = 0;
  uint64_t position_ = 0, realSize_ = 0;
};

}  // namespace unpacker
