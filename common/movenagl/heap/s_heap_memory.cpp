#include "common/movenagl/heap/s_heap_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "common/movenagl/heap/low_memory_handlers.h"
#include "system/platform/message_box.h"
#include "system/platform/trace.h"
#include "system/thread/thread_number.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SHeapMemory, "SSystem::SHeapMemory", BSLObject)

// The first 64 bytes of every mapping.
struct HeapPage {
  uint8_t *dataStart;
  uint64_t dataSize;
  uint8_t *freeHead;
  HeapPage *previous;
  HeapPage *next;
  uint8_t large;
  uint8_t padding[7];
  uint64_t length;
  uint64_t reserved;
};
static_assert(sizeof(HeapPage) == 64);

namespace {

constexpr uint32_t kFreeBit = 1u << 31;
constexpr uint32_t kLastBit = 1u << 30;
constexpr uint32_t kFirstBit = 1u << 29;
constexpr uint32_t kValidBit = 1u << 28;
constexpr uint32_t kUnitMask = 0x0FFFFFFF;
constexpr uint64_t kPageHeader = 64;
constexpr uint64_t kGranuleShift = 16;
constexpr uint64_t kIndexSlots = 65536;

struct BlockHeader {
  uint32_t word0;
  uint32_t previousUnits;
};

BlockHeader *Header(const uint8_t *payload) {
  return reinterpret_cast<BlockHeader *>(const_cast<uint8_t *>(payload) - 8);
}
uint64_t PayloadBytes(const uint8_t *payload) {
  return static_cast<uint64_t>(Header(payload)->word0 & kUnitMask) * 8;
}
uint8_t *FollowingBlock(uint8_t *payload) { return payload + PayloadBytes(payload) + 8; }
uint8_t *PrecedingBlock(uint8_t *payload) {
  return payload - 8 - static_cast<uint64_t>(Header(payload)->previousUnits) * 8;
}
bool IsFree(const uint8_t *payload) { return (Header(payload)->word0 & kFreeBit) != 0; }
bool IsLast(const uint8_t *payload) { return (Header(payload)->word0 & kLastBit) != 0; }
bool IsFirst(const uint8_t *payload) { return (Header(payload)->word0 & kFirstBit) != 0; }

int32_t &PreviousLink(uint8_t *payload) { return *reinterpret_cast<int32_t *>(payload); }
int32_t &NextLink(uint8_t *payload) { return *reinterpret_cast<int32_t *>(payload + 4); }
uint8_t *NextFree(uint8_t *payload) {
  const int32_t d = NextLink(payload);
  return d != 0 ? payload + d : nullptr;
}
uint8_t *PreviousFree(uint8_t *payload) {
  const int32_t d = PreviousLink(payload);
  return d != 0 ? payload + d : nullptr;
}
void SetNextFree(uint8_t *payload, uint8_t *next) {
  NextLink(payload) = next != nullptr ? static_cast<int32_t>(next - payload) : 0;
}
void SetPreviousFree(uint8_t *payload, uint8_t *previous) {
  PreviousLink(payload) = previous != nullptr ? static_cast<int32_t>(previous - payload) : 0;
}

void PushFree(HeapPage *page, uint8_t *payload) {
  SetPreviousFree(payload, nullptr);
  SetNextFree(payload, page->freeHead);
  if (page->freeHead != nullptr) SetPreviousFree(page->freeHead, payload);
  page->freeHead = payload;
}

void UnlinkFree(HeapPage *page, uint8_t *payload) {
  uint8_t *previous = PreviousFree(payload);
  uint8_t *next = NextFree(payload);
  if (previous != nullptr) {
    SetNextFree(previous, next);
  } else {
    page->freeHead = next;
  }
  if (next != nullptr) SetPreviousFree(next, previous);
  PreviousLink(payload) = 0;
  NextLink(payload) = 0;
}

bool RoundUp(uint64_t value, uint64_t unit, uint64_t *out) {
  const uint64_t rest = value % unit;
  if (rest == 0) {
    *out = value;
    return true;
  }
  if (value > UINT64_MAX - (unit - rest)) return false;
  *out = value + (unit - rest);
  return true;
}

void *SystemMap(std::size_t length, void *) {
  void *address =
      mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return address == MAP_FAILED ? nullptr : address;
}
void SystemUnmap(void *address, std::size_t length, void *) { munmap(address, length); }

const HeapPageSource kSystemSource{&SystemMap, &SystemUnmap, nullptr, 0};

}  // namespace

const HeapPageSource *SystemHeapPageSource() { return &kSystemSource; }

SHeapMemory::SHeapMemory(const HeapPageSource &source) : source_(source) {
  uint64_t size = source.pageSize;
  if (size == 0) {
    const long queried = sysconf(_SC_PAGESIZE);
    size = queried <= 0 ? 65536 : static_cast<uint64_t>(queried);
  }
  pageSize_ = size;
  standardPageLength_ = std::max<uint64_t>(pageSize_, 65536);
}

SHeapMemory *SHeapMemory::Create(const HeapPageSource *source) {
  auto *heap = new (std::nothrow) SHeapMemory(source != nullptr ? *source : kSystemSource);
  if (heap == nullptr) return nullptr;
  uint64_t length = (heap->pageSize_ + 0x7FFFF) / heap->pageSize_ * heap->pageSize_;
  if (length < kIndexSlots * sizeof(HeapPage *)) {
    RoundUp(kIndexSlots * sizeof(HeapPage *), heap->pageSize_, &length);
  }
  heap->pageIndex_ = static_cast<HeapPage **>(heap->source_.map(length, heap->source_.context));
  if (heap->pageIndex_ == nullptr) {
    delete heap;
    return nullptr;
  }
  heap->pageIndexLength_ = length;
  std::memset(heap->pageIndex_, 0, kIndexSlots * sizeof(HeapPage *));
  return heap;
}

SHeapMemory::~SHeapMemory() {
  for (HeapPage **list : {&smallPages_, &largePages_}) {
    while (*list != nullptr) {
      HeapPage *page = *list;
      *list = page->next;
      source_.unmap(page, page->length, source_.context);
    }
  }
  if (sparePage_ != nullptr) source_.unmap(sparePage_, sparePage_->length, source_.context);
  if (sortedPages_ != nullptr) source_.unmap(sortedPages_, sortedLength_, source_.context);
  if (pageIndex_ != nullptr) source_.unmap(pageIndex_, pageIndexLength_, source_.context);
}

uint64_t SHeapMemory::GetMappedBytes() {
  SCriticalSection::ScopedLock hold(&lock_);
  return mappedBytes_;
}
uint64_t SHeapMemory::GetPeakMappedBytes() {
  SCriticalSection::ScopedLock hold(&lock_);
  return peakMappedBytes_;
}
bool SHeapMemory::HasSparePage() {
  SCriticalSection::ScopedLock hold(&lock_);
  return sparePage_ != nullptr;
}

// Maps and prepares a page without registering it: one free block over the data area.
HeapPage *SHeapMemory::TryMapPage(uint64_t length, bool large) {
  auto *page = static_cast<HeapPage *>(source_.map(length, source_.context));
  if (page == nullptr) return nullptr;
  page->dataStart = reinterpret_cast<uint8_t *>(page) + kPageHeader;
  page->dataSize = (length - kPageHeader) & ~uint64_t{7};
  page->previous = nullptr;
  page->next = nullptr;
  page->large = large ? 1 : 0;
  page->length = length;
  uint8_t *payload = page->dataStart + 8;
  BlockHeader *header = Header(payload);
  header->word0 = kFreeBit | kLastBit | kFirstBit | kValidBit |
                  static_cast<uint32_t>((page->dataSize - 8) / 8);
  header->previousUnits = 0;
  PreviousLink(payload) = 0;
  NextLink(payload) = 0;
  page->freeHead = payload;
  return page;
}

// Maps a page, retrying once after the low-memory handlers run; a failure is traced and,
// unless quiet, offered to the user (Retry / Cancel). Runs without the heap lock.
HeapPage *SHeapMemory::MapPage(uint64_t length, bool large, uint32_t quiet) {
  for (;;) {
    HeapPage *page = TryMapPage(length, large);
    if (page != nullptr) return page;
    CallLowMemoryHandlers();
    page = TryMapPage(length, large);
    if (page != nullptr) return page;
    Trace("Failed to AllocatePage(%d) by thread #%08X\n", static_cast<int>(length),
          static_cast<unsigned>(ThreadNumber()));
    if ((quiet & 1) != 0) return nullptr;
    if (MessageBox(L"メモリを確保できませんでした", L"エラー", kMessageBoxRetryCancel) !=
        kMessageBoxIdRetry) {
      return nullptr;
    }
  }
}

bool SHeapMemory::RegisterPage(HeapPage *page) {
  if (sortedCount_ == sortedCapacity_) {
    uint64_t length = 0;
    if (!RoundUp(sortedCapacity_ * sizeof(HeapPage *), pageSize_, &length)) return false;
    length += pageSize_;
    auto *grown = static_cast<HeapPage **>(source_.map(length, source_.context));
    if (grown == nullptr) return false;
    if (sortedCount_ != 0) std::memcpy(grown, sortedPages_, sortedCount_ * sizeof(HeapPage *));
    if (sortedPages_ != nullptr) source_.unmap(sortedPages_, sortedLength_, source_.context);
    sortedPages_ = grown;
    sortedLength_ = length;
    sortedCapacity_ = length / sizeof(HeapPage *);
  }
  const uintptr_t first = reinterpret_cast<uintptr_t>(page) >> kGranuleShift;
  const uintptr_t last = (reinterpret_cast<uintptr_t>(page) + page->length - 1) >> kGranuleShift;
  for (uintptr_t granule = first; granule <= last; ++granule) {
    HeapPage *&slot = pageIndex_[granule % kIndexSlots];
    if (slot == nullptr) slot = page;
  }
  HeapPage **position = std::lower_bound(sortedPages_, sortedPages_ + sortedCount_, page);
  std::memmove(position + 1, position,
               (sortedPages_ + sortedCount_ - position) * sizeof(HeapPage *));
  *position = page;
  ++sortedCount_;
  mappedBytes_ += page->length;
  peakMappedBytes_ = std::max(peakMappedBytes_, mappedBytes_);
  return true;
}

void SHeapMemory::UnregisterPage(HeapPage *page) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(page) >> kGranuleShift;
  const uintptr_t last = (reinterpret_cast<uintptr_t>(page) + page->length - 1) >> kGranuleShift;
  for (uintptr_t granule = first; granule <= last; ++granule) {
    HeapPage *&slot = pageIndex_[granule % kIndexSlots];
    if (slot == page) slot = nullptr;
  }
  HeapPage **position = std::lower_bound(sortedPages_, sortedPages_ + sortedCount_, page);
  if (position != sortedPages_ + sortedCount_ && *position == page) {
    std::memmove(position, position + 1,
                 (sortedPages_ + sortedCount_ - position - 1) * sizeof(HeapPage *));
    --sortedCount_;
  }
  mappedBytes_ -= page->length;
}

void SHeapMemory::UnmapPage(HeapPage *page) {
  UnregisterPage(page);
  source_.unmap(page, page->length, source_.context);
}

HeapPage *SHeapMemory::FindPage(const void *address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  auto holds = [at](const HeapPage *page) {
    const auto start = reinterpret_cast<uintptr_t>(page->dataStart);
    return at >= start && at - start < page->dataSize;
  };
  HeapPage *&slot = pageIndex_[(at >> kGranuleShift) % kIndexSlots];
  if (slot != nullptr && holds(slot)) return slot;
  HeapPage **end = sortedPages_ + sortedCount_;
  HeapPage **above = std::upper_bound(sortedPages_, end, reinterpret_cast<HeapPage *>(at),
                                      [](const HeapPage *a, const HeapPage *b) { return a < b; });
  if (above == sortedPages_) return nullptr;
  HeapPage *page = *(above - 1);
  if (!holds(page)) return nullptr;
  slot = page;
  return page;
}

bool SHeapMemory::Owns(const void *address) {
  if (address == nullptr) return false;
  SCriticalSection::ScopedLock hold(&lock_);
  return FindPage(address) != nullptr;
}

void SHeapMemory::UnlinkPage(HeapPage **head, HeapPage *page) {
  if (page->previous != nullptr) {
    page->previous->next = page->next;
  } else if (*head == page) {
    *head = page->next;
  }
  if (page->next != nullptr) page->next->previous = page->previous;
  page->previous = nullptr;
  page->next = nullptr;
}

void SHeapMemory::PushPage(HeapPage **head, HeapPage *page) {
  page->previous = nullptr;
  page->next = *head;
  if (*head != nullptr) (*head)->previous = page;
  *head = page;
}

uint8_t *SHeapMemory::FindFreeBlock(HeapPage *page, uint64_t size) {
  for (uint8_t *payload = page->freeHead; payload != nullptr; payload = NextFree(payload)) {
    if (PayloadBytes(payload) >= size) return payload;
  }
  return nullptr;
}

// Takes units from the free block: whole when the rest could not hold a header and a 32-byte
// payload, else cut from its end.
void *SHeapMemory::TakeBlock(HeapPage *page, uint8_t *payload, uint64_t units) {
  const uint64_t have = PayloadBytes(payload);
  const uint64_t need = units * 8;
  BlockHeader *header = Header(payload);
  if (have - need < 40) {
    UnlinkFree(page, payload);
    header->word0 &= ~kFreeBit;
    return payload;
  }
  const uint64_t restUnits = (have - need - 8) / 8;
  const uint32_t last = header->word0 & kLastBit;
  header->word0 = (header->word0 & (kFreeBit | kFirstBit | kValidBit)) |
                  static_cast<uint32_t>(restUnits);
  uint8_t *taken = payload + restUnits * 8 + 8;
  BlockHeader *takenHeader = Header(taken);
  takenHeader->word0 = static_cast<uint32_t>(units) | kValidBit | last;
  takenHeader->previousUnits = static_cast<uint32_t>(restUnits);
  if (last == 0) Header(FollowingBlock(taken))->previousUnits = static_cast<uint32_t>(units);
  return taken;
}

void *SHeapMemory::AllocateLarge(uint64_t size, uint32_t quiet) {
  uint64_t length = 0;
  if (!RoundUp(size, 16, &length) || length > UINT64_MAX - 96 ||
      !RoundUp(length + 96, pageSize_, &length) || length - 72 > kMaxPayload) {
    return nullptr;
  }
  HeapPage *page = MapPage(length, true, quiet);
  if (page == nullptr) return nullptr;
  SCriticalSection::ScopedLock hold(&lock_);
  if (!RegisterPage(page)) {
    source_.unmap(page, page->length, source_.context);
    return nullptr;
  }
  PushPage(&largePages_, page);
  uint8_t *payload = page->freeHead;
  UnlinkFree(page, payload);
  Header(payload)->word0 &= ~kFreeBit;
  return payload;
}

void *SHeapMemory::Allocate(uint64_t size, uint32_t quiet) {
  if (size > kMaxPayload) return nullptr;
  if (size > standardPageLength_ - 112) return AllocateLarge(size, quiet);
  const uint64_t units = std::max<uint64_t>(1, (size + 7) / 8);
  SCriticalSection::ScopedLock hold(&lock_);
  for (HeapPage *page = smallPages_; page != nullptr; page = page->next) {
    if (uint8_t *payload = FindFreeBlock(page, size)) return TakeBlock(page, payload, units);
  }
  HeapPage *page = sparePage_;
  if (page != nullptr) {
    sparePage_ = nullptr;
  } else {
    uint64_t length = standardPageLength_;
    RoundUp(length, pageSize_, &length);
    // A standard page fails like a quiet large request: no box, no endless retry.
    page = MapPage(length, false, 1);
    if (page == nullptr) return nullptr;
    if (!RegisterPage(page)) {
      source_.unmap(page, page->length, source_.context);
      return nullptr;
    }
  }
  PushPage(&smallPages_, page);
  uint8_t *payload = FindFreeBlock(page, size);
  return payload != nullptr ? TakeBlock(page, payload, units) : nullptr;
}

// A block header is trusted only when it is valid, in use, inside its page and agrees with
// both neighbours; anything else (a second free, an interior pointer) is left alone.
bool SHeapMemory::IsValidUsedBlock(HeapPage *page, const uint8_t *payload) {
  const uint8_t *start = page->dataStart + 8;
  const uint8_t *end = page->dataStart + page->dataSize;
  if (payload < start || payload >= end || ((payload - start) & 7) != 0) return false;
  const BlockHeader *header = Header(payload);
  if ((header->word0 & (kValidBit | kFreeBit)) != kValidBit) return false;
  const uint64_t bytes = PayloadBytes(payload);
  if (bytes == 0 || bytes > static_cast<uint64_t>(end - payload)) return false;
  if ((header->word0 & kFirstBit) != 0) {
    if (payload != start || header->previousUnits != 0) return false;
  } else {
    const uint64_t back = static_cast<uint64_t>(header->previousUnits) * 8 + 8;
    if (header->previousUnits == 0 || back > static_cast<uint64_t>(payload - start)) return false;
    const uint8_t *previous = payload - back;
    const BlockHeader *before = Header(previous);
    if ((before->word0 & kValidBit) == 0 || (before->word0 & kLastBit) != 0 ||
        (before->word0 & kUnitMask) != header->previousUnits) {
      return false;
    }
  }
  const uint8_t *following = payload + bytes + 8;
  if ((header->word0 & kLastBit) != 0) return payload + bytes == end;
  if (following > end) return false;
  const BlockHeader *after = Header(following);
  return (after->word0 & kValidBit) != 0 && (after->word0 & kFirstBit) == 0 &&
         after->previousUnits == (header->word0 & kUnitMask);
}

void SHeapMemory::FreeBlock(HeapPage *page, uint64_t offset) {
  uint8_t *payload = page->dataStart + offset;
  if (!IsValidUsedBlock(page, payload)) return;
  BlockHeader *header = Header(payload);
  header->word0 |= kFreeBit;
  PushFree(page, payload);
  // Merge the free blocks that follow.
  while (!IsLast(payload)) {
    uint8_t *following = FollowingBlock(payload);
    if (!IsFree(following)) break;
    UnlinkFree(page, following);
    const uint32_t units = (header->word0 & kUnitMask) + (Header(following)->word0 & kUnitMask) + 1;
    header->word0 = (header->word0 & ~kUnitMask) | (Header(following)->word0 & ~kUnitMask) | units;
    if (!IsLast(payload)) Header(FollowingBlock(payload))->previousUnits = units;
  }
  // Merge into free blocks before, which keep their place in the list.
  while (!IsFirst(payload)) {
    uint8_t *previous = PrecedingBlock(payload);
    if (!IsFree(previous)) break;
    UnlinkFree(page, payload);
    BlockHeader *before = Header(previous);
    const uint32_t units = (before->word0 & kUnitMask) + (Header(payload)->word0 & kUnitMask) + 1;
    before->word0 = (before->word0 & ~kUnitMask) | (Header(payload)->word0 & ~kUnitMask) | units;
    payload = previous;
    header = before;
    if (!IsLast(payload)) Header(FollowingBlock(payload))->previousUnits = units;
  }
}

void SHeapMemory::Free(void *address) {
  if (address == nullptr) return;
  SCriticalSection::ScopedLock hold(&lock_);
  HeapPage *page = FindPage(address);
  if (page == nullptr) return;
  FreeBlock(page, static_cast<uint8_t *>(address) - page->dataStart);
  uint8_t *first = page->dataStart + 8;
  const bool empty = IsFree(first) && IsLast(first);
  if (page == sparePage_) return;
  if (page->large != 0) {
    if (!empty) return;
    UnlinkPage(&largePages_, page);
    UnmapPage(page);
    return;
  }
  UnlinkPage(&smallPages_, page);
  if (!empty) {
    PushPage(&smallPages_, page);
  } else if (sparePage_ == nullptr) {
    sparePage_ = page;
  } else {
    UnmapPage(page);
  }
}

int64_t SHeapMemory::ResizeBlock(HeapPage *page, uint64_t offset, uint64_t size) {
  uint8_t *payload = page->dataStart + offset;
  if (!IsValidUsedBlock(page, payload)) return -1;
  const uint64_t have = PayloadBytes(payload);
  if (have >= size) return static_cast<int64_t>(offset);
  const uint64_t units = std::max<uint64_t>(1, (size + 7) / 8);
  const uint64_t need = units * 8;
  BlockHeader *header = Header(payload);
  if (!IsLast(payload)) {
    uint8_t *following = FollowingBlock(payload);
    const uint64_t joined = have + 8 + PayloadBytes(following);
    if (IsFree(following) && joined >= size) {
      const uint32_t followingFlags = Header(following)->word0 & ~kUnitMask;
      UnlinkFree(page, following);
      if (joined > need + 32) {
        const uint64_t restUnits = (joined - need - 8) / 8;
        header->word0 = (header->word0 & ~(kUnitMask | kLastBit)) | static_cast<uint32_t>(units);
        uint8_t *rest = payload + need + 8;
        Header(rest)->word0 = followingFlags | static_cast<uint32_t>(restUnits);
        Header(rest)->previousUnits = static_cast<uint32_t>(units);
        PushFree(page, rest);
        if (!IsLast(rest)) {
          Header(FollowingBlock(rest))->previousUnits = static_cast<uint32_t>(restUnits);
        }
      } else {
        const uint32_t all = static_cast<uint32_t>(joined / 8);
        header->word0 = (header->word0 & ~kUnitMask) | (followingFlags & kLastBit) | all;
        if (!IsLast(payload)) Header(FollowingBlock(payload))->previousUnits = all;
      }
      return static_cast<int64_t>(offset);
    }
  }
  if (uint8_t *found = FindFreeBlock(page, size)) {
    auto *moved = static_cast<uint8_t *>(TakeBlock(page, found, units));
    std::memcpy(moved, payload, have);
    FreeBlock(page, offset);
    return moved - page->dataStart;
  }
  return -1;
}

void *SHeapMemory::Reallocate(void *address, uint64_t size) {
  if (address == nullptr) return Allocate(size, 0);
  if (size > kMaxPayload) return nullptr;
  uint64_t old = 0;
  {
    SCriticalSection::ScopedLock hold(&lock_);
    HeapPage *page = FindPage(address);
    if (page == nullptr) return nullptr;
    const uint64_t offset = static_cast<uint8_t *>(address) - page->dataStart;
    if (!IsValidUsedBlock(page, static_cast<uint8_t *>(address))) return nullptr;
    const int64_t resized = ResizeBlock(page, offset, size);
    if (resized >= 0) return page->dataStart + resized;
    old = PayloadBytes(static_cast<uint8_t *>(address));
  }
  void *fresh = Allocate(size, 0);
  if (fresh == nullptr) return nullptr;
  std::memcpy(fresh, address, std::min(old, size));
  Free(address);
  return fresh;
}

uint64_t SHeapMemory::BlockPayloadSize(const void *address) {
  SCriticalSection::ScopedLock hold(&lock_);
  HeapPage *page = FindPage(address);
  if (page == nullptr || !IsValidUsedBlock(page, static_cast<const uint8_t *>(address))) return 0;
  return PayloadBytes(static_cast<const uint8_t *>(address));
}

bool SHeapMemory::CountUsedBlocks(uint64_t *count) {
  SCriticalSection::ScopedLock hold(&lock_);
  uint64_t used = 0;
  auto walk = [&used](HeapPage *page) {
    uint8_t *payload = page->dataStart + 8;
    uint32_t previousUnits = 0;
    const uint8_t *end = page->dataStart + page->dataSize;
    for (;;) {
      const BlockHeader *header = Header(payload);
      if ((header->word0 & kValidBit) == 0 || header->previousUnits != previousUnits) return false;
      if (!IsFree(payload)) ++used;
      previousUnits = header->word0 & kUnitMask;
      if (IsLast(payload)) return payload + PayloadBytes(payload) == end;
      payload = FollowingBlock(payload);
      if (payload >= end) return false;
    }
  };
  for (HeapPage *list : {smallPages_, largePages_}) {
    for (HeapPage *page = list; page != nullptr; page = page->next) {
      if (!walk(page)) return false;
    }
  }
  if (sparePage_ != nullptr && !walk(sparePage_)) return false;
  *count = used;
  return true;
}

}  // namespace SSystem
