#include "calmeth/corelib/machine/cm_pointer_mapper.h"

#include "calmeth/values/memory/cm_array_buffer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMPointerMapper, "Calmeth::CMPointerMapper", BVSMovena2::Object)

CMPointerMapper::~CMPointerMapper() { CMObject::ReleaseDirect(buffer_); }

BVSMovena2::SegmentDescriptor *CMPointerMapper::GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) {
  if (buffer_ == nullptr || buffer_->GetViewAddress() == nullptr) return nullptr;
  const uint64_t view = buffer_->GetViewLength();
  if (offset_ > view || length_ > view - offset_) return nullptr;
  descriptor.base = 0;
  descriptor.length = static_cast<uint32_t>(length_ > UINT32_MAX ? UINT32_MAX : length_);
  descriptor.host = buffer_->GetViewAddress() + offset_;
  return &descriptor;
}

}  // namespace Calmeth
