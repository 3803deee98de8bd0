// A machine-held reference to another object. Saved as the target's selector and re-linked
// after a load; type queries it cannot answer itself are passed on to the target.
#pragma once

#include "vm/objects/vm_object.h"
#include "system/object/s_reference.h"

namespace BVSMovena2 {

class ReferenceObject : public Object, public SSystem::SSyncReference {
  BSL_DECLARE_RUNTIME_CLASS(ReferenceObject)

 public:
  ReferenceObject() = default;
  ~ReferenceObject() override;

  SegmentDescriptor *GetMemoryBlock(SegmentDescriptor &descriptor) override;
  void *GetBufferPointer(int32_t index) override;
  const wchar_t *GetTypeName() const override;
  // Enters the target's type name among the class imports, then passes the call on.
  int32_t PrepareToSave(VirtualMachine *machine, ProcessorContext *context) override;
  // The target's selector as a u32 (0 without a target); a target without a selector fails.
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t FinishLoading(VirtualMachine *machine, ProcessorContext *context) override;

  uint32_t GetPendingSelector() const { return pending_; }

 private:
  Object *TargetObject() const;
  bool WouldLoop(Object *target) const;

  uint32_t pending_ = 0;
};

}  // namespace BVSMovena2
