/*
 * Implements a growable array of variants in a single charged block, with size and capacity stored
 * ahead of the values. Growth goes through Reserve, which may move the block and so ends pointers
 * to elements. A null block_ is the empty array without storage.
 */
#include "rxs2/core/rxs_items.h"

#include <new>
#include <stdexcept>

#include "rxs2/core/rxs_heap_account.h"

namespace RXS {

namespace {

// The 8 bytes are the two 32-bit counts. Charging and freeing must both use this size, or the heap
// total drifts.
size_t BlockBytes(size_t capacity) { return 8 + capacity * sizeof(tRXSVariant); }

}  // namespace

tRXSItems::tRXSItems(size_t count) { resize(count); }

tRXSItems::tRXSItems(const tRXSVariant *first, const tRXSVariant *last) {
  const size_t count = size_t(last - first);
  if (count == 0) return;
  Reserve(count);
  for (size_t i = 0; i < count; ++i) ::new (static_cast<void *>(Data() + i)) tRXSVariant(first[i]);
  block_->size = uint32_t(count);
}

tRXSItems &tRXSItems::operator=(const tRXSItems &other) {
  if (this != &other) {
    // The copy is complete before the swap, so a failed allocation leaves this array unchanged.
    tRXSItems copy(other);
    swap(copy);
  }
  return *this;
}

tRXSItems &tRXSItems::operator=(tRXSItems &&other) noexcept {
  if (this != &other) {
    Release();
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

tRXSItems::~tRXSItems() { Release(); }

void tRXSItems::Release() {
  if (!block_) return;
  // The values are destroyed first, as freeing the block runs no destructors.
  clear();
  FreeChargedResizable(block_, BlockBytes(block_->capacity));
  block_ = nullptr;
}

void tRXSItems::Reserve(size_t count) {
  const size_t room = Capacity();
  if (count <= room) return;
  // The count and the room are 32 bits wide; an Array's own limit is far below.
  if (count > UINT32_MAX) throw std::length_error("tRXSItems");
  // Doubling keeps repeated push_back cheap: room 4 grows to 8 for a count of 5, but straight to
  // 10 for a count of 10.
  size_t grown = room * 2 > count ? room * 2 : count;
  if (grown > UINT32_MAX) grown = UINT32_MAX;
  // A value holds nothing that points into itself: the values move with their bytes, their
  // references going with them, and a large block grows without a copy.
  const size_t n = size();
  // On failure this throws with block_ still pointing at the old, intact block.
  auto *grownBlock = static_cast<Block *>(ResizeCharged(block_, block_ ? BlockBytes(room) : 0, BlockBytes(grown)));
  grownBlock->capacity = uint32_t(grown);
  grownBlock->size = uint32_t(n);
  block_ = grownBlock;
}

void tRXSItems::push_back(const tRXSVariant &value) {
  // The value may be one of the elements, which growing moves.
  tRXSVariant copy(value);
  Reserve(size() + 1);
  ::new (static_cast<void *>(Data() + block_->size)) tRXSVariant(copy);
  ++block_->size;
}

// The array must not be empty. The room is kept for later values.
void tRXSItems::pop_back() {
  Data()[size() - 1].~tRXSVariant();
  --block_->size;
}

void tRXSItems::resize(size_t count) {
  const size_t n = size();
  if (count < n) {
    while (size() > count) pop_back();
    return;
  }
  if (count == n) return;
  Reserve(count);
  for (size_t i = n; i < count; ++i) ::new (static_cast<void *>(Data() + i)) tRXSVariant();
  block_->size = uint32_t(count);
}

void tRXSItems::clear() {
  while (!empty()) pop_back();
}

tRXSVariant *tRXSItems::erase(tRXSVariant *at) {
  const size_t index = size_t(at - Data());
  const size_t n = size();
  // Values shift down by assignment and the leftover last one is popped: erasing index 1 of a, b,
  // c gives a, c, c, then a, c.
  for (size_t i = index; i + 1 < n; ++i) Data()[i] = Data()[i + 1];
  pop_back();
  return Data() + index;
}

tRXSVariant *tRXSItems::insert(tRXSVariant *at, size_t count, const tRXSVariant &value) {
  // Kept as an index because resize may move the block; value is copied below for the same reason,
  // as it may be an element.
  const size_t index = size_t(at - Data());
  if (count == 0) return at;
  const tRXSVariant copy(value);
  const size_t n = size();
  resize(n + count);
  // Runs from the end so no value is overwritten before it moves: two inserted at index 1 of a, b,
  // c move c to 4, then b to 3.
  for (size_t i = n; i-- > index;) Data()[i + count] = Data()[i];
  for (size_t i = index; i < index + count; ++i) Data()[i] = copy;
  return Data() + index;
}

}  // namespace RXS
