/*
 * Values and their presence bitmap grow together here, and what Keep charges to the script heap is
 * refunded by Drop per value and by the destructor for the rest.
 */
#include "lindrel/runtime/containers/array_numbers.h"

#include <cstdlib>

#include "system/memory/script_heap.h"

ArrayNumbers::~ArrayNumbers() {
  std::free(values_);
  std::free(present_);
  SSystem::RefundScriptHeap(Charge(capacity_) + kept_ * objectBytes_);
}

void ArrayNumbers::Drop(uint32_t index) {
  present_[index >> 6] &= ~(uint64_t{1} << (index & 63));
  --kept_;
  SSystem::RefundScriptHeap(objectBytes_);
}

bool ArrayNumbers::Keep(uint32_t index, uint64_t bits) {
  if (!SSystem::ChargeScriptHeap(objectBytes_, SSystem::ScriptLanguage::kLindrel)) return false;
  if (index >= capacity_) {
    uint64_t grown = uint64_t{capacity_} + capacity_ / 2 + 64;
    if (grown <= index) grown = uint64_t{index} + 1;
    // Whole 64-slot words keep the bitmap exact: capacity 64 gives 160, rounded to 192, while
    // index 1000 gives 1001, rounded to 1024.
    grown = (grown + 63) & ~uint64_t{63};
    const uint64_t added = Charge(grown) - Charge(capacity_);
    if (grown > UINT32_MAX || !SSystem::ChargeScriptHeap(added, SSystem::ScriptLanguage::kLindrel)) {
      SSystem::RefundScriptHeap(objectBytes_);
      return false;
    }
    auto *values = static_cast<uint64_t *>(std::realloc(values_, grown * 8));
    // Stored at once because realloc has released the old block; if the bitmap then fails,
    // capacity_ stays and the extra room goes unused.
    if (values != nullptr) values_ = values;
    auto *present = values != nullptr ? static_cast<uint64_t *>(std::realloc(present_, grown / 8)) : nullptr;
    if (present == nullptr) {
      SSystem::RefundScriptHeap(added + objectBytes_);
      return false;
    }
    present_ = present;
    // realloc leaves the added words undefined; uncleared, Has could report slots never kept.
    std::memset(present_ + capacity_ / 64, 0, (grown - capacity_) / 8);
    capacity_ = static_cast<uint32_t>(grown);
  }
  values_[index] = bits;
  present_[index >> 6] |= uint64_t{1} << (index & 63);
  ++kept_;
  return true;
}
