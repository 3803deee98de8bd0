#include "vm/natives/files/memory_reference_file_object.h"

#include <algorithm>
#include <cstring>

#include "vm/machine/standard_vm.h"
#include "vm/natives/family_natives.h"
#include "vm/natives/family_support.h"
#include "vm/objects/stream_io.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::MemoryReferenceFileObject::FileTrap,
                            "BVSMovena2::MemoryReferenceFileObject::FileTrap",
                            SSystem::SMemoryReferenceFile)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::MemoryReferenceFileObject,
                            "BVSMovena2::MemoryReferenceFileObject", BVSMovena2::FileObject)

namespace BVSMovena2 {

uint8_t *MemoryReferenceFileObject::FileTrap::TranslateLocked() {
  if (machine_ == nullptr || address_ == 0) return nullptr;
  SegmentDescriptor region{};
  if (machine_->ResolveAddress(region, SelectorOf(address_)) == nullptr) return nullptr;
  return SegmentBytes(region, OffsetOf(address_), length_);
}

void MemoryReferenceFileObject::FileTrap::AttachRange(uint64_t address, uint64_t length) {
  MachineLock hold(machine_);
  address_ = address;
  length_ = length;
  memory_ = TranslateLocked();
}

SSystem::SFileInterface *MemoryReferenceFileObject::FileTrap::Duplicate() {
  auto *copy = new FileTrap(machine_);
  copy->AttachRange(address_, length_);
  return copy;
}

uint64_t MemoryReferenceFileObject::FileTrap::Transfer(void *hostBuffer, uint64_t count,
                                                       bool toRange) {
  MachineLock hold(machine_);
  memory_ = TranslateLocked();
  if (memory_ == nullptr || hostBuffer == nullptr || position_ < 0) return 0;
  const auto position = static_cast<uint64_t>(position_);
  if (position >= length_) return 0;
  const uint64_t n = std::min(count, length_ - position);
  if (toRange) {
    std::memmove(memory_ + position, hostBuffer, n);
  } else {
    std::memmove(hostBuffer, memory_ + position, n);
  }
  position_ += static_cast<int64_t>(n);
  return n;
}

uint64_t MemoryReferenceFileObject::FileTrap::Read(void *buffer, uint64_t count) {
  return Transfer(buffer, count, false);
}

uint64_t MemoryReferenceFileObject::FileTrap::Write(const void *buffer, uint64_t count) {
  return Transfer(const_cast<void *>(buffer), count, true);
}

MemoryReferenceFileObject::MemoryReferenceFileObject(StandardVM *machine)
    : FileObject(u"", new FileTrap(machine), 0, true) {}

const wchar_t *MemoryReferenceFileObject::GetTypeName() const {
  return L"SSystem::MemoryReferenceFile";
}

int32_t MemoryReferenceFileObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                              ProcessorContext *) {
  FileTrap *trap = BSLCast<FileTrap>(static_cast<BSLObject *>(static_cast<SSystem::SFileOpener *>(file_)));
  const uint64_t address = trap != nullptr ? trap->GetAttachedAddress() : 0;
  const uint64_t length = trap != nullptr ? trap->GetLength() : 0;
  return WriteU32(stream, 0) && WriteU64(stream, address) && WriteU64(stream, length) ? 0 : 1;
}

int32_t MemoryReferenceFileObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                              ProcessorContext *) {
  uint32_t length = 0;
  if (!ReadU32(stream, length)) return 1;
  if (length != 0 && length != 0xFFFFFFFF) {
    // A path this class never writes: read past it and the fields that follow it.
    std::u16string unused;
    uint64_t flags = 0, position = 0;
    if (!ReadSavedUnits(stream, length, unused) || !ReadU64(stream, flags) || !ReadU64(stream, position)) {
      return 1;
    }
  }
  uint64_t address = 0, size = 0;
  if (!ReadU64(stream, address) || !ReadU64(stream, size)) return 1;
  if (FileTrap *trap = GetTrap()) {
    trap->Seek(0, SSystem::SeekBegin);
    trap->AttachRange(address, size);
  }
  return 0;
}

Object *NewMemoryReferenceFileObject(ProcessorContext *context, uint32_t) {
  return new MemoryReferenceFileObject(MachineOf(context));
}

const wchar_t *MemoryReferenceFileNative_AttachMemory(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *trap = LookUpObject<MemoryReferenceFileObject::FileTrap>(c, args[0]);
  if (trap == nullptr) return L"invalid this pointer at MemoryReferenceFile::AttachMemory";
  trap->AttachRange(args[1], args[2]);
  return nullptr;
}

}  // namespace BVSMovena2
