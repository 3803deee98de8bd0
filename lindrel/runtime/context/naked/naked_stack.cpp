/*
 * Keeps a naked stack pressed against a fixed top, so that every growth adds room at the low end
 * and offsets already in use go on naming the same bytes. The sizing and allocation set up a new
 * stack, and the growth works from the buffer's present length and the stack pointer.
 */
#include "lindrel/runtime/context/naked/naked_stack.h"

#include <cstring>

#include "lindrel/runtime/buffers/bvs_buffer.h"

namespace BVSNaked {

uint32_t InitialStackLength(uint32_t imageStackSize) {
  if (imageStackSize == 0) return 1024;
  if (imageStackSize >= kStackTop) return kStackTop;
  // Rounds up to the next multiple of 1024: 1500 gives 2048, while 2048 stays as it is.
  return (imageStackSize + 1023u) & ~1023u;
}

bool AllocateStack(BVSBuffer &stack, uint32_t length) {
  if (length == 0 || length > kStackTop) return false;
  return stack.Resize(length, static_cast<int32_t>(kStackTop - length)) == 0;
}

bool GrowStack(BVSBuffer &stack, uint32_t stackPointer) {
  if (stackPointer > kStackTop) return false;
  // With the pointer at 0xFFE7F0 the page starts at 0xFFE000, so 0x2000 bytes are needed and a
  // stack of 1024 doubles three times, to 8192.
  const uint32_t needed = kStackTop - (stackPointer & ~0xFFFu);
  const auto old = static_cast<uint32_t>(stack.GetLength() > 0 ? stack.GetLength() : 0);
  uint64_t length = old != 0 ? old : 1024;
  do {
    length *= 2;
  } while (length < needed);
  // A length that is no power of two can overshoot the space; the whole space is the most.
  if (length > kStackTop) length = kStackTop;
  if (length <= old) return false;
  const auto grown = static_cast<uint32_t>(length);
  if (stack.Grow(grown, static_cast<int32_t>(kStackTop - grown)) != 0) return false;
  uint8_t *data = stack.GetData();
  // Growing leaves the old bytes at the front, but their offsets now belong to the end of the
  // buffer. The two ranges can overlap when the length was cut to the whole space, hence memmove,
  // and the clearing then wipes what the move left behind at the front.
  if (old != 0) {
    std::memmove(data + (grown - old), data, old);
    std::memset(data, 0, grown - old < old ? grown - old : old);
  }
  return true;
}

}  // namespace BVSNaked
