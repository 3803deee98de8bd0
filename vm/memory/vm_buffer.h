// Machine memory segments: a host block with the machine offset of its first byte. The dual
// buffer adds two shadow blocks of the same capacity (the code segment's first shadow holds
// the host routine pointers of its native-pointer image).
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace SSystem {
class SFileInterface;
}

namespace BVSMovena2 {

class Buffer : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(Buffer)

 public:
  Buffer() = default;
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  ~Buffer() override;

  // Frees, then allocates size bytes (capacity rounded up to 16) at the machine offset base.
  // Contents are not cleared. 0, or 1 when the block cannot be had.
  virtual int32_t Allocate(uint32_t size, uint32_t base);
  // Sets size and base, reallocating (contents kept) only when the capacity is too small.
  virtual int32_t Resize(uint32_t size, uint32_t base);
  // Reallocates to size rounded up to 16 unless size is below the current size or the
  // capacity would not change.
  virtual int32_t Reserve(uint32_t size);
  virtual void Free();
  // u32 size, u32 base, size bytes. 1 on a short write.
  virtual int32_t Write(SSystem::SFileInterface *stream);
  // Reads what Write wrote; a stored size of 0 leaves the buffer as it is. Sizes beyond the
  // bytes left in the stream are refused before anything is allocated.
  virtual int32_t Read(SSystem::SFileInterface *stream);
  // The only memory primitives; derived buffers may place memory elsewhere.
  virtual void *AllocateBlock(uint64_t bytes);
  virtual void *ReallocateBlock(void *block, uint64_t bytes);
  virtual void FreeBlock(void *block);

  uint8_t *GetMemory() const { return memory_; }
  uint32_t GetSize() const { return size_; }
  uint32_t GetBase() const { return base_; }
  uint32_t GetCapacity() const { return capacity_; }

 protected:
  // Read's main block; stored is the size the stream holds.
  int32_t ReadMain(SSystem::SFileInterface *stream, uint32_t &stored);
  // Size rounded up to 16, or 0 when that does not fit 32 bits.
  static uint64_t RoundCapacity(uint64_t size) { return (size + 15) & ~uint64_t{15}; }

  uint8_t *memory_ = nullptr;
  uint32_t size_ = 0;
  uint32_t base_ = 0;
  uint32_t capacity_ = 0;
};

class DualBuffer : public Buffer {
  BSL_DECLARE_RUNTIME_CLASS(DualBuffer)

 public:
  DualBuffer() = default;
  ~DualBuffer() override;

  int32_t Resize(uint32_t size, uint32_t base) override;
  int32_t Reserve(uint32_t size) override;
  void Free() override;
  // Continues with the shadow word (bit 0 first shadow, bit 1 second) and the shadows' bytes.
  int32_t Write(SSystem::SFileInterface *stream) override;
  int32_t Read(SSystem::SFileInterface *stream) override;
  // Allocates the missing shadows with the main block's capacity; 0 without a main block.
  virtual int32_t CreateShadowBuffers();

  uint8_t *GetShadow(int index) const { return index == 0 ? shadow0_ : shadow1_; }

 private:
  int32_t ResizeShadows(uint32_t capacity);

  uint8_t *shadow0_ = nullptr;
  uint8_t *shadow1_ = nullptr;
};

}  // namespace BVSMovena2
