// A word of a space that one walk writes while other threads read it: the workers of a walk
// follow link spaces into subtrees another worker collects, and a thread holding an item reads
// its global frame while the frame's update collects the masks. Loads and stores are relaxed
// atomics: a reader gets the old word or the new one, and nothing is ordered by them.
#pragma once

#include <atomic>
#include <cstdint>

namespace MovenaGL {

class S3DSpaceMaskWord {
 public:
  constexpr S3DSpaceMaskWord(uint32_t value = 0) : value_(value) {}
  S3DSpaceMaskWord(const S3DSpaceMaskWord &) = delete;
  S3DSpaceMaskWord &operator=(const S3DSpaceMaskWord &) = delete;

  operator uint32_t() const { return value_.load(std::memory_order_relaxed); }
  S3DSpaceMaskWord &operator=(uint32_t value) {
    value_.store(value, std::memory_order_relaxed);
    return *this;
  }

 private:
  std::atomic<uint32_t> value_;
};

}  // namespace MovenaGL
