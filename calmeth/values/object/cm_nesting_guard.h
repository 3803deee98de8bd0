// A bound on how deep the walks over nested values go (text, copies, saved records): a value
// that holds itself ends the walk at the bound instead of exhausting the stack.
#pragma once

#include <cstdint>

namespace Calmeth {

class CMNestingGuard {
 public:
  static constexpr int32_t kMaxDepth = 256;

  CMNestingGuard() : entered_(Depth() < kMaxDepth) {
    if (entered_) ++Depth();
  }
  ~CMNestingGuard() {
    if (entered_) --Depth();
  }
  CMNestingGuard(const CMNestingGuard &) = delete;
  CMNestingGuard &operator=(const CMNestingGuard &) = delete;

  // False once the walk is as deep as it may go: the caller stops there.
  bool Entered() const { return entered_; }

 private:
  static int32_t &Depth() {
    thread_local int32_t depth = 0;
    return depth;
  }
  bool entered_;
};

}  // namespace Calmeth
