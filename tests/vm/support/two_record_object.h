// An object that keeps a different record in each of its two saves, as images do, and a
// machine of any kind that can make it again when its saved heap is read.
#pragma once

#include <string>

#include "vm/machine/standard_vm.h"
#include "vm/objects/stream_io.h"
#include "vm/objects/vm_object.h"

namespace vmtest {

class TwoRecordObject : public BVSMovena2::Object {
 public:
  static constexpr const wchar_t *kTypeName = L"Test::TwoRecords";
  const wchar_t *GetTypeName() const override { return kTypeName; }
  int32_t SaveObject(SSystem::SFileInterface *stream, BVSMovena2::VirtualMachine *,
                     BVSMovena2::ProcessorContext *) override {
    return BVSMovena2::WriteU32(stream, 1) ? 0 : 1;
  }
  int32_t SaveObjectDefault(SSystem::SFileInterface *stream, BVSMovena2::VirtualMachine *,
                            BVSMovena2::ProcessorContext *) override {
    return BVSMovena2::WriteU32(stream, 2) ? 0 : 1;
  }
  int32_t LoadObject(SSystem::SFileInterface *stream, BVSMovena2::VirtualMachine *,
                     BVSMovena2::ProcessorContext *) override {
    return Take(stream, 1);
  }
  int32_t LoadObjectDefault(SSystem::SFileInterface *stream, BVSMovena2::VirtualMachine *,
                            BVSMovena2::ProcessorContext *) override {
    return Take(stream, 2);
  }
  uint32_t record = 0;  // what the load read
  int32_t pass = 0;     // which load read it

 private:
  int32_t Take(SSystem::SFileInterface *stream, int32_t which) {
    pass = which;
    return BVSMovena2::ReadU32(stream, record) ? 0 : 1;
  }
};

template <class Machine>
class TwoRecordMachine : public Machine {
 public:
  BVSMovena2::ClassNativeFunction FindClassNative(const wchar_t *name) override {
    if (std::wstring(name) == TwoRecordObject::kTypeName) {
      return [](BVSMovena2::ProcessorContext *, uint32_t) -> BVSMovena2::Object * { return new TwoRecordObject; };
    }
    return Machine::FindClassNative(name);
  }
};

}  // namespace vmtest
