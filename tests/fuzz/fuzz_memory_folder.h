// A folder held in memory for the fuzz targets whose readers open files by path: files are
// found by name (letter case and the kind of separator do not matter), read, and written or
// created anew; nothing ever reaches the disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "system/file/s_file_interface.h"
#include "system/file/s_file_opener.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// A growable file over bytes it shares with the folder.
class MemoryFile : public SSystem::SFileInterface {
 public:
  // Holds a share of the bytes, so an open file keeps working after the folder drops or replaces
  // its entry.
  explicit MemoryFile(std::shared_ptr<Bytes> bytes) : bytes_(std::move(bytes)) {}
  // The copy sees the same bytes but moves its own position, starting from the current one.
  SSystem::SFileInterface *Duplicate() override {
    auto *copy = new MemoryFile(bytes_);
    copy->position_ = position_;
    return copy;
  }
  uint64_t Read(void *buffer, uint64_t count) override {
    // Another handle may have shortened the shared bytes below this position; without this test
    // the subtraction below would wrap.
    if (position_ >= bytes_->size()) return 0;
    const uint64_t n = std::min<uint64_t>(count, bytes_->size() - position_);
    std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
    return n;
  }
  // All or nothing: a refused write changes neither bytes nor position. Testing count first keeps
  // kMaxFile - count from wrapping.
  uint64_t Write(const void *buffer, uint64_t count) override {
    // Files this small are all a fuzz run needs; more is refused like a full disc.
    if (count > kMaxFile || position_ > kMaxFile - count) return 0;
    // Grows only when the write ends past the last byte: 4 bytes at position 8 of a 10-byte file
    // make it 12, while an overwrite in the middle keeps the tail.
    if (bytes_->size() < position_ + count) bytes_->resize(position_ + count);
    std::memcpy(bytes_->data() + position_, buffer, count);
    position_ += count;
    return count;
  }
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return bytes_->size(); }
  // Targets past the end stop at the end: in a 10-byte file, SeekEnd with -4 gives 6 and with 5
  // gives 10. A negative or overflowing target returns 0 and leaves the position alone, so 0 alone
  // does not tell failure from a seek to the start.
  uint64_t Seek(int64_t offset, int32_t origin) override {
    int64_t base = origin == SSystem::SeekCurrent ? static_cast<int64_t>(position_)
                   : origin == SSystem::SeekEnd   ? static_cast<int64_t>(bytes_->size())
                                                  : 0;
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) return 0;
    position_ = std::min<uint64_t>(static_cast<uint64_t>(target), bytes_->size());
    return position_;
  }
  uint64_t GetPosition() override { return position_; }
  // Resizes the shared bytes, so every handle on them sees the new length.
  int32_t SetEndOfFile() override {
    bytes_->resize(position_);
    return 0;
  }

  static constexpr uint64_t kMaxFile = uint64_t{16} << 20;

 private:
  std::shared_ptr<Bytes> bytes_;
  uint64_t position_ = 0;
};

class MemoryFolder : public SSystem::SFileOpener {
 public:
  // Stores a new array instead of overwriting the old one; files already open keep the earlier
  // contents.
  void Put(const std::u16string &path, const uint8_t *data, size_t size) {
    files_[Key(path)] = std::make_shared<Bytes>(data, data + size);
  }
  void Put(const std::u16string &path, const std::string &text) {
    Put(path, reinterpret_cast<const uint8_t *>(text.data()), text.size());
  }
  void Clear() { files_.clear(); }
  // The pointer is borrowed and can dangle once the entry is replaced or removed. Null means no
  // such file; an empty file gives an empty array.
  const Bytes *Find(const std::u16string &path) const {
    auto found = files_.find(Key(path));
    return found == files_.end() ? nullptr : found->second.get();
  }

  // Each call returns a new object positioned at 0. Flags other than OpenCreate have no effect.
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override {
    const std::u16string key = Key(path);
    if (key.empty()) return nullptr;
    auto found = files_.find(key);
    if ((flags & SSystem::OpenCreate) != 0) {
      // The limit applies to new names only; an existing file can still be created anew when the
      // folder is full.
      if (files_.size() >= kMaxFiles && found == files_.end()) return nullptr;
      auto bytes = std::make_shared<Bytes>();
      files_[key] = bytes;
      return new MemoryFile(bytes);
    }
    return found == files_.end() ? nullptr : new MemoryFile(found->second);
  }
  bool IsExisting(const wchar_t *path) override { return files_.count(Key(path)) != 0; }
  // Returns 0 when found and 1 when not, in which case status is left untouched.
  int32_t GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) override {
    auto found = files_.find(Key(path));
    if (found == files_.end()) return 1;
    status = SSystem::FileStatus{};
    status.flags = SSystem::FileStatusSize;
    status.size = found->second->size();
    return 0;
  }
  // Lists nothing, whatever the folder holds, and clears entries the caller's array had before.
  void EnumerateFiles(SSystem::SStringArray &files, const wchar_t *) override {
    files.RemoveBetween(0, files.GetLength());
  }
  void EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *) override {
    directories.RemoveBetween(0, directories.GetLength());
  }
  // Removes the name only; the bytes live on while a handle shares them.
  int32_t DeleteFile(const wchar_t *path) override { return files_.erase(Key(path)) != 0 ? 0 : 1; }
  // Directories are not recorded, since a path is just a key; success lets callers go on to create
  // files beneath.
  int32_t CreateDirectory(const wchar_t *, uint64_t) override { return 0; }

 private:
  static constexpr size_t kMaxFiles = 64;

  // Takes wchar_t and char16_t paths alike, so both find the same entry: "Dir\A.TXT" becomes
  // "dir/a.txt". Only ASCII letters are folded, and null gives an empty key.
  template <class Char>
  static std::u16string Key(const Char *path) {
    std::u16string key;
    for (; path != nullptr && *path != 0; ++path) {
      char16_t c = static_cast<char16_t>(*path);
      if (c == u'\\') c = u'/';
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      key += c;
    }
    return key;
  }
  static std::u16string Key(const std::u16string &path) { return Key(path.c_str()); }

  std::map<std::u16string, std::shared_ptr<Bytes>> files_;
};

}  // namespace fuzz
