// fuzz-libs: ruxal_lindrel_natives ruxal_platform_sdl ruxal_movenagl ruxal_vm ruxal_media ruxal_system ruxal_base ruxal_sdl3
// The object heap's reader on arbitrary bytes with a small test machine: class-import numbers
// below 4 make objects whose saved data is a length and that many bytes, numbers from 4 on the
// machine's native classes (fuzz_native_classes.h: files, modules, synchronisation objects,
// nested machines, input devices); both passes, then a heap that read is written and read again.
// The machine is no standard machine, so no saved path is ever opened.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/e_memory_file.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "vm/natives/native_tables.h"
#include "tests/fuzz/fuzz_native_classes.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "vm/memory/object_heap.h"
#include "vm/objects/stream_io.h"
#include "vm/objects/virtual_machine.h"
#include "system/file/s_bsl_file_interface.h"

namespace {

class BlobObject : public BVSMovena2::Object {
 public:
  const wchar_t *GetTypeName() const override { return L"Blob"; }
  int32_t SaveObject(SSystem::SFileInterface *stream, BVSMovena2::VirtualMachine *,
                     BVSMovena2::ProcessorContext *) override {
    return BVSMovena2::WriteU32(stream, length_) && BVSMovena2::WriteExact(stream, bytes_, length_) ? 0 : 1;
  }
  int32_t LoadObject(SSystem::SFileInterface *stream, BVSMovena2::VirtualMachine *,
                     BVSMovena2::ProcessorContext *) override {
    if (!BVSMovena2::ReadU32(stream, length_) || length_ > sizeof bytes_) return 1;
    return BVSMovena2::ReadExact(stream, bytes_, length_) ? 0 : 1;
  }

 private:
  uint32_t length_ = 0;
  uint8_t bytes_[16] = {};
};

class TestMachine : public BVSMovena2::VirtualMachine {
 public:
  void LockMachine() override {}
  void UnlockMachine() override {}
  BVSMovena2::Object *GetObject(uint32_t) override { return nullptr; }
  BVSMovena2::SegmentDescriptor *ResolveAddress(BVSMovena2::SegmentDescriptor &, uint32_t) override {
    return nullptr;
  }
  uint32_t FindClassImport(const wchar_t *name) override { return fuzz_native_classes::ImportOf(name); }
  void AddClassImport(const wchar_t *) override {}
  BVSMovena2::Object *InvokeImportedNative(BVSMovena2::ProcessorContext *, uint32_t index) override {
    if (index < fuzz_native_classes::kFirstNativeClass) return new BlobObject;
    const uint32_t native = index - fuzz_native_classes::kFirstNativeClass;
    if (native >= fuzz_native_classes::kNativeClassCount) return nullptr;
    const std::wstring row = fuzz_native_classes::RowOf(fuzz_native_classes::kTypeNames[native]);
    BVSMovena2::ClassNativeFunction make = BVSMovena2::FindClassNativeRow(row.c_str());
    return make != nullptr ? make(nullptr, index) : nullptr;
  }
  uint64_t CallVirtualFunction(uint64_t, int32_t, const uint64_t *, uint32_t) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool installed = [] {
    fuzz::QuietLog();
    BVSMovena2::InstallGraphicsNatives();
    return true;
  }();
  (void)installed;
  if (size < 1) return 0;
  EMemoryFile memory;
  memory.SetBufferLength(size);
  memory.Write(data + 1, size - 1);
  memory.Seek(0, BSLFileObject::kSeekBegin);
  SBSLFileInterface stream(&memory, false);
  TestMachine machine;
  BVSMovena2::ObjectHeap heap(7);
  const bool second = (data[0] & 1) != 0;
  const int32_t read = second ? heap.ReadHeapSecondPass(&stream, &machine, nullptr)
                              : heap.ReadHeap(&stream, &machine, nullptr);
  if (read != 0) return 0;
  EMemoryFile copy;
  copy.SetBufferLength(64);
  SBSLFileInterface out(&copy, false);
  if (heap.WriteHeap(&out, &machine, nullptr) != 0) std::abort();
  // The copy is read into a heap of its own once the first has gone: each read may make its
  // whole load allowance.
  heap.Clear(&machine, nullptr);
  copy.Seek(0, BSLFileObject::kSeekBegin);
  BVSMovena2::ObjectHeap again(7);
  if (again.ReadHeap(&out, &machine, nullptr) != 0) std::abort();
  return 0;
}
