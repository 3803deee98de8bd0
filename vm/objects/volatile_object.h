// Base of the native classes whose engine object cannot be written to a saved heap: machine
// code attaches an interface object to it and rebuilds the engine state itself when that
// interface's function 0 is called after a load.
#pragma once

#include "vm/objects/vm_object.h"

namespace BVSMovena2 {

class BVSVolatileObject : public Object {
  BSL_DECLARE_RUNTIME_CLASS(BVSVolatileObject)

 public:
  BVSVolatileObject() = default;
  ~BVSVolatileObject() override;

  const wchar_t *GetTypeName() const override;
  // The interface's address, 8 bytes.
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  // Calls the interface's function 0 with the interface itself when one is attached.
  int32_t FixUpPointers(VirtualMachine *machine, ProcessorContext *context) override;

  uint64_t GetVolatileInterface() const { return interface_; }
  void SetVolatileInterface(uint64_t address) { interface_ = address; }

 private:
  uint64_t interface_ = 0;
};

}  // namespace BVSMovena2
