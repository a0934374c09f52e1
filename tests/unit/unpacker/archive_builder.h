#pragma once
// Tiny archives made in memory for the unpacker's tests, an output that records what lands, and a
// comparison of what landed that fits a failure's message.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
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
#include "messages.h"
#include "path_rules.h"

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

inline std::string Gzip(const std::string& raw, int level = 9) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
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

// A target folder in memory that follows the same rules as the Windows one: entries go into a
// working folder first (names compared without case, as Windows does), and Keep moves them into
// the target as PlacingOf decides.
class MemoryTarget : public Output, public Reporter {
 public:
  std::map<std::string, std::string> files;  // in the target: name -> content; some may be there before
  std::vector<std::string> folders;          // in the target, in the order made; some may be there before
  std::vector<std::string> foreign;          // target names that lead elsewhere (unmarked links)
  std::map<std::string, std::string> open;   // files being written into the working folder
  std::vector<std::string> events;           // "create NAME", "complete NAME", "writing", "keep", "abandon"
  std::vector<std::string> refused, refusals, notWritten;
  Survey survey;                             // as Writing got it
  uint64_t cluster = 4096, freeRoom = UINT64_MAX;
  std::string failCreateOf, failWriteOf, failPlaceOf;  // names whose creation, writing or move fails
  uint64_t lastProgressBytes = 0, lastProgressFiles = 0;

  // What the working folder holds; empty once kept or abandoned.
  struct Staged {
    std::string name;  // as the entry that made it spelled it
    bool folder;
    std::string content;
  };
  std::map<std::string, Staged> staged;  // by folded name

  size_t RootUnits() const override { return 20; }
  uint64_t ClusterSize() const override { return cluster; }
  uint64_t FreeRoom() const override { return freeRoom; }

  std::string MakeFolder(const std::vector<std::string>& parts) override { return Reach(parts, parts.size()); }

  std::unique_ptr<OutputFile> Create(const std::vector<std::string>& parts, uint64_t, std::string& refusal) override {
    const std::string name = Join(parts);
    events.push_back("create " + name);
    refusal = Reach(parts, parts.size() - 1);
    if (!refusal.empty()) return nullptr;
    const auto found = staged.find(Folded(name));
    if (found != staged.end()) {
      const std::string& foundName = found->second.name;
      switch (RepeatOf(parts.back(), foundName.substr(foundName.rfind('/') + 1), false, found->second.folder)) {
        case Repeat::OtherName: refusal = OtherNameRefusal(foundName); return nullptr;
        case Repeat::OtherKind: Erase(name); break;
        case Repeat::Same: break;
      }
    }
    if (name == failCreateOf) throw Failure(Failure::Kind::Write, "cannot create");
    staged[Folded(name)] = {name, false, ""};
    return std::make_unique<File>(*this, name);
  }

  Placed Keep(Reporter& reporter) override {
    events.push_back("keep");
    Placed placed;
    std::vector<std::string> skipped;  // folders not placed: nothing below them is
    for (const auto& [key, item] : staged) {
      const std::string& name = item.name;
      bool below = false;
      for (const std::string& folder : skipped) below = below || key.compare(0, folder.size() + 1, folder + "/") == 0;
      if (below) continue;
      const Held held = HeldAt(name);
      Placing placing = PlacingOf(item.folder, held);
      if (name == failPlaceOf) placing = Placing::CannotTake;
      if (placing == Placing::CannotTake) {
        reporter.NotWritten(Split(name), "cannot take");
        ++placed.notWritten;
        if (item.folder) skipped.push_back(key);
        continue;
      }
      if (placing == Placing::RemoveOld) {
        files.erase(name);
        folders.erase(std::remove(folders.begin(), folders.end(), name), folders.end());
      }
      if (item.folder) {
        if (placing != Placing::Merge) folders.push_back(name);
      } else {
        files[name] = item.content;
        ++placed.files;
        placed.bytes += item.content.size();
      }
    }
    staged.clear();
    return placed;
  }

  void Abandon() override {
    events.push_back("abandon");
    staged.clear();
  }

  void Refused(const std::string& name, const std::string& reason) override {
    refused.push_back(name);
    refusals.push_back(reason);
  }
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
  static std::string Folded(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  }
  static std::vector<std::string> Split(const std::string& name) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= name.size();) {
      const size_t end = std::min(name.find('/', start), name.size());
      parts.push_back(name.substr(start, end - start));
      start = end + 1;
    }
    return parts;
  }

  // Makes the folders parts[0, count) in the working folder; why the entry is refused, or nothing.
  std::string Reach(const std::vector<std::string>& parts, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) {
      path += (i ? "/" : "") + parts[i];
      const auto found = staged.find(Folded(path));
      if (found == staged.end()) {
        staged[Folded(path)] = {path, true, ""};
        continue;
      }
      const std::string& foundName = found->second.name;
      switch (RepeatOf(parts[i], foundName.substr(foundName.rfind('/') + 1), true, found->second.folder)) {
        case Repeat::OtherName: return OtherNameRefusal(foundName);
        case Repeat::OtherKind: found->second = {path, true, ""}; break;
        case Repeat::Same: break;
      }
    }
    return {};
  }

  // A staged folder or file with everything below it.
  void Erase(const std::string& name) {
    const std::string key = Folded(name);
    for (auto item = staged.begin(); item != staged.end();) {
      item = item->first == key || item->first.compare(0, key.size() + 1, key + "/") == 0 ? staged.erase(item)
                                                                                           : std::next(item);
    }
  }

  Held HeldAt(const std::string& name) const {
    const std::string key = Folded(name);
    for (const std::string& link : foreign) {
      if (Folded(link) == key) return Held::Foreign;
    }
    for (const auto& [file, content] : files) {
      if (Folded(file) == key) return Held::File;
    }
    for (const std::string& folder : folders) {
      if (Folded(folder) != key) continue;
      for (const auto& [file, content] : files) {
        if (Folded(file).compare(0, key.size() + 1, key + "/") == 0) return Held::Folder;
      }
      for (const std::string& inner : folders) {
        if (Folded(inner).compare(0, key.size() + 1, key + "/") == 0) return Held::Folder;
      }
      return Held::EmptyFolder;
    }
    return Held::Nothing;
  }

  class File : public OutputFile {
   public:
    File(MemoryTarget& target, std::string name) : target_(target), name_(std::move(name)) { target_.open[name_]; }
    ~File() override { target_.open.erase(name_); }
    void Write(const unsigned char* data, size_t size) override {
      if (name_ == target_.failWriteOf) throw Failure(Failure::Kind::Write, "disk full");
      target_.open[name_].append(reinterpret_cast<const char*>(data), size);
    }
    void Complete() override {
      target_.events.push_back("complete " + name_);
      target_.staged[Folded(name_)].content = target_.open[name_];
    }

   private:
    MemoryTarget& target_;
    std::string name_;
  };
};

// Equal bytes; else where they first differ. Files here run to megabytes, too long to print whole.
inline ::testing::AssertionResult SameBytes(const std::string& found, const std::string& expected) {
  if (found == expected) return ::testing::AssertionSuccess();
  const size_t at = static_cast<size_t>(
      std::mismatch(found.begin(), found.end(), expected.begin(), expected.end()).first - found.begin());
  const auto byteAt = [at](const std::string& bytes) {
    if (at >= bytes.size()) return std::string("its end");
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned char>(bytes[at]));
    return std::string(text);
  };
  return ::testing::AssertionFailure() << found.size() << " bytes where " << expected.size()
                                       << " are expected; they first differ at byte " << at << ": "
                                       << byteAt(found) << " where " << byteAt(expected) << " is expected";
}

}  // namespace unpacker::testing
