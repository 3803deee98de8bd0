// A read-only file whose contents are spread over several ordinary files, the fragments, named
// in order with their sizes by a fragment list ("fragments"/"fragment" elements). Fragments
// are loaded on demand into 16 KiB pages, optionally decoded from the olbna code, and the most
// recently used ones stay in a cache that the file shares with its duplicates.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "system/file/s_file_interface.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace SSystem {

class SXMLDocument;

class SFragmentFile : public SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SFragmentFile)

 public:
  static constexpr uint64_t kPageSize = 16384;
  static constexpr int64_t kDefaultCacheLimit = 4;
  // The bytes the cache keeps (its newest fragment is kept whatever its size).
  static constexpr uint64_t kDefaultCacheBytes = 0x40000000;

  struct Fragment {
    int32_t encoded;  // 1: stored in the olbna code
    int64_t start;    // offset in the logical file
    int64_t size;
    SString file;     // null when the list names none
  };

  // The bytes of one fragment: whole pages, `length` of them valid. Immutable once loaded, so
  // readers and the cache share it.
  struct Pages {
    std::vector<std::unique_ptr<uint8_t[]>> pages;
    uint64_t length = 0;
  };

  struct CacheEntry {
    std::shared_ptr<const Pages> data;
    int64_t start;
    int64_t index;
  };

  // Shared by a fragment file and its duplicates; the last user deletes it.
  struct SharedCache {
    std::vector<CacheEntry> entries;  // most recently used first
    SCriticalSection lock;
    std::atomic<int32_t> users{1};
    int64_t limit = kDefaultCacheLimit;
    uint64_t byteLimit = kDefaultCacheBytes;
    std::unique_ptr<SFileOpener> directoryOpener;  // an opener the files read through, if owned here
    void Release();
  };

  SFragmentFile() = default;
  ~SFragmentFile() override;
  SFragmentFile(const SFragmentFile &) = delete;
  SFragmentFile &operator=(const SFragmentFile &) = delete;

  // Reads the fragment list from `list` (the caller keeps it) and makes the first fragment
  // current; fragments open through `opener`. 0 on success; 1 when the list cannot be read,
  // has no "fragments" element, no bytes, or its first fragment cannot be read.
  int32_t LoadFragmentList(SFileInterface *list, SFileOpener *opener, bool ownsOpener);
  // The same from a list already read.
  int32_t LoadFragmentTable(const SXMLDocument &document, SFileOpener *opener, bool ownsOpener);
  // Makes the fragment holding the position current: 0, or 1 when there is none or it
  // cannot be read.
  int32_t LoadFragment(int64_t position);
  // A limit above 0 replaces the number of fragments the cache keeps.
  void SetCacheLimit(int64_t limit);
  // A limit above 0 replaces the bytes the cache keeps, whatever its number of fragments
  // allows; the newest fragment stays whatever its size.
  void SetCacheByteLimit(uint64_t bytes);
  // Hands an opener to the shared cache, which deletes it with its last user.
  void AdoptOpener(SFileOpener *opener);

  SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *, uint64_t) override { return 0; }
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return static_cast<uint64_t>(length_); }
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  int32_t SetEndOfFile() override { return 1; }

  uint32_t GetFragmentCount() const { return static_cast<uint32_t>(fragments_.size()); }
  const Fragment &GetFragment(uint32_t index) const { return fragments_[index]; }
  size_t GetCachedFragmentCount() const;

 private:
  void ReleaseCache();
  void ClearCurrent();
  uint64_t CurrentLength() const { return current_ ? current_->length : 0; }
  // Reads the fragment's file into new pages; null when it cannot be opened.
  std::shared_ptr<const Pages> ReadFragment(const Fragment &fragment);

  SharedCache *cache_ = nullptr;
  std::shared_ptr<const Pages> current_;  // the current fragment's bytes
  uint64_t bufferPosition_ = 0;           // read position inside the current fragment
  int64_t currentStart_ = 0;
  std::vector<Fragment> fragments_;
  int64_t length_ = 0;
  SFileOpener *opener_ = nullptr;
  bool ownsOpener_ = false;
};

}  // namespace SSystem
