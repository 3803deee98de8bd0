// The values of a typed Integer or Real array's elements that no one holds as objects, kept as
// plain numbers side by side (a number step on an element touches eight bytes, not an object of
// its own). A slot is kept once it is touched; its element becomes an object (and leaves this
// block) when it is handed out. Growth counts against the script heap and never throws.
#pragma once

#include <cstdint>
#include <cstring>

class ArrayNumbers {
 public:
  // An Integer's width (its mask), or a Real's values.
  ArrayNumbers(bool real, int64_t mask) : real_(real), mask_(mask) {}
  ~ArrayNumbers();
  ArrayNumbers(const ArrayNumbers &) = delete;
  ArrayNumbers &operator=(const ArrayNumbers &) = delete;

  bool Real() const { return real_; }
  int64_t Mask() const { return mask_; }
  // Whether slot `index` holds its element's value.
  bool Has(uint32_t index) const { return index < capacity_ && (present_[index >> 6] >> (index & 63) & 1) != 0; }
  // The value bits of a kept slot (an int64 or a double).
  uint64_t &At(uint32_t index) { return values_[index]; }
  // Keeps slot `index` with `bits`; false when storage could not be had (nothing changed).
  bool Keep(uint32_t index, uint64_t bits);
  // The slot no longer holds its element's value.
  void Drop(uint32_t index) { present_[index >> 6] &= ~(uint64_t{1} << (index & 63)); }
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
  uint64_t *values_ = nullptr;
  uint64_t *present_ = nullptr;  // one bit per slot
  uint32_t capacity_ = 0;        // a multiple of 64
};
