// The root of every object that register-machine code can hold: an object lives in one of the
// machine's object heaps under a selector (heap kind in the top byte, slot below), may expose
// a block of memory that machine addresses reach, and saves and loads itself with the machine
// state.
#pragma once

#include <cstdint>

#include "vm/core/processor_context.h"
#include "system/object/s_object.h"

namespace SSystem {
class SFileInterface;
}

namespace BVSMovena2 {

class VirtualMachine;
using SegmentDescriptor = BVSMovena2Processor::SegmentDescriptor;
using ProcessorContext = BVSMovena2Processor::Context;

class Object : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(Object)

 public:
  Object() = default;
  ~Object() override = default;

  // Fills base, length and host pointer of the object's memory (the selector word is the
  // caller's) and returns the descriptor; null when the object has no memory.
  virtual SegmentDescriptor *GetMemoryBlock(SegmentDescriptor &descriptor);
  // Host address of a parallel buffer (0 or 1), or null.
  virtual void *GetBufferPointer(int32_t index);
  // The name under which the machine saves the object ("SSystem::Buffer"); null when the
  // object cannot be saved by name.
  virtual const wchar_t *GetTypeName() const;
  // Runs right before the machine destroys the object, after its heap entry was cleared.
  virtual void ReleaseResources(VirtualMachine *machine, ProcessorContext *context);
  // Ends an object the machine let go of (out of its heap, resources released): deleted here,
  // unless the engine is still running on it and deletes it after its own last use.
  virtual void Discard();
  // Before the heap is written; nonzero when it did something.
  virtual int32_t PrepareToSave(VirtualMachine *machine, ProcessorContext *context);
  // 0 success, 1 failure.
  virtual int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                             ProcessorContext *context);
  virtual int32_t SaveObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                    ProcessorContext *context);
  virtual int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                             ProcessorContext *context);
  virtual int32_t LoadObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                    ProcessorContext *context);
  // After every object of a loaded heap was read: re-link references; then fix up pointers.
  virtual int32_t FinishLoading(VirtualMachine *machine, ProcessorContext *context);
  virtual int32_t FixUpPointers(VirtualMachine *machine, ProcessorContext *context);

  // Kind << 24 | slot, set by the heap that holds the object; 0 before.
  uint32_t GetSelector() const { return selector_; }
  void SetSelector(uint32_t selector) { selector_ = selector; }

 private:
  uint32_t selector_ = 0;
};

}  // namespace BVSMovena2
