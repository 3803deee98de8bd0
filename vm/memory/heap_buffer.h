// A heap page: a buffer whose memory is carved into small blocks for the machine's allocator.
// Small machine allocations live here; a block's machine address is the page's selector with
// the block's payload offset. The page is saved byte for byte, headers and free list included.
#pragma once

#include <cstdint>

#include "vm/memory/vm_buffer.h"
#include "vm/objects/vm_object.h"
#include "system/memory/heap_page_blocks.h"
#include "system/thread/s_critical_section.h"

namespace BVSMovena2 {

class HeapBuffer : public Buffer {
  BSL_DECLARE_RUNTIME_CLASS(HeapBuffer)

 public:
  HeapBuffer() = default;
  ~HeapBuffer() override;

  // Creates the page: length rounded up to 8 (at least 32), one free block over all of it.
  int32_t Allocate(uint32_t length, uint32_t base) override;
  void Free() override;
  // u32 length, u32 base, the page's bytes, u32 free-list head offset (0xFFFFFFFF none), u32 0.
  int32_t Write(SSystem::SFileInterface *stream) override;
  // Reads what Write wrote; a page whose headers or free list do not hold together is refused.
  int32_t Read(SSystem::SFileInterface *stream) override;

  using Buffer::AllocateBlock;
  using Buffer::FreeBlock;
  using Buffer::ReallocateBlock;
  // Page blocks, under the page lock. Offsets are payload offsets from the page's start.
  virtual bool AllocateBlock(uint32_t &offset, uint64_t bytes);
  virtual bool ReallocateBlock(uint32_t &offset, uint64_t bytes);
  virtual void FreeBlock(uint32_t offset);
  virtual uint64_t GetBlockSize(uint32_t offset);
  virtual bool IsEmpty();

  uint32_t GetFreeHead() const { return page_.freeHead; }

 private:
  SSystem::HeapPage page_;
  SSystem::SCriticalSection lock_;
};

class HeapBufferObject : public Object, public HeapBuffer {
  BSL_DECLARE_RUNTIME_CLASS(HeapBufferObject)

 public:
  HeapBufferObject() = default;
  ~HeapBufferObject() override;

  SegmentDescriptor *GetMemoryBlock(SegmentDescriptor &descriptor) override;
  const wchar_t *GetTypeName() const override;
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
};

}  // namespace BVSMovena2
