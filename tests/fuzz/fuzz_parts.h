// Inputs that carry several files or an operation list besides the bytes under test: the
// input is a head, then parts, each after the separator "--8<--"; a part's first byte picks
// what it is (a file name, a role), the rest are its bytes. Separators in the dictionaries
// let the fuzzer add and drop parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz {

inline constexpr char kPartSeparator[] = "--8<--";
inline constexpr size_t kPartSeparatorLength = sizeof kPartSeparator - 1;

struct Part {
  uint8_t tag = 0;
  const uint8_t *data = nullptr;  // after the tag byte
  size_t size = 0;
  const uint8_t *whole = nullptr;  // the tag byte included, for parts that have no tag
  size_t wholeSize = 0;
};

struct SplitInput {
  Part head;                // tag 0; every byte before the first separator
  std::vector<Part> parts;  // at most `maxParts`; later ones are dropped
};

inline SplitInput SplitParts(const uint8_t *data, size_t size, size_t maxParts) {
  SplitInput input;
  std::vector<size_t> starts;
  for (size_t i = 0; i + kPartSeparatorLength <= size && starts.size() < maxParts;) {
    if (std::memcmp(data + i, kPartSeparator, kPartSeparatorLength) == 0) {
      starts.push_back(i);
      i += kPartSeparatorLength;
    } else {
      ++i;
    }
  }
  const size_t headSize = starts.empty() ? size : starts.front();
  input.head = Part{0, data, headSize, data, headSize};
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t begin = starts[k] + kPartSeparatorLength;
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : size;
    if (begin >= end) {
      input.parts.push_back(Part{0, data + begin, 0, data + begin, 0});
    } else {
      input.parts.push_back(Part{data[begin], data + begin + 1, end - begin - 1, data + begin, end - begin});
    }
  }
  return input;
}

// The bytes of the head, read one at a time; zero once they run out.
class Ops {
 public:
  explicit Ops(const Part &part) : data_(part.data), size_(part.size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzz
