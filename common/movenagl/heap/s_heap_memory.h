// The engine's page heap: small requests first-fit from 64 KiB standard pages in 8-byte units,
// large requests on pages of their own; empty pages go back to the system except one spare.
// Pages come from a mapping source that tests can replace (and make fail).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bsl_object.h"
#include "system/thread/s_critical_section.h"

namespace SSystem {

// Where pages come from: anonymous private read/write mappings by default.
struct HeapPageSource {
  void *(*map)(std::size_t length, void *context);  // null on failure
  void (*unmap)(void *address, std::size_t length, void *context);
  void *context;
  std::size_t pageSize;  // 0: ask the system
};
const HeapPageSource *SystemHeapPageSource();

struct HeapMapping;

class SHeapMemory : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SHeapMemory)

 public:
  // Largest payload a block can describe (28-bit unit field).
  static constexpr uint64_t kMaxPayload = 0x0FFFFFFFull * 8;

  // A heap over source (null: the system's); null when its page index cannot be mapped.
  static SHeapMemory *Create(const HeapPageSource *source = nullptr);
  // Unmaps every page, the spare page and the page index.
  ~SHeapMemory() override;
  SHeapMemory(const SHeapMemory &) = delete;
  SHeapMemory &operator=(const SHeapMemory &) = delete;

  // Bit 0 of quiet suppresses the out-of-memory box.
  void *Allocate(uint64_t size, uint32_t quiet);
  // Acts only on a valid in-use block of this heap.
  void Free(void *address);
  // Resizes in place when it can, else moves; null (old block kept) when it cannot.
  void *Reallocate(void *address, uint64_t size);
  // Whether the address lies in a data area of this heap.
  bool Owns(const void *address);
  // Payload size of an in-use block, 0 for anything else.
  uint64_t BlockPayloadSize(const void *address);

  uint64_t GetPageSize() const { return pageSize_; }
  uint64_t GetStandardPageLength() const { return standardPageLength_; }
  uint64_t GetMappedBytes();
  uint64_t GetPeakMappedBytes();
  bool HasSparePage();
  // Blocks in use over all pages; also checks every page's block chain (false on damage).
  bool CountUsedBlocks(uint64_t *count);

 private:
  explicit SHeapMemory(const HeapPageSource &source);
  HeapMapping *MapPage(uint64_t length, bool large, uint32_t quiet);
  HeapMapping *TryMapPage(uint64_t length, bool large);
  HeapMapping *FindPage(const void *address);
  bool RegisterPage(HeapMapping *page);
  void UnregisterPage(HeapMapping *page);
  void UnmapPage(HeapMapping *page);
  void UnlinkPage(HeapMapping **head, HeapMapping *page);
  void PushPage(HeapMapping **head, HeapMapping *page);
  void *AllocateLarge(uint64_t size, uint32_t quiet);

  SCriticalSection lock_;
  HeapPageSource source_;
  uint64_t pageSize_ = 0;
  uint64_t standardPageLength_ = 0;
  uint64_t mappedBytes_ = 0;
  uint64_t peakMappedBytes_ = 0;
  HeapMapping *smallPages_ = nullptr;
  HeapMapping *largePages_ = nullptr;
  HeapMapping *sparePage_ = nullptr;
  HeapMapping **pageIndex_ = nullptr;
  uint64_t pageIndexLength_ = 0;
  HeapMapping **sortedPages_ = nullptr;
  uint64_t sortedCount_ = 0;
  uint64_t sortedCapacity_ = 0;
  uint64_t sortedLength_ = 0;
};

}  // namespace SSystem
