// One window of a script buffer made visible to register-machine code: an object of the
// machine's heap whose memory block is the window's bytes.
#pragma once

#include <atomic>
#include <cstdint>

#include "vm/objects/vm_object.h"

namespace Calmeth {

class CMArrayBuffer;

class CMPointerMapper : public BVSMovena2::Object {
  BSL_DECLARE_RUNTIME_CLASS(CMPointerMapper)

 public:
  // Takes over one reference of the buffer (may be null).
  CMPointerMapper(CMArrayBuffer *buffer, uint64_t offset, uint64_t length)
      : buffer_(buffer), offset_(offset), length_(length) {}
  ~CMPointerMapper() override;

  CMArrayBuffer *GetBuffer() const { return buffer_; }
  uint64_t GetOffset() const { return offset_; }
  uint64_t GetLength() const { return length_; }
  // The machine pointers compiled code holds to this mapper.
  void AddPointerReference() { references_.fetch_add(1, std::memory_order_relaxed); }
  // True when the last one went.
  bool DropPointerReference() { return references_.fetch_sub(1, std::memory_order_acq_rel) <= 1; }
  int32_t GetPointerReferences() const { return references_.load(std::memory_order_relaxed); }

  // The window's bytes; null without a buffer, or when the window no longer lies inside the
  // buffer's view (the buffer was re-sized under it).
  BVSMovena2::SegmentDescriptor *GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) override;
  const wchar_t *GetTypeName() const override { return L"PointerMapper"; }

 private:
  CMArrayBuffer *buffer_;
  uint64_t offset_;
  uint64_t length_;
  std::atomic<int32_t> references_{1};
};

}  // namespace Calmeth
