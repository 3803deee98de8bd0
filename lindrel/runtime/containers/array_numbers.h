// The values of a typed Integer or Real array's elements that no one holds as objects, kept as
// plain numbers side by side (a number step on an element touches eight bytes, not an object of
// its own). A slot is kept once it is touched; its element becomes an object (and leaves this
// block) when it is handed out. Growth counts against the script heap and never throws; each
// kept value counts as the object it stands for would, so that the heap limit falls where it
// fell with objects and making the objects later passes no limit.
#pragma once

#include <cstdint>
#include <cstring>

class ArrayNumbers {
 public:
  // An Integer's width (its mask), or a Real's values; `objectBytes` what an element's object
  // counts against the script heap.
  ArrayNumbers(bool real, int64_t mask, uint64_t objectBytes) : real_(real), mask_(mask), objectBytes_(objectBytes) {}
  ~ArrayNumbers();
  ArrayNumbers(const ArrayNumbers &) = delete;
  ArrayNumbers &operator=(const ArrayNumbers &) = delete;

  bool Real() const { return real_; }
  int64_t Mask() const { return mask_; }
  // Whether slot `index` holds its element's value.
  bool Has(uint32_t index) const { return index < capacity_ && (present_[index >> 6] >> (index & 63) & 1) != 0; }
  // The value bits of a kept slot (an int64 or a double).
  uint64_t &At(uint32_t index) { return values_[index]; }
  // Keeps slot `index` (not kept yet) with `bits`; false when storage could not be had or the
  // value would pass the heap limit (nothing changed).
  bool Keep(uint32_t index, uint64_t bits);
  // The kept slot no longer holds its element's value (its object, made first, counts now).
  void Drop(uint32_t index);
  // Calls visit(index, bits) for every kept slot, in index order.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (uint32_t word = 0; word < capacity_ / 64; ++word) {
      for (uint64_t bits = present_[word]; bits != 0; bits &= bits - 1) {
        const uint32_t index = word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
        visit(index, values_[index]);
      }
    }
  }

  static uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return bits;
  }
  static double RealOf(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
  }

 private:
  // Bytes charged for `capacity` slots.
  static uint64_t Charge(uint64_t capacity) { return capacity * 8 + capacity / 8; }

  bool real_;
  int64_t mask_;
  uint64_t objectBytes_;
  uint64_t kept_ = 0;  // slots kept
  uint64_t *values_ = nullptr;
  uint64_t *present_ = nullptr;  // one bit per slot
  uint32_t capacity_ = 0;        // a multiple of 64
};
