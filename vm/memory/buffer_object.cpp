#include "vm/memory/buffer_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::BufferObject, "BVSMovena2::BufferObject",
                            BVSMovena2::Object, BVSMovena2::Buffer)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::DualBufferObject, "BVSMovena2::DualBufferObject",
                            BVSMovena2::Object, BVSMovena2::DualBuffer)

namespace BVSMovena2 {

SegmentDescriptor *DescribeBuffer(const Buffer &buffer, SegmentDescriptor &descriptor) {
  descriptor.base = static_cast<int32_t>(buffer.GetBase());
  descriptor.length = buffer.GetSize();
  descriptor.host = buffer.GetMemory();
  return &descriptor;
}

BufferObject::~BufferObject() = default;

SegmentDescriptor *BufferObject::GetMemoryBlock(SegmentDescriptor &descriptor) {
  return DescribeBuffer(*this, descriptor);
}
const wchar_t *BufferObject::GetTypeName() const { return L"SSystem::Buffer"; }
int32_t BufferObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                 ProcessorContext *) {
  return Write(stream);
}
int32_t BufferObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                 ProcessorContext *) {
  return Read(stream);
}

DualBufferObject::~DualBufferObject() = default;

SegmentDescriptor *DualBufferObject::GetMemoryBlock(SegmentDescriptor &descriptor) {
  return DescribeBuffer(*this, descriptor);
}
void *DualBufferObject::GetBufferPointer(int32_t index) {
  return index == 0 || index == 1 ? GetShadow(index) : nullptr;
}
const wchar_t *DualBufferObject::GetTypeName() const { return L"SSystem::DualBuffer"; }
int32_t DualBufferObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                     ProcessorContext *) {
  return Write(stream);
}
int32_t DualBufferObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                     ProcessorContext *) {
  return Read(stream);
}

}  // namespace BVSMovena2
