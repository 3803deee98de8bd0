// A file that reaches another engine stream through a reference the stream clears when it is
// destroyed: views and wrapping streams over a file a script may close first. Once the inner
// stream is gone every operation fails (0 bytes, position 0), nothing is touched after free.
#pragma once

#include "system/file/s_file_interface.h"
#include "system/object/s_reference.h"

namespace Calmeth {

class CMLinkedFile : public SSystem::SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(CMLinkedFile)

 public:
  // The engine object itself (not its owning box): a file, an input or an output stream.
  explicit CMLinkedFile(SSystem::SObject *target) : target_(target) {}

  bool IsLinked() const { return target_.GetTarget() != nullptr; }

  // A new file of the inner one's own, independent of this link; null once it is gone.
  SSystem::SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override;
  uint64_t GetLength() override;
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  int32_t SetEndOfFile() override;

 private:
  template <class T>
  T *TargetAs() const {
    SSystem::SObject *target = target_.GetTarget();
    return target != nullptr ? BSLCast<T>(target) : nullptr;
  }

  SSystem::SSyncReference target_;
};

}  // namespace Calmeth
