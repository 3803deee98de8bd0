/*
 * Serves allocations from mapped pages under one lock. Small requests share standard pages,
 * searched first fit; larger ones get a page of their own that is unmapped on free. Every page in
 * use, and the one empty spare, is registered in an address-sorted table and in a hashed index,
 * which together lead from a block's address back to its page. The block layout inside a page is
 * left to the heap page block functions. The heap's own tables come straight from the page source,
 * so growing them never calls back into the heap.
 */
#include "common/movenagl/heap/s_heap_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "common/movenagl/heap/low_memory_handlers.h"
#include "system/memory/heap_page_blocks.h"
#include "system/platform/message_box.h"
#include "system/platform/trace.h"
#include "system/thread/thread_number.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SHeapMemory, "SSystem::SHeapMemory", BSLObject)

// The first 64 bytes of every mapping: the block view of its data area, then the page lists.
struct HeapMapping {
  // Block offsets count from this view's memory pointer, which is 64 bytes into the mapping.
  HeapPage blocks;
  HeapMapping *previous;
  HeapMapping *next;
  // The length of the whole mapping, header included, as unmapping needs it.
  uint64_t length;
  // Tells Free which list holds the page and whether it may become the spare.
  uint8_t large;
  uint8_t padding[15];
};
// The data area starts at kPageHeader, so a larger struct would overlap the first block.
static_assert(sizeof(HeapMapping) == 64);

namespace {

constexpr uint64_t kPageHeader = 64;
constexpr uint64_t kGranuleShift = 16;
// With granules of 64 KiB, 65536 slots span 4 GiB; addresses that far apart share a slot, so a
// slot is a hint that must be checked.
constexpr uint64_t kIndexSlots = 65536;

uint8_t *DataStart(HeapMapping *page) { return page->blocks.memory; }
// The payload offset of an address inside the page's data area (FindPage checked it).
uint32_t OffsetIn(HeapMapping *page, const void *address) {
  return static_cast<uint32_t>(static_cast<const uint8_t *>(address) - page->blocks.memory);
}

// Rounds up to a multiple of unit: 70000 with unit 4096 has a rest of 368 and becomes 73728. On
// overflow it returns false and leaves out unchanged.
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
  // mmap signals failure with MAP_FAILED, not null, while the callers test for null.
  return address == MAP_FAILED ? nullptr : address;
}
void SystemUnmap(void *address, std::size_t length, void *) { munmap(address, length); }

const HeapPageSource kSystemSource{&SystemMap, &SystemUnmap, nullptr, 0};

}  // namespace

const HeapPageSource *SystemHeapPageSource() { return &kSystemSource; }

SHeapMemory::SHeapMemory(const HeapPageSource &source) : source_(source) {
  uint64_t size = source.pageSize;
  // A source with page size 0 takes the system's size, or 65536 if the system gives none. Standard
  // pages are at least 64 KiB either way.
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
  // With 4096-byte pages this is 528383 / 4096 = 128 pages, or 524288 bytes, which is 65536 slots
  // of 8 bytes.
  uint64_t length = (heap->pageSize_ + 0x7FFFF) / heap->pageSize_ * heap->pageSize_;
  if (length < kIndexSlots * sizeof(HeapMapping *)) {
    RoundUp(kIndexSlots * sizeof(HeapMapping *), heap->pageSize_, &length);
  }
  heap->pageIndex_ = static_cast<HeapMapping **>(heap->source_.map(length, heap->source_.context));
  if (heap->pageIndex_ == nullptr) {
    delete heap;
    return nullptr;
  }
  heap->pageIndexLength_ = length;
  // An empty slot must read as null, and a supplied source need not hand out zeroed memory.
  std::memset(heap->pageIndex_, 0, kIndexSlots * sizeof(HeapMapping *));
  return heap;
}

SHeapMemory::~SHeapMemory() {
  for (HeapMapping **list : {&smallPages_, &largePages_}) {
    while (*list != nullptr) {
      // The links live inside the page, so the next one is read before the page is unmapped.
      HeapMapping *page = *list;
      *list = page->next;
      source_.unmap(page, page->length, source_.context);
    }
  }
  // The spare page is in neither list and has to be unmapped separately.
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
HeapMapping *SHeapMemory::TryMapPage(uint64_t length, bool large) {
  auto *page = static_cast<HeapMapping *>(source_.map(length, source_.context));
  if (page == nullptr) return nullptr;
  page->blocks = HeapPage{};
  page->blocks.memory = reinterpret_cast<uint8_t *>(page) + kPageHeader;
  // A 65536-byte mapping leaves 65472 bytes of data after the header; the mask drops a tail
  // shorter than 8 bytes. Memory and size must be set before the page is formatted.
  page->blocks.size = (length - kPageHeader) & ~uint64_t{7};
  page->previous = nullptr;
  page->next = nullptr;
  page->large = large ? 1 : 0;
  page->length = length;
  FormatHeapPage(page->blocks);
  return page;
}

// Maps a page, retrying once after the low-memory handlers run; a failure is traced and,
// unless quiet, offered to the user (Retry / Cancel). Runs without the heap lock.
HeapMapping *SHeapMemory::MapPage(uint64_t length, bool large, uint32_t quiet) {
  // Each round tries twice, before and after the handlers. A caller with bit 0 of quiet set gets
  // null after one round, and any other goes round again as long as the user picks Retry.
  for (;;) {
    HeapMapping *page = TryMapPage(length, large);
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

bool SHeapMemory::RegisterPage(HeapMapping *page) {
  // The table grows before anything else changes, so a false return leaves the page unregistered
  // and the caller has to unmap it.
  if (sortedCount_ == sortedCapacity_) {
    uint64_t length = 0;
    if (!RoundUp(sortedCapacity_ * sizeof(HeapMapping *), pageSize_, &length)) return false;
    // Adds one page to the rounded old size: with 4096-byte pages the capacity goes from 0 to 512
    // entries, then to 1024.
    length += pageSize_;
    auto *grown = static_cast<HeapMapping **>(source_.map(length, source_.context));
    if (grown == nullptr) return false;
    if (sortedCount_ != 0) std::memcpy(grown, sortedPages_, sortedCount_ * sizeof(HeapMapping *));
    if (sortedPages_ != nullptr) source_.unmap(sortedPages_, sortedLength_, source_.context);
    sortedPages_ = grown;
    sortedLength_ = length;
    sortedCapacity_ = length / sizeof(HeapMapping *);
  }
  const uintptr_t first = reinterpret_cast<uintptr_t>(page) >> kGranuleShift;
  // Uses the last byte, as a page may straddle granules: 0x10000 bytes from 0x7001F000 end at
  // 0x7002EFFF and touch granules 0x7001 and 0x7002.
  const uintptr_t last = (reinterpret_cast<uintptr_t>(page) + page->length - 1) >> kGranuleShift;
  for (uintptr_t granule = first; granule <= last; ++granule) {
    HeapMapping *&slot = pageIndex_[granule % kIndexSlots];
    // A slot taken by another page is left alone; FindPage then falls back to the sorted table and
    // refreshes the slot.
    if (slot == nullptr) slot = page;
  }
  // Keeping the table ordered by address is what lets FindPage search it by halves.
  HeapMapping **position = std::lower_bound(sortedPages_, sortedPages_ + sortedCount_, page);
  std::memmove(position + 1, position,
               (sortedPages_ + sortedCount_ - position) * sizeof(HeapMapping *));
  *position = page;
  ++sortedCount_;
  mappedBytes_ += page->length;
  peakMappedBytes_ = std::max(peakMappedBytes_, mappedBytes_);
  return true;
}

void SHeapMemory::UnregisterPage(HeapMapping *page) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(page) >> kGranuleShift;
  const uintptr_t last = (reinterpret_cast<uintptr_t>(page) + page->length - 1) >> kGranuleShift;
  for (uintptr_t granule = first; granule <= last; ++granule) {
    HeapMapping *&slot = pageIndex_[granule % kIndexSlots];
    // Slots now held by another page stay. FindPage sets a slot to a page only for an address
    // inside it, so this range covers every slot that could still name the page being removed.
    if (slot == page) slot = nullptr;
  }
  HeapMapping **position = std::lower_bound(sortedPages_, sortedPages_ + sortedCount_, page);
  if (position != sortedPages_ + sortedCount_ && *position == page) {
    std::memmove(position, position + 1,
                 (sortedPages_ + sortedCount_ - position - 1) * sizeof(HeapMapping *));
    --sortedCount_;
  }
  mappedBytes_ -= page->length;
}

void SHeapMemory::UnmapPage(HeapMapping *page) {
  // Comes first because it reads the page's length from the header that unmapping takes away.
  UnregisterPage(page);
  source_.unmap(page, page->length, source_.context);
}

// Finds the page whose data area holds the address, or null. It reads the shared tables and may
// rewrite a slot, so the caller holds the heap lock.
HeapMapping *SHeapMemory::FindPage(const void *address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  auto holds = [at](const HeapMapping *page) {
    const auto start = reinterpret_cast<uintptr_t>(page->blocks.memory);
    // Comparing the distance from the start avoids an end address that could overflow. The page
    // header lies below the start and so never matches.
    return at >= start && at - start < page->blocks.size;
  };
  HeapMapping *&slot = pageIndex_[(at >> kGranuleShift) % kIndexSlots];
  if (slot != nullptr && holds(slot)) return slot;
  HeapMapping **end = sortedPages_ + sortedCount_;
  // Takes the last page starting at or below the address: with pages at 0x10000 and 0x40000,
  // address 0x2A000 selects the first, which is then checked for really reaching that far.
  HeapMapping **above = std::upper_bound(sortedPages_, end, reinterpret_cast<HeapMapping *>(at),
                                      [](const HeapMapping *a, const HeapMapping *b) { return a < b; });
  if (above == sortedPages_) return nullptr;
  HeapMapping *page = *(above - 1);
  if (!holds(page)) return nullptr;
  slot = page;
  return page;
}

bool SHeapMemory::Owns(const void *address) {
  if (address == nullptr) return false;
  SCriticalSection::ScopedLock hold(&lock_);
  return FindPage(address) != nullptr;
}

// Clears the page's own links as well, so that it can be pushed onto a list again or kept as the
// spare.
void SHeapMemory::UnlinkPage(HeapMapping **head, HeapMapping *page) {
  if (page->previous != nullptr) {
    page->previous->next = page->next;
  } else if (*head == page) {
    *head = page->next;
  }
  if (page->next != nullptr) page->next->previous = page->previous;
  page->previous = nullptr;
  page->next = nullptr;
}

void SHeapMemory::PushPage(HeapMapping **head, HeapMapping *page) {
  page->previous = nullptr;
  page->next = *head;
  if (*head != nullptr) (*head)->previous = page;
  *head = page;
}

void *SHeapMemory::AllocateLarge(uint64_t size, uint32_t quiet) {
  uint64_t length = 0;
  // The 96 added bytes leave room for the headers. A size of 100000 becomes 100096 and then 102400
  // with 4096-byte pages. The payload is 72 less, 64 for the page header and 8 for the block's, so
  // 102328 is checked against the limit.
  if (!RoundUp(size, 16, &length) || length > UINT64_MAX - 96 ||
      !RoundUp(length + 96, pageSize_, &length) || length - 72 > kMaxPayload) {
    return nullptr;
  }
  // Mapped before the lock is taken, since this may run handlers or wait for the user's answer.
  HeapMapping *page = MapPage(length, true, quiet);
  if (page == nullptr) return nullptr;
  SCriticalSection::ScopedLock hold(&lock_);
  if (!RegisterPage(page)) {
    // Unmapped directly, because the page never entered the tables that UnmapPage would clean.
    source_.unmap(page, page->length, source_.context);
    return nullptr;
  }
  PushPage(&largePages_, page);
  // The page's one block is taken whole.
  uint32_t offset = 0;
  // Taking the whole data area leaves no room for a second block, so freeing this one empties the
  // page.
  if (!AllocateHeapBlock(page->blocks, page->blocks.size - 8, offset)) return nullptr;
  return DataStart(page) + offset;
}

void *SHeapMemory::Allocate(uint64_t size, uint32_t quiet) {
  if (size > kMaxPayload) return nullptr;
  // With 65536-byte standard pages, 65424 bytes is the largest request served from a shared page;
  // 65425 gets a page of its own.
  if (size > standardPageLength_ - 112) return AllocateLarge(size, quiet);
  SCriticalSection::ScopedLock hold(&lock_);
  uint32_t offset = 0;
  for (HeapMapping *page = smallPages_; page != nullptr; page = page->next) {
    if (AllocateHeapBlock(page->blocks, size, offset)) return DataStart(page) + offset;
  }
  HeapMapping *page = sparePage_;
  if (page != nullptr) {
    // The spare page is still registered, so it goes straight back into the list, while a new page
    // must be registered first.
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
  return AllocateHeapBlock(page->blocks, size, offset) ? DataStart(page) + offset : nullptr;
}

void SHeapMemory::Free(void *address) {
  if (address == nullptr) return;
  SCriticalSection::ScopedLock hold(&lock_);
  HeapMapping *page = FindPage(address);
  if (page == nullptr) return;
  // A block header is trusted only when it is in use and agrees with both neighbours: a second
  // free or an interior pointer is left alone.
  const uint32_t offset = OffsetIn(page, address);
  if (!IsHeapBlockInUse(page->blocks, offset)) return;
  // Tells whether the page has become empty, which decides below whether it is kept, set aside or
  // unmapped.
  const bool empty = FreeHeapBlock(page->blocks, offset);
  if (page == sparePage_) return;
  if (page->large != 0) {
    if (!empty) return;
    // The page leaves its list before it is unmapped, because unlinking reads and writes its
    // header.
    UnlinkPage(&largePages_, page);
    UnmapPage(page);
    return;
  }
  UnlinkPage(&smallPages_, page);
  if (!empty) {
    // Moved to the front, so the next small request tries the page that has just gained room.
    PushPage(&smallPages_, page);
  } else if (sparePage_ == nullptr) {
    // One empty page is held back, so that freeing and allocating around a page boundary does not
    // map and unmap each time.
    sparePage_ = page;
  } else {
    UnmapPage(page);
  }
}

void *SHeapMemory::Reallocate(void *address, uint64_t size) {
  if (address == nullptr) return Allocate(size, 0);
  if (size > kMaxPayload) return nullptr;
  uint64_t old = 0;
  {
    SCriticalSection::ScopedLock hold(&lock_);
    HeapMapping *page = FindPage(address);
    if (page == nullptr) return nullptr;
    uint32_t offset = OffsetIn(page, address);
    if (!IsHeapBlockInUse(page->blocks, offset)) return nullptr;
    // Resizing within the page comes first; if it succeeds, nothing is copied to another block.
    if (ReallocateHeapBlock(page->blocks, offset, size)) return DataStart(page) + offset;
    old = HeapBlockSize(page->blocks, offset);
  }
  // The scope above has ended, so the lock is not held here: Allocate takes it itself and maps
  // large pages without it. On failure the old block stays valid and still belongs to the caller.
  void *fresh = Allocate(size, 0);
  if (fresh == nullptr) return nullptr;
  // Copies the smaller size: shrinking from 100 to 40 copies 40 bytes, and growing from 40 to 100
  // leaves the last 60 unset.
  std::memcpy(fresh, address, std::min(old, size));
  Free(address);
  return fresh;
}

uint64_t SHeapMemory::BlockPayloadSize(const void *address) {
  SCriticalSection::ScopedLock hold(&lock_);
  HeapMapping *page = FindPage(address);
  if (page == nullptr) return 0;
  const uint32_t offset = OffsetIn(page, address);
  // An address outside the heap and a block not in use both give 0.
  return IsHeapBlockInUse(page->blocks, offset) ? HeapBlockSize(page->blocks, offset) : 0;
}

bool SHeapMemory::CountUsedBlocks(uint64_t *count) {
  SCriticalSection::ScopedLock hold(&lock_);
  uint64_t used = 0;
  auto walk = [&used](HeapMapping *page) {
    uint64_t inPage = 0;
    // A page whose blocks cannot be counted ends the walk with false and leaves count unset, and
    // FinalizeHeapMemory then keeps the heap mapped.
    if (!CountHeapBlocksInUse(page->blocks, inPage)) return false;
    used += inPage;
    return true;
  };
  for (HeapMapping *list : {smallPages_, largePages_}) {
    for (HeapMapping *page = list; page != nullptr; page = page->next) {
      if (!walk(page)) return false;
    }
  }
  // The spare page is in neither list, so it is walked on its own.
  if (sparePage_ != nullptr && !walk(sparePage_)) return false;
  *count = used;
  return true;
}

}  // namespace SSystem
