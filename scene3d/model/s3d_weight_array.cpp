/*
 * Keeps one float per position sparsely: a window of positions is cut into pages of kPageSize
 * values, and a null page stands for zeros. Slot s of page p belongs to position windowStart_ + p
 * * kPageSize + s, and positions outside the window read as zero. Writes go through CopyIn, which
 * creates pages on demand and frees those that become zero. LockRange hands out a contiguous copy
 * in the single work buffer and UnlockRange stores it back, so one range can be locked at a time.
 */
#include "scene3d/model/s3d_weight_array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "system/object/s_array.h"

namespace MovenaGL {

namespace {

// Zero bits are 0.0f, so calloc yields a page of zeros. Pages, page table and work buffer all come
// from the C allocator and must be released with std::free.
float *NewZeroPage() {
  return static_cast<float *>(std::calloc(S3DWeightArray::kPageSize, sizeof(float)));
}

}  // namespace

S3DWeightArray::~S3DWeightArray() { Reset(); }

void S3DWeightArray::Reset() {
  std::free(work_);
  for (uint32_t i = 0; i < pageCount_; ++i) std::free(pages_[i]);
  std::free(pages_);
  pages_ = nullptr;
  pageCount_ = pageCapacity_ = 0;
  windowStart_ = windowLength_ = 0;
  work_ = nullptr;
  workCount_ = workCapacity_ = 0;
  lockedStart_ = lockedLength_ = 0;
}

bool S3DWeightArray::IsZeroPage(const float *page) {
  for (uint32_t i = 0; i < kPageSize; ++i) {
    // Negative zero compares equal to zero, so a page holding only such values is dropped too.
    if (page[i] != 0.0f) return false;
  }
  return true;
}

void S3DWeightArray::DropIfZero(uint32_t index) {
  if (index < pageCount_ && pages_[index] != nullptr && IsZeroPage(pages_[index])) {
    std::free(pages_[index]);
    pages_[index] = nullptr;
  }
}

// Table slots from pageCount_ up to the capacity are kept null, so growing within the capacity
// needs no further work. Shrinking frees pages but keeps the table.
void S3DWeightArray::SetPageCount(uint32_t count) {
  if (count < pageCount_) {
    for (uint32_t i = count; i < pageCount_; ++i) {
      std::free(pages_[i]);
      pages_[i] = nullptr;
    }
  } else if (count > pageCapacity_) {
    const uint32_t capacity = SSystem::ArrayGrowCapacity(pageCapacity_, count);
    if (capacity == 0) throw std::bad_alloc();
    // The result goes to a local first: if realloc fails, pages_ still owns the old table.
    auto *grown = static_cast<float **>(std::realloc(pages_, sizeof(float *) * capacity));
    if (grown == nullptr) throw std::bad_alloc();
    std::fill(grown + pageCapacity_, grown + capacity, nullptr);
    pages_ = grown;
    pageCapacity_ = capacity;
  }
  pageCount_ = count;
}

float *S3DWeightArray::ProvidePage(uint32_t index) {
  if (index >= pageCount_) SetPageCount(index + 1);
  if (pages_[index] == nullptr) {
    pages_[index] = NewZeroPage();
    if (pages_[index] == nullptr) throw std::bad_alloc();
  }
  return pages_[index];
}

// Zeroes the slots of the last page that lie behind the window's end. Without this, old weights
// would reappear when the window grows again.
void S3DWeightArray::ClearBeyondEnd() {
  const uint32_t page = static_cast<uint32_t>(windowLength_ / kPageSize);
  const uint32_t slot = static_cast<uint32_t>(windowLength_ % kPageSize);
  if (slot == 0 || page >= pageCount_ || pages_[page] == nullptr) return;
  std::fill(pages_[page] + slot, pages_[page] + kPageSize, 0.0f);
  DropIfZero(page);
}

float S3DWeightArray::GetValue(uint64_t position) const {
  if (position < windowStart_ || position - windowStart_ >= windowLength_) return 0.0f;
  const uint64_t relative = position - windowStart_;
  const float *page = GetPage(static_cast<uint32_t>(relative / kPageSize));
  return page != nullptr ? page[relative % kPageSize] : 0.0f;
}

// Widens the window to cover both the old and the asked range; it never shrinks. For a window at
// 100 of length 50, start 90 and count 20 give start 90 and length 60, while start 120 and count
// 50 keep the start and give length 70. Answers false, with nothing changed, when the range
// overflows or the length reaches kMaxWindowLength.
bool S3DWeightArray::ExtendWindow(uint64_t start, uint64_t count) {
  if (count > UINT64_MAX - start) return false;
  if (windowStart_ < start) {
    const uint64_t end = start + count;
    count = end > windowStart_ ? end - windowStart_ : 0;
    start = windowStart_;
  }
  const uint64_t newLength = std::max(count, windowStart_ + windowLength_ - start);
  if (newLength >= kMaxWindowLength) return false;
  const uint32_t needed = PagesFor(newLength);
  if (start < windowStart_) {
    // Rebuild every page from the two old pages that overlap it.
    const uint64_t shift = windowStart_ - start;
    const uint32_t oldCount = pageCount_;
    float **old = pages_;
    const uint32_t oldCapacity = pageCapacity_;
    // The old table is set aside untouched while the new one is filled, so a failed allocation can
    // put it back; the window fields change only after that.
    pages_ = nullptr;
    pageCount_ = 0;
    pageCapacity_ = 0;
    try {
      SetPageCount(needed);
      for (uint32_t p = 0; p < needed; ++p) {
        const uint64_t first = uint64_t{p} * kPageSize;  // new relative index of slot 0
        if (first + kPageSize <= shift) continue;         // wholly before the first old value
        float *page = nullptr;
        for (uint32_t s = 0; s < kPageSize; ++s) {
          const uint64_t at = first + s;
          if (at < shift) continue;
          const uint64_t from = at - shift;
          const uint64_t oldPage = from / kPageSize;
          if (oldPage >= oldCount || old[oldPage] == nullptr) continue;
          const float value = old[oldPage][from % kPageSize];
          // Zeros do not create a page, so stretches without weights stay null after the move.
          if (value == 0.0f && page == nullptr) continue;
          if (page == nullptr) page = ProvidePage(p);
          page[s] = value;
        }
        DropIfZero(p);
      }
    } catch (...) {
      for (uint32_t i = 0; i < pageCount_; ++i) std::free(pages_[i]);
      std::free(pages_);
      pages_ = old;
      pageCount_ = oldCount;
      pageCapacity_ = oldCapacity;
      throw;
    }
    for (uint32_t i = 0; i < oldCount; ++i) std::free(old[i]);
    std::free(old);
  } else {
    SetPageCount(needed);
  }
  windowStart_ = start;
  windowLength_ = newLength;
  ClearBeyondEnd();
  return true;
}

// Each side is trimmed only if the window is at least that long, and the back goes first: with
// length 10, front 8 and back 4, the back leaves 6 and the front is then not trimmed.
void S3DWeightArray::TrimWindow(uint64_t front, uint64_t back) {
  if (back != 0 && windowLength_ >= back) {
    windowLength_ -= back;
    SetPageCount(std::min(pageCount_, PagesFor(windowLength_)));
    ClearBeyondEnd();
  }
  if (front == 0 || windowLength_ < front) return;
  windowStart_ += front;
  windowLength_ -= front;
  // Whole pages at the front are dropped by moving pointers; only the remainder r needs values
  // moved. A front of 2 * kPageSize + 3 drops two pages and shifts the rest by 3 slots.
  const uint32_t drop = static_cast<uint32_t>(std::min<uint64_t>(front / kPageSize, pageCount_));
  if (drop != 0) {
    for (uint32_t i = 0; i < drop; ++i) std::free(pages_[i]);
    std::memmove(pages_, pages_ + drop, sizeof(float *) * (pageCount_ - drop));
    std::fill(pages_ + pageCount_ - drop, pages_ + pageCount_, nullptr);
    pageCount_ -= drop;
  }
  const uint32_t r = static_cast<uint32_t>(front % kPageSize);
  if (r == 0) return;
  // Pages are handled in rising order because each takes the first r values of the next one, which
  // must not have been shifted yet.
  for (uint32_t p = 0; p < pageCount_; ++p) {
    const float *nextPage = p + 1 < pageCount_ ? pages_[p + 1] : nullptr;
    bool incoming = false;
    if (nextPage != nullptr) {
      for (uint32_t s = 0; s < r && !incoming; ++s) incoming = nextPage[s] != 0.0f;
    }
    if (pages_[p] == nullptr && !incoming) continue;
    float *page = ProvidePage(p);
    std::memmove(page, page + r, sizeof(float) * (kPageSize - r));
    if (nextPage != nullptr) {
      std::memcpy(page + kPageSize - r, nextPage, sizeof(float) * r);
    } else {
      std::fill(page + kPageSize - r, page + kPageSize, 0.0f);
    }
    DropIfZero(p);
  }
}

// Cuts the range to the window; skipped counts the positions lost at the front. For a window at
// 100 of length 50, start 90 and count 20 become start 100 and count 10 with 10 skipped. False
// means no overlap, and start may have moved even then.
bool S3DWeightArray::Clip(uint64_t &start, uint64_t &count, uint64_t *skipped) const {
  if (skipped != nullptr) *skipped = 0;
  if (start < windowStart_) {
    const uint64_t skip = windowStart_ - start;
    if (skip >= count) return false;
    if (skipped != nullptr) *skipped = skip;
    count -= skip;
    start = windowStart_;
  }
  const uint64_t end = windowStart_ + windowLength_;
  if (start >= end) return false;
  count = std::min(count, end - start);
  return count != 0;
}

void S3DWeightArray::CopyOut(uint64_t start, float *out, uint64_t count) const {
  uint64_t relative = start - windowStart_;
  while (count != 0) {
    const uint32_t page = static_cast<uint32_t>(relative / kPageSize);
    const uint32_t slot = static_cast<uint32_t>(relative % kPageSize);
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, kPageSize - slot));
    const float *source = GetPage(page);
    if (source != nullptr) {
      std::memcpy(out, source + slot, sizeof(float) * n);
    } else {
      std::fill(out, out + n, 0.0f);
    }
    out += n;
    relative += n;
    count -= n;
  }
}

// The range must already lie inside the window, as the offset is an unsigned difference.
void S3DWeightArray::CopyIn(uint64_t start, const float *values, uint64_t count) {
  uint64_t relative = start - windowStart_;
  while (count != 0) {
    const uint32_t page = static_cast<uint32_t>(relative / kPageSize);
    const uint32_t slot = static_cast<uint32_t>(relative % kPageSize);
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, kPageSize - slot));
    // Zeros aimed at a null page are skipped, but an existing page takes them, since they must
    // erase its old values.
    bool any = page < pageCount_ && pages_[page] != nullptr;
    for (uint32_t i = 0; i < n && !any; ++i) any = values[i] != 0.0f;
    if (any) {
      std::memcpy(ProvidePage(page) + slot, values, sizeof(float) * n);
      DropIfZero(page);
    }
    values += n;
    relative += n;
    count -= n;
  }
}

uint64_t S3DWeightArray::WriteValues(uint64_t start, const float *values, uint64_t count) {
  uint64_t skipped = 0;
  if (values == nullptr || !Clip(start, count, &skipped)) return 0;
  // Skipping the values cut off at the front keeps each remaining value at its own position.
  CopyIn(start, values + skipped, count);
  return count;
}

// Sets start and count to the range really granted, and element 0 of the answer is the position in
// start. The pointer lasts until the unlock, a reset or the next lock, which reuses the buffer.
float *S3DWeightArray::LockRange(uint64_t &start, uint64_t &count) {
  // Kept because Clip can move start to an empty window and still answer false.
  const uint64_t asked = start;
  if (!Clip(start, count, nullptr)) {
    if (asked < windowStart_) {
      start = windowStart_;
    } else if (asked >= windowStart_ + windowLength_) {
      start = windowStart_ + windowLength_;
    }
    count = 0;
    // The empty range is now the locked one: an unlock after it writes nothing back.
    lockedStart_ = start;
    lockedLength_ = 0;
    return nullptr;
  }
  if (count > workCapacity_) {
    const uint32_t capacity = SSystem::ArrayGrowCapacity(workCapacity_, count);
    if (capacity == 0) throw std::bad_alloc();
    auto *grown = static_cast<float *>(std::realloc(work_, sizeof(float) * capacity));
    if (grown == nullptr) throw std::bad_alloc();
    std::fill(grown + workCapacity_, grown + capacity, 0.0f);
    work_ = grown;
    workCapacity_ = capacity;
  }
  workCount_ = static_cast<uint32_t>(count);
  CopyOut(start, work_, count);
  lockedStart_ = start;
  lockedLength_ = count;
  return work_;
}

void S3DWeightArray::UnlockRange(bool writeBack) {
  if (lockedLength_ == 0) return;
  // The window may have moved since the lock: write back only what it still covers.
  if (writeBack) WriteValues(lockedStart_, work_, lockedLength_);
  std::free(work_);
  work_ = nullptr;
  workCount_ = 0;
  workCapacity_ = 0;
  lockedStart_ = 0;
  lockedLength_ = 0;
}

}  // namespace MovenaGL
