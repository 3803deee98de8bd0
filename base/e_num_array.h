// Array of numbers kept in the pointer-sized slots of an EPtrArray; nothing to delete.
#pragma once

#include <cstdint>

#include "base/e_ptr_array.h"

template <class T>
class ENumArray : public EPtrArray {
  static_assert(sizeof(T) <= sizeof(void*), "numbers must fit a pointer slot");

 public:
  T GetAt(std::uint32_t i) const {
    return static_cast<T>(reinterpret_cast<std::intptr_t>(EPtrArray::GetAt(i)));
  }
  T operator[](std::uint32_t i) const { return GetAt(i); }
  void SetAt(std::uint32_t i, T v) { EPtrArray::SetAt(i, ToSlot(v)); }
  bool InsertAt(std::uint32_t index, T v) { return EPtrArray::InsertAt(index, ToSlot(v)) != nullptr; }
  bool Add(T v) { return InsertAt(GetLength(), v); }

 private:
  static void* ToSlot(T v) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(v));
  }
};
