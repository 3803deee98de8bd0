/*
 * Keeps one interface address across a save and load, then calls that interface so machine code
 * can rebuild what was not saved.
 */
#include "vm/objects/volatile_object.h"

#include "vm/objects/stream_io.h"
#include "vm/objects/virtual_machine.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::BVSVolatileObject, "BVSMovena2::BVSVolatileObject",
                            BVSMovena2::Object)

namespace BVSMovena2 {

BVSVolatileObject::~BVSVolatileObject() = default;

const wchar_t *BVSVolatileObject::GetTypeName() const { return L"SSystem::VolatileObject"; }

int32_t BVSVolatileObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                      ProcessorContext *) {
  WriteU64(stream, interface_);
  return 0;
}

int32_t BVSVolatileObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                      ProcessorContext *) {
  interface_ = 0;
  ReadU64(stream, interface_);
  return 0;
}

// Belongs after FinishLoading, when references are linked again. The interface serves both as the
// object whose function table is used and as the sole argument.
int32_t BVSVolatileObject::FixUpPointers(VirtualMachine *machine, ProcessorContext *) {
  if (machine != nullptr && interface_ != 0) {
    const uint64_t self = interface_;
    machine->CallVirtualFunction(interface_, 0, &self, 1);
  }
  return 0;
}

}  // namespace BVSMovena2
