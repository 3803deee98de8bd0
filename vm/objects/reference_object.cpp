#include "vm/objects/reference_object.h"

#include "vm/objects/stream_io.h"
#include "vm/objects/virtual_machine.h"

namespace BVSMovena2 {

const BSLClassRecord ReferenceObject::kClassRecord{"BVSMovena2::ReferenceObject",
                                                   &Object::kClassRecord, nullptr};
const BSLClassRecord *ReferenceObject::GetRuntimeClass() const { return &kClassRecord; }
const char *ReferenceObject::GetClassName() const { return kClassRecord.name; }

// Its own classes answer for the object; the reference part answers for the reference classes
// and passes anything else on to the target.
bool ReferenceObject::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == &kClassRecord) return cls != nullptr;
  return Object::IsKindOf(cls) || SSyncReference::IsKindOf(cls);
}

void *ReferenceObject::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  if (void *part = Object::DynamicCast(cls)) return part;
  return SSyncReference::DynamicCast(cls);
}

ReferenceObject::~ReferenceObject() = default;

Object *ReferenceObject::TargetObject() const {
  return target_ != nullptr ? BSLCast<Object>(static_cast<BSLObject *>(target_)) : nullptr;
}

SegmentDescriptor *ReferenceObject::GetMemoryBlock(SegmentDescriptor &descriptor) {
  Object *target = TargetObject();
  return target != nullptr && target != this ? target->GetMemoryBlock(descriptor) : nullptr;
}

void *ReferenceObject::GetBufferPointer(int32_t index) {
  Object *target = TargetObject();
  return target != nullptr && target != this ? target->GetBufferPointer(index) : nullptr;
}

const wchar_t *ReferenceObject::GetTypeName() const { return L"SSystem::Reference"; }

int32_t ReferenceObject::PrepareToSave(VirtualMachine *machine, ProcessorContext *context) {
  Object *target = TargetObject();
  if (target == nullptr || target == this) return 0;
  if (machine != nullptr && target->GetTypeName() != nullptr) {
    machine->AddClassImport(target->GetTypeName());
  }
  return target->PrepareToSave(machine, context);
}

int32_t ReferenceObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                    ProcessorContext *) {
  Object *target = TargetObject();
  if (target != nullptr && target->GetSelector() == 0) return 1;
  WriteU32(stream, target != nullptr ? target->GetSelector() : 0);
  return 0;
}

int32_t ReferenceObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                    ProcessorContext *) {
  pending_ = 0;
  ReadU32(stream, pending_);
  return 0;
}

// Whether attaching `target` would close a loop of references (type queries of a reference
// go to its target, so a loop would never end). Walks by class record, not by queries.
bool ReferenceObject::WouldLoop(Object *target) const {
  for (int depth = 0; target != nullptr && depth < 256; ++depth) {
    if (target == this) return true;
    if (target->GetRuntimeClass() != &kClassRecord) return false;
    auto *next = static_cast<ReferenceObject *>(target)->target_;
    target = next != nullptr ? BSLCast<Object>(static_cast<BSLObject *>(next)) : nullptr;
  }
  return target != nullptr;
}

int32_t ReferenceObject::FinishLoading(VirtualMachine *machine, ProcessorContext *) {
  if (pending_ == 0 || machine == nullptr) return 0;
  MachineLock hold(machine);
  // Saved data chooses the selector: a reference to itself or into a loop stays empty.
  Object *target = machine->GetObject(pending_);
  if (target != nullptr && !WouldLoop(target)) Attach(target);
  return 0;
}

}  // namespace BVSMovena2
