// Buffers as machine objects: registered under a selector, they answer the segment descriptor
// of their memory and save and load themselves with the machine state.
#pragma once

#include "vm/memory/vm_buffer.h"
#include "vm/objects/vm_object.h"

namespace BVSMovena2 {

class BufferObject : public Object, public Buffer {
  BSL_DECLARE_RUNTIME_CLASS(BufferObject)

 public:
  BufferObject() = default;
  ~BufferObject() override;

  SegmentDescriptor *GetMemoryBlock(SegmentDescriptor &descriptor) override;
  const wchar_t *GetTypeName() const override;
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
};

class DualBufferObject : public Object, public DualBuffer {
  BSL_DECLARE_RUNTIME_CLASS(DualBufferObject)

 public:
  DualBufferObject() = default;
  ~DualBufferObject() override;

  SegmentDescriptor *GetMemoryBlock(SegmentDescriptor &descriptor) override;
  // 0: first shadow, 1: second shadow, others null.
  void *GetBufferPointer(int32_t index) override;
  const wchar_t *GetTypeName() const override;
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
};

// Fills a descriptor from a buffer's base, size and memory.
SegmentDescriptor *DescribeBuffer(const Buffer &buffer, SegmentDescriptor &descriptor);

}  // namespace BVSMovena2
