// Files in memory behind the engine's stream hooks, so the file members of Array and
// Dictionary have somewhere to write and read in tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "rxs2/core/rxs_streams.h"

namespace rxs2test {

struct MemoryFiles {
  std::map<std::u16string, std::vector<uint8_t>> binary;
  std::map<std::u16string, std::u16string> text;
  // The modes the hooks were handed, in order.
  std::vector<std::u16string> modes;
  // Streams opened and not yet destructed.
  int open = 0;
  // A binary read stream gives at most this many bytes per read (a short read).
  uint32_t readLimit = UINT32_MAX;
};

inline MemoryFiles &Files() {
  static MemoryFiles files;
  return files;
}

class MemoryTextReader : public RXS::TextReadStream {
 public:
  explicit MemoryTextReader(std::u16string text) : text_(std::move(text)) { ++Files().open; }
  RXS::tRXSString Read(uint32_t) override {
    RXS::tRXSString s;
    s.Append(text_.c_str(), text_.size());
    return s;
  }
  void Destruct() override {
    --Files().open;
    delete this;
  }

 private:
  std::u16string text_;
};

class MemoryTextWriter : public RXS::TextWriteStream {
 public:
  explicit MemoryTextWriter(std::u16string name) : name_(std::move(name)) {
    ++Files().open;
    Files().text[name_].clear();
  }
  void Write(const RXS::tRXSString &text) override { Files().text[name_] += text.ToU16(); }
  void Destruct() override {
    --Files().open;
    delete this;
  }

 private:
  std::u16string name_;
};

class MemoryBinaryStream : public RXS::BinaryStream {
 public:
  MemoryBinaryStream(std::u16string name, bool write) : name_(std::move(name)), write_(write) {
    ++Files().open;
    if (write_) Files().binary[name_].clear();
  }
  uint64_t Seek(int64_t offset, int origin) override {
    int64_t base = origin == kSeekCurrent ? int64_t(position_) : origin == kSeekEnd ? int64_t(Bytes().size()) : 0;
    position_ = uint64_t(std::max<int64_t>(0, base + offset));
    return position_;
  }
  uint32_t Read(void *buffer, uint32_t length) override {
    std::vector<uint8_t> &b = Bytes();
    uint64_t left = position_ < b.size() ? b.size() - position_ : 0;
    uint32_t n = uint32_t(std::min<uint64_t>({left, length, Files().readLimit}));
    if (n) std::memcpy(buffer, b.data() + position_, n);
    position_ += n;
    return n;
  }
  uint32_t Write(const void *buffer, uint32_t length) override {
    std::vector<uint8_t> &b = Bytes();
    auto *p = static_cast<const uint8_t *>(buffer);
    b.insert(b.end(), p, p + length);
    position_ = b.size();
    return length;
  }
  uint64_t GetSize() override { return Bytes().size(); }
  void Destruct() override {
    --Files().open;
    delete this;
  }

 private:
  std::vector<uint8_t> &Bytes() { return Files().binary[name_]; }
  std::u16string name_;
  bool write_;
  uint64_t position_ = 0;
};

// Installs the memory files and empties them; a name never written opens no read stream.
inline void InstallMemoryStreams() {
  Files() = MemoryFiles();
  RXS::tRXSStreamHooks hooks;
  hooks.TextRead = [](const RXS::tRXSString &name, const RXS::tRXSString &mode) -> RXS::TextReadStream * {
    Files().modes.push_back(mode.ToU16());
    auto it = Files().text.find(name.ToU16());
    return it == Files().text.end() ? nullptr : new MemoryTextReader(it->second);
  };
  hooks.TextWrite = [](const RXS::tRXSString &name, const RXS::tRXSString &mode) -> RXS::TextWriteStream * {
    Files().modes.push_back(mode.ToU16());
    return new MemoryTextWriter(name.ToU16());
  };
  hooks.BinaryRead = [](const RXS::tRXSString &name, const RXS::tRXSString &mode) -> RXS::BinaryStream * {
    Files().modes.push_back(mode.ToU16());
    if (!Files().binary.count(name.ToU16())) return nullptr;
    return new MemoryBinaryStream(name.ToU16(), false);
  };
  hooks.BinaryWrite = [](const RXS::tRXSString &name, const RXS::tRXSString &mode) -> RXS::BinaryStream * {
    Files().modes.push_back(mode.ToU16());
    return new MemoryBinaryStream(name.ToU16(), true);
  };
  RXS::InstallStreamHooks(hooks);
}

inline void RemoveMemoryStreams() { RXS::InstallStreamHooks(RXS::tRXSStreamHooks{}); }

}  // namespace rxs2test
