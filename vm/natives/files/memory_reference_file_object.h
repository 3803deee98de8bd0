// "SSystem::MemoryReferenceFile": a file over a range of machine memory. The file keeps the
// range's machine address, not a host pointer, and translates it again for every transfer,
// so a buffer that grew (and moved in host memory) is read where it is now, and a freed one
// transfers nothing.
#pragma once

#include <cstdint>

#include "vm/natives/files/file_object.h"
#include "system/file/s_memory_reference_file.h"

namespace BVSMovena2 {

class StandardVM;

class MemoryReferenceFileObject : public FileObject {
  BSL_DECLARE_RUNTIME_CLASS(MemoryReferenceFileObject)

 public:
  class FileTrap : public SSystem::SMemoryReferenceFile {
    BSL_DECLARE_RUNTIME_CLASS(FileTrap)

   public:
    explicit FileTrap(StandardVM *machine) : machine_(machine) {}
    // A new trap on the same range at position 0.
    SSystem::SFileInterface *Duplicate() override;
    // Translate the range, then copy under the machine lock (a script freeing the memory on
    // another thread waits for the copy to end).
    uint64_t Read(void *buffer, uint64_t count) override;
    uint64_t Write(const void *buffer, uint64_t count) override;
    // Keeps the position; translates the range once.
    void AttachRange(uint64_t address, uint64_t length);

    uint64_t GetAttachedAddress() const { return address_; }

   private:
    // The range's host bytes under the held machine lock, or null (the range is checked in
    // 64 bits against its object's region).
    uint8_t *TranslateLocked();
    uint64_t Transfer(void *hostBuffer, uint64_t count, bool toRange);

    StandardVM *machine_;
    uint64_t address_ = 0;
  };

  explicit MemoryReferenceFileObject(StandardVM *machine);

  const wchar_t *GetTypeName() const override;
  // An empty path, then the attached address and length. 1 on a short write.
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;

  FileTrap *GetTrap() const { return static_cast<FileTrap *>(file_); }
};

}  // namespace BVSMovena2
