#pragma once
// Reading a gzip-compressed tar archive as a stream of entries. Portable: no file system, no windows.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace unpacker {

// A failure that ends the whole run. The message is UTF-8 and ready for the user; the system's error
// code, when the system gave one, chooses the advice that follows it.
class Failure : public std::runtime_error {
 public:
  enum class Kind { Truncated, Corrupt, Read, Write, NoRoom, Interrupted, Tampered };
  Failure(Kind kind, const std::string& message, uint32_t systemCode = 0)
      : std::runtime_error(message), kind_(kind), systemCode_(systemCode) {}
  Kind kind() const { return kind_; }
  uint32_t systemCode() const { return systemCode_; }

 private:
  Kind kind_;
  uint32_t systemCode_;
};

// Where the compressed bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes and returns how many; 0 only at the end. Throws Failure(Read).
  virtual size_t Read(unsigned char* buffer, size_t size) = 0;
};

// The tar bytes of an archive, inflated.
class TarBytes {
 public:
  virtual ~TarBytes() = default;
  // Fills `buffer` completely unless the stream ends first; returns the count. Throws Failure when
  // the input ends inside a member or is not gzip data.
  virtual size_t Read(unsigned char* buffer, size_t size) = 0;
};

// Inflates one gzip member or several in a row, and accepts zero bytes after the last one (tapes and
// some copy tools pad files so). zlib checks each member's CRC and length as its trailer goes by, so
// corrupt data is certain to be noticed only once the stream has been read to its end (see
// TarReader::Finish).
class GzipStream : public TarBytes {
 public:
  explicit GzipStream(ByteSource& source);
  ~GzipStream() override;
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  size_t Read(unsigned char* buffer, size_t size) override;

 private:
  void SkipPadding();

  struct State;
  ByteSource& source_;
  std::unique_ptr<State> state_;
};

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
  // the gzip trailer's check has been made. Throws Failure if it fails.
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

// An archive, read once from its first byte.
class Archive {
 public:
  virtual ~Archive() = default;
  virtual std::unique_ptr<TarBytes> Open() = 0;
};

// A compressed archive decoded by `Stream` (a TarBytes made from a ByteSource).
template <class Stream>
class CompressedArchiveOf : public Archive {
 public:
  explicit CompressedArchiveOf(ByteSource& source) : source_(source) {}
  std::unique_ptr<TarBytes> Open() override { return std::make_unique<Stream>(source_); }

 private:
  ByteSource& source_;
};

// Inflated as it is read, in the caller's thread.
using GzipArchive = CompressedArchiveOf<GzipStream>;

}  // namespace unpacker
