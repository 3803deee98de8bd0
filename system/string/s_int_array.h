// A growable array of signed 32-bit numbers (the index of sorted tables, number lists).
#pragma once

#include <cstdint>
#include <cstring>

#include "system/object/s_array.h"

namespace SSystem {

class SIntArray : public SArray<int32_t> {
 public:
  // Opens `n` zeroed items before `position` (at the end when the position lies past it).
  // False, array unchanged, when it cannot grow.
  bool InsertAt(uint32_t position, uint32_t n) {
    if (!Reserve(static_cast<uint64_t>(count) + n)) return false;
    if (position > count) position = count;
    std::memmove(items + position + n, items + position,
                 static_cast<size_t>(count - position) * sizeof(int32_t));
    std::memset(items + position, 0, static_cast<size_t>(n) * sizeof(int32_t));
    count += n;
    return true;
  }
};

}  // namespace SSystem
