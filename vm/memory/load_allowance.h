// What one saved-state load may make the engine allocate beyond the bytes it reads. A record
// of a few bytes can name megabytes (an image buffer made again, a picture decoded again), so
// every object a load rebuilds takes what it makes from one allowance, opened by the
// outermost heap read on the thread: a nested machine's heap shares its owner's load.
#pragma once

#include <cstdint>

namespace BVSMovena2 {

class LoadAllowance {
 public:
  // What a whole load may make.
  static constexpr uint64_t kBytes = uint64_t{512} << 20;

  // Opens the thread's allowance of `bytes` unless a load has one open (then it is shared).
  explicit LoadAllowance(uint64_t bytes = kBytes);
  ~LoadAllowance();
  LoadAllowance(const LoadAllowance &) = delete;
  LoadAllowance &operator=(const LoadAllowance &) = delete;

  // Takes `bytes` from the open allowance; false, taking nothing, when they are not left.
  // Outside a load one request is held to kBytes.
  static bool Take(uint64_t bytes);

 private:
  bool opened_ = false;
};

}  // namespace BVSMovena2
