// The naked stack's memory: a buffer mapped so that it ends at machine offset 0x1000000 and
// grows downward, doubling until it reaches the page of the stack pointer.
#pragma once

#include <cstdint>

class BVSBuffer;

namespace BVSNaked {

// The top of every naked stack (one past its last byte) and the space below it.
constexpr uint32_t kStackTop = 0x1000000;

// The length of a new stack: the image's figure raised to a multiple of 1024, 1024 for 0,
// never beyond the whole space.
uint32_t InitialStackLength(uint32_t imageStackSize);

// Gives the buffer a zero-filled stack of that length ending at kStackTop; false when the
// memory cannot be had.
bool AllocateStack(BVSBuffer &stack, uint32_t length);

// Grows the stack so that it reaches down to the start of the 4096-byte page of
// `stackPointer` (an offset in the stack's space), doubling its length at least once; the old
// bytes keep their offsets (they become the end of the buffer) and the new ones are zero.
// False when the pointer lies beyond the top or the memory cannot be had: nothing changes.
bool GrowStack(BVSBuffer &stack, uint32_t stackPointer);

}  // namespace BVSNaked
