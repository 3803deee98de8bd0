// The machine as the objects below it see it: the look-ups and calls that heaps, references
// and natives make on the machine that holds them. The standard machine implements it.
#pragma once

#include <cstdint>

#include "vm/objects/vm_object.h"

namespace BVSMovena2 {

class VirtualMachine : public Object {
  BSL_DECLARE_RUNTIME_CLASS(VirtualMachine)

 public:
  // The machine lock (recursive): held around selector look-ups and the use of what they give.
  virtual void LockMachine() = 0;
  virtual void UnlockMachine() = 0;
  // The object under a selector, or null; the caller holds the machine lock.
  virtual Object *GetObject(uint32_t selector) = 0;
  // Fills the descriptor of the memory under a selector; null when there is none. The caller
  // holds the machine lock.
  virtual SegmentDescriptor *ResolveAddress(SegmentDescriptor &descriptor, uint32_t selector) = 0;
  // Class-import table: number of a class name, 0xFFFFFFFF when absent; adding keeps numbers.
  virtual uint32_t FindClassImport(const wchar_t *name) = 0;
  virtual void AddClassImport(const wchar_t *name) = 0;
  // A new, unregistered object of the class under a class-import number, or null.
  virtual Object *InvokeImportedNative(ProcessorContext *context, uint32_t index) = 0;
  // Calls function n of a machine object's function table; register 0 of the call, 0 on failure.
  virtual uint64_t CallVirtualFunction(uint64_t object, int32_t number, const uint64_t *arguments,
                                       uint32_t count) = 0;
};

// Holds the machine lock for a scope.
class MachineLock {
 public:
  explicit MachineLock(VirtualMachine *machine) : machine_(machine) {
    if (machine_ != nullptr) machine_->LockMachine();
  }
  ~MachineLock() {
    if (machine_ != nullptr) machine_->UnlockMachine();
  }
  MachineLock(const MachineLock &) = delete;
  MachineLock &operator=(const MachineLock &) = delete;

 private:
  VirtualMachine *machine_;
};

}  // namespace BVSMovena2
