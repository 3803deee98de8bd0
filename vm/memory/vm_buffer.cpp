/*
 * Manages the host memory of a segment, with its size, base offset and capacity. Allocate, Resize
 * and Reserve get their memory through the three virtual block primitives and round capacities up
 * to 16. DualBuffer keeps its shadows at the main block's capacity by following each change of
 * capacity_. Both classes read through ReadMain, which replaces the contents only for a stored
 * size other than 0.
 */
#include "vm/memory/vm_buffer.h"

#include <cstdlib>

#include "vm/objects/stream_io.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::Buffer, "BVSMovena2::Buffer", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::DualBuffer, "BVSMovena2::DualBuffer", BVSMovena2::Buffer)

namespace BVSMovena2 {

// In a destructor this call reaches Buffer's own FreeBlock, not a derived override, so a class
// that places memory elsewhere must release it in its own destructor.
Buffer::~Buffer() { FreeBlock(memory_); }

// One byte is requested for 0, since malloc(0) may return null and callers take null as failure.
void *Buffer::AllocateBlock(uint64_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void *Buffer::ReallocateBlock(void *block, uint64_t bytes) {
  return std::realloc(block, bytes == 0 ? 1 : bytes);
}
void Buffer::FreeBlock(void *block) { std::free(block); }

int32_t Buffer::Allocate(uint32_t size, uint32_t base) {
  // Free is virtual, so this also drops a DualBuffer's shadows and resets a HeapBuffer's page. The
  // old contents are gone even if the allocation fails.
  Free();
  size_ = size;
  base_ = base;
  const uint64_t capacity = RoundCapacity(size);
  if (capacity > UINT32_MAX) return 1;
  capacity_ = static_cast<uint32_t>(capacity);
  memory_ = static_cast<uint8_t *>(AllocateBlock(capacity_));
  return memory_ == nullptr ? 1 : 0;
}

int32_t Buffer::Resize(uint32_t size, uint32_t base) {
  size_ = size;
  base_ = base;
  // Capacity is not reduced here. From size 100, capacity 112, a resize to 105 keeps the block,
  // while 113 moves to 128.
  if (memory_ != nullptr && capacity_ >= size) return 0;
  const uint64_t capacity = RoundCapacity(size);
  if (capacity > UINT32_MAX) return 1;
  auto *grown = static_cast<uint8_t *>(ReallocateBlock(memory_, capacity));
  if (grown == nullptr) return 1;
  memory_ = grown;
  capacity_ = static_cast<uint32_t>(capacity);
  return 0;
}

int32_t Buffer::Reserve(uint32_t size) {
  const uint64_t capacity = RoundCapacity(size);
  // Reserve leaves size_ alone and can also give back spare room: with size 20 and capacity 112,
  // Reserve(20) shrinks the capacity to 32.
  if (size < size_ || capacity == capacity_) return 0;
  if (capacity > UINT32_MAX) return 1;
  auto *moved = static_cast<uint8_t *>(ReallocateBlock(memory_, capacity));
  // A failed realloc leaves the old block valid, so memory_ is replaced only after this check.
  if (moved == nullptr) return 1;
  memory_ = moved;
  capacity_ = static_cast<uint32_t>(capacity);
  return 0;
}

void Buffer::Free() {
  FreeBlock(memory_);
  memory_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

int32_t Buffer::Write(SSystem::SFileInterface *stream) {
  if (!WriteU32(stream, size_) || !WriteU32(stream, base_)) return 1;
  if (size_ != 0 && memory_ == nullptr) return 1;
  return WriteExact(stream, memory_, size_) ? 0 : 1;
}

int32_t Buffer::Read(SSystem::SFileInterface *stream) {
  uint32_t stored = 0;
  return ReadMain(stream, stored);
}

int32_t Buffer::ReadMain(SSystem::SFileInterface *stream, uint32_t &stored) {
  uint32_t size = 0;
  uint32_t base = 0;
  if (!ReadU32(stream, size) || !ReadU32(stream, base)) return 1;
  // The caller needs the stored size because size_ keeps its earlier value when the record is
  // empty.
  stored = size;
  if (size == 0) return 0;
  if (size > BytesLeft(stream)) return 1;
  if (Allocate(size, base) != 0) return 1;
  return ReadExact(stream, memory_, size) ? 0 : 1;
}

DualBuffer::~DualBuffer() {
  FreeBlock(shadow0_);
  FreeBlock(shadow1_);
}

int32_t DualBuffer::ResizeShadows(uint32_t capacity) {
  for (uint8_t **shadow : {&shadow0_, &shadow1_}) {
    if (*shadow == nullptr) continue;
    auto *moved = static_cast<uint8_t *>(ReallocateBlock(*shadow, capacity));
    if (moved == nullptr) return 1;
    *shadow = moved;
  }
  return 0;
}

int32_t DualBuffer::Resize(uint32_t size, uint32_t base) {
  const uint32_t before = capacity_;
  if (Buffer::Resize(size, base) != 0) return 1;
  // Shadows move only with the capacity: growing from 10 to 16 bytes leaves them, growing to 17
  // takes all blocks to 32.
  return capacity_ != before ? ResizeShadows(capacity_) : 0;
}

int32_t DualBuffer::Reserve(uint32_t size) {
  const uint32_t before = capacity_;
  if (Buffer::Reserve(size) != 0) return 1;
  return capacity_ != before ? ResizeShadows(capacity_) : 0;
}

void DualBuffer::Free() {
  Buffer::Free();
  FreeBlock(shadow0_);
  FreeBlock(shadow1_);
  shadow0_ = nullptr;
  shadow1_ = nullptr;
}

int32_t DualBuffer::CreateShadowBuffers() {
  if (memory_ == nullptr || shadow0_ != nullptr) return 0;
  shadow0_ = static_cast<uint8_t *>(AllocateBlock(capacity_));
  if (shadow0_ == nullptr) return 1;
  if (shadow1_ == nullptr) {
    shadow1_ = static_cast<uint8_t *>(AllocateBlock(capacity_));
    if (shadow1_ == nullptr) return 1;
  }
  return 0;
}

int32_t DualBuffer::Write(SSystem::SFileInterface *stream) {
  if (Buffer::Write(stream) != 0) return 1;
  const uint32_t word = (shadow0_ != nullptr ? 1u : 0u) | (shadow1_ != nullptr ? 2u : 0u);
  if (!WriteU32(stream, word)) return 1;
  // Only size_ bytes of a shadow are saved, not its capacity: 20 bytes of a 32-byte block.
  if (shadow0_ != nullptr && !WriteExact(stream, shadow0_, size_)) return 1;
  if (shadow1_ != nullptr && !WriteExact(stream, shadow1_, size_)) return 1;
  return 0;
}

int32_t DualBuffer::Read(SSystem::SFileInterface *stream) {
  uint32_t stored = 0;
  if (ReadMain(stream, stored) != 0) return 1;
  uint32_t word = 0;
  if (!ReadU32(stream, word)) return 1;
  if ((word & 1) == 0) return 0;
  // With both bits set and a size of 20, 40 bytes must remain in the stream.
  const uint64_t shadows = (word & 2) != 0 ? 2 : 1;
  // An empty buffer's shadows were stored with no bytes, whatever this buffer held before.
  if (stored == 0) return memory_ == nullptr ? 0 : CreateShadowBuffers();
  if (uint64_t{size_} * shadows > BytesLeft(stream)) return 1;
  // After a non-empty main block the old shadows are already freed, so this makes new ones with
  // unset contents.
  if (CreateShadowBuffers() != 0) return 1;
  if (!ReadExact(stream, shadow0_, size_)) return 1;
  if ((word & 2) != 0 && !ReadExact(stream, shadow1_, size_)) return 1;
  return 0;
}

}  // namespace BVSMovena2
