/*
 * Gives machine objects neutral defaults, so a derived class overrides just what it supports: no
 * memory, no buffers, no saved name, and save and load steps that report 0.
 */
#include "vm/objects/vm_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::Object, "BVSMovena2::Object", SSystem::SObject)

namespace BVSMovena2 {

SegmentDescriptor *Object::GetMemoryBlock(SegmentDescriptor &) { return nullptr; }
void *Object::GetBufferPointer(int32_t) { return nullptr; }
const wchar_t *Object::GetTypeName() const { return nullptr; }
void Object::ReleaseResources(VirtualMachine *, ProcessorContext *) {}
// Needs an object made with new, and nothing may touch it afterwards.
void Object::Discard() { delete this; }
int32_t Object::PrepareToSave(VirtualMachine *, ProcessorContext *) { return 0; }
int32_t Object::SaveObject(SSystem::SFileInterface *, VirtualMachine *, ProcessorContext *) {
  return 0;
}
// Dispatches virtually, so a class that overrides SaveObject alone also changes this form;
// LoadObjectDefault pairs with LoadObject in the same way.
int32_t Object::SaveObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                  ProcessorContext *context) {
  return SaveObject(stream, machine, context);
}
int32_t Object::LoadObject(SSystem::SFileInterface *, VirtualMachine *, ProcessorContext *) {
  return 0;
}
int32_t Object::LoadObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                  ProcessorContext *context) {
  return LoadObject(stream, machine, context);
}
int32_t Object::FinishLoading(VirtualMachine *, ProcessorContext *) { return 0; }
int32_t Object::FixUpPointers(VirtualMachine *, ProcessorContext *) { return 0; }

}  // namespace BVSMovena2
