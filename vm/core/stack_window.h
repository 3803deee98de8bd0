// The stack as the fetch loop sees it between two calls out of its inline bodies: where its bytes
// begin on the host, its base, and the last offset at which a word lies whole in it. The stack's
// descriptor changes only between runs and in host routines, so the loop takes the window on
// entry and at resume (where it goes on after a native escape), and tests a local or a stack word against it with
// one comparison instead of the descriptor's three (the offset's sign, its end, the host bytes).
//
// The last offset is capped below 2 GiB: an offset that passes is non-negative as a frame's
// signed offset too, so a passing test is one the descriptor's own tests pass. A failing one is
// sent to those tests (a local access) or runs the instructions apart (a joined step), which
// decide exactly as before. Included by the fetch loop only.
#pragma once

#include <cstdint>

#include "vm/core/base_handlers.h"

namespace BVSMovena2 {

struct StackWindow {
  uint8_t *host;
  int64_t last;   // below 0: no word passes (no host bytes, or a stack under one word)
  uint32_t base;  // the stack's base, as StackOffset takes it
};

inline StackWindow WindowOf(const Context &c) {
  constexpr uint64_t kCap = uint64_t{1} << 31;
  const uint64_t length = c.stack.length < kCap ? c.stack.length : kCap;
  const int64_t last = c.stack.host != nullptr ? static_cast<int64_t>(length) - 8 : -1;
  return {c.stack.host, last, static_cast<uint32_t>(c.stack.base)};
}

// `bytes` (at least one word) from `offset` lie in the window.
inline bool InWindow(const StackWindow &w, uint32_t offset, uint32_t bytes) {
  return static_cast<int64_t>(offset) + (bytes - 8) <= w.last;
}
inline uint32_t WindowStackOffset(const Context &c, const StackWindow &w) {
  return static_cast<uint32_t>(c.registers[kSp]) - w.base;
}

// load r, [bp + disp] and store [bp + disp], r (an index register before disp when kIndexed) as
// ReadLocalOperand and WriteLocalOperand, the 64-bit width through the window first.
template <bool kIndexed>
inline bool ReadLocalInWindow(Context &c, const StackWindow &w, const uint8_t *p, uint64_t &value) {
  const uint32_t offset = LocalOffsetOf<kIndexed>(c, p) + static_cast<uint32_t>(c.registers[BVSMovena2Processor::Register::kBp]) - w.base;
  if ((p[1] & 7) == 0 && InWindow(w, offset, 8)) [[likely]] {
    value = ReadU64(w.host + offset);
    return true;
  }
  return ReadLocalOperand<kIndexed>(c, p, value);
}
template <bool kIndexed>
inline bool WriteLocalInWindow(Context &c, const StackWindow &w, const uint8_t *p) {
  const uint32_t offset = LocalOffsetOf<kIndexed>(c, p) + static_cast<uint32_t>(c.registers[BVSMovena2Processor::Register::kBp]) - w.base;
  if ((p[1] & 7) == 0 && InWindow(w, offset, 8)) [[likely]] {
    WriteU64(w.host + offset, c.registers[p[kIndexed ? 3 : 2]]);
    return true;
  }
  return WriteLocalOperand<kIndexed>(c, p);
}

}  // namespace BVSMovena2
