#pragma once
// Tiny archives made in memory for the unpacker's tests, and an output that records what lands.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "extract.h"

namespace unpacker::testing {

struct TarEntry {
  TarEntry(std::string name, char type, std::string data, std::string prefix = {})
      : name(std::move(name)), type(type), data(std::move(data)), prefix(std::move(prefix)) {}
  std::string name;
  char type;
  std::string data;
  std::string prefix;  // the ustar name prefix
};

// The header of an entry whose data is `size` bytes (the entry's own data unless given).
inline std::string TarHeader(const TarEntry& entry, unsigned long long size) {
  std::string header(512, '\0');
  auto put = [&](size_t offset, const std::string& text) { header.replace(offset, text.size(), text); };
  auto octal = [](unsigned long long value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llo", digits, value);
    return std::string(text);
  };
  put(0, entry.name.substr(0, 100));
  put(100, "0000644");
  put(108, "0000000");
  put(116, "0000000");
  put(124, octal(size, 11));
  put(136, octal(0, 11));
  put(148, "        ");
  header[156] = entry.type;
  put(257, std::string("ustar\0" "00", 8));
  put(345, entry.prefix);
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  put(148, octal(sum, 6));
  header[154] = '\0';
  return header;
}

inline std::string TarHeader(const TarEntry& entry) { return TarHeader(entry, entry.data.size()); }

// The entries in tar form, each padded to whole blocks, with the two zero blocks that end it.
inline std::string Tar(const std::vector<TarEntry>& entries, bool endMarker = true) {
  std::string tar;
  for (const TarEntry& entry : entries) {
    tar += TarHeader(entry) + entry.data;
    tar.append((512 - entry.data.size() % 512) % 512, '\0');
  }
  if (endMarker) tar.append(1024, '\0');
  return tar;
}

// A GNU long-name entry: the next entry's name, whatever its length.
inline TarEntry LongName(const std::string& name) { return {"././@LongLink", 'L', name + '\0'}; }

// A pax extended header with one record; its length counts its own digits.
inline TarEntry Pax(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return {"PaxHeader", 'x', std::to_string(length) + body};
}

inline std::string Gzip(const std::string& raw) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  std::string out(deflateBound(&z, raw.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::string TarGz(const std::vector<TarEntry>& entries) { return Gzip(Tar(entries)); }

// Hands out the bytes a few at a time, so every boundary inside the readers gets crossed.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, size_t chunk = 7) : bytes_(std::move(bytes)), chunk_(chunk) {}
  size_t Read(unsigned char* buffer, size_t size) override {
    const size_t got = std::min({size, chunk_, bytes_.size() - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, got);
    pos_ += got;
    return got;
  }
  void Rewind() override {
    pos_ = 0;
    ++rewinds;
  }
  int rewinds = 0;

 private:
  std::string bytes_;
  size_t chunk_;
  size_t pos_ = 0;
};

inline std::string Join(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// A target folder in memory: what has been written, in what order, and what is still incomplete.
class MemoryTarget : public Output, public Reporter {
 public:
  std::map<std::string, std::string> files;  // complete files: name -> content; some may be there before
  std::map<std::string, std::string> open;   // files being written
  std::vector<std::string> folders;          // made by the run and not taken away
  std::vector<std::string> events;           // "create NAME", "complete NAME", "target", "writing", "keep",
                                             // "abandon"
  std::vector<std::string> refused, notWritten;
  Survey survey;                             // as Writing got it
  uint64_t cluster = 4096, freeRoom = UINT64_MAX;
  std::string failCreateOf, failWriteOf;     // names whose creation or writing fails
  std::string declinedFolder;                // a folder that can be made only after Keep
  bool kept = false;
  uint64_t lastProgressBytes = 0, lastProgressFiles = 0;

  size_t RootUnits() const override { return 20; }
  uint64_t ClusterSize() const override { return cluster; }
  uint64_t FreeRoom() const override { return freeRoom; }
  void MakeTarget() override { events.push_back("target"); }
  // A folder that holds a file was there already.
  bool MakeFolder(const std::vector<std::string>& parts) override {
    if (!kept && Join(parts) == declinedFolder) return false;
    if (!Holds(Join(parts))) folders.push_back(Join(parts));
    return true;
  }
  std::unique_ptr<OutputFile> Create(const std::vector<std::string>& parts, uint64_t, bool replace) override {
    const std::string name = Join(parts);
    events.push_back("create " + name);
    if (!replace && (files.count(name) || open.count(name) || name == failCreateOf)) return nullptr;
    if (name == failCreateOf) throw Failure(Failure::Kind::Write, "in use");
    return std::make_unique<File>(*this, name);
  }
  void Keep() override {
    events.push_back("keep");
    kept = true;
  }
  // Folders made by the run go once nothing is in them.
  void Abandon() override {
    events.push_back("abandon");
    std::vector<std::string> left;
    for (const std::string& folder : folders) {
      if (Holds(folder)) left.push_back(folder);
    }
    folders = left;
  }

  void Refused(const std::string& name, const std::string&) override { refused.push_back(name); }
  void Writing(const Survey& s) override {
    events.push_back("writing");
    survey = s;
  }
  void Progress(uint64_t bytes, uint64_t filesDone, const std::vector<std::string>&) override {
    lastProgressBytes = bytes;
    lastProgressFiles = filesDone;
  }
  void NotWritten(const std::vector<std::string>& parts, const std::string&) override {
    notWritten.push_back(Join(parts));
  }

 private:
  bool Holds(const std::string& folder) const {
    for (const auto& [name, content] : files) {
      if (name.compare(0, folder.size() + 1, folder + "/") == 0) return true;
    }
    return false;
  }

  class File : public OutputFile {
   public:
    File(MemoryTarget& target, std::string name) : target_(target), name_(std::move(name)) {
      target_.files.erase(name_);  // replaced from the start
      target_.open[name_];
    }
    ~File() override { target_.open.erase(name_); }
    void Write(const unsigned char* data, size_t size) override {
      if (name_ == target_.failWriteOf) throw Failure(Failure::Kind::Write, "disk full");
      target_.open[name_].append(reinterpret_cast<const char*>(data), size);
    }
    void Complete() override {
      target_.events.push_back("complete " + name_);
      target_.files[name_] = target_.open[name_];
    }

   private:
    MemoryTarget& target_;
    std::string name_;
  };
};

}  // namespace unpacker::testing
