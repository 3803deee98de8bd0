// Saved object records: one is read with the classes a target registers, finished, written back
// and read again; the copy must load, with the same class, and use exactly the bytes written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"

namespace fuzz {

// Reading the records keeps them (and the files that register them) in the link.
template <size_t N>
inline void PrepareObjectClasses(const BSLClassRecord *const (&records)[N]) {
  for (const BSLClassRecord *record : records) {
    if (record->create == nullptr) __builtin_trap();
  }
  SSystem::CreateSystemLocks();
  // Saved buffers of this size or below only: the fuzzer's memory stays small.
  MovenaGL::mglxSetSpriteBufferLoadLimit(1u << 20);
}

// The object's saved record; `*ok` says whether the save succeeded.
inline std::vector<uint8_t> SaveObject(MovenaGL::MGLObject *object, bool *ok) {
  SSystem::SByteBuffer out;
  out.SetLength(1u << 22);
  *ok = MovenaGL::MGLObject::WriteObject(object, &out) == 0;
  return std::vector<uint8_t>(out.items, out.items + out.GetPosition());
}

// Inputs past `maxSize` are skipped. `checkCopy`, when given, looks further at the finished copy.
inline void RoundTripObject(const uint8_t *data, size_t size, size_t maxSize,
                            void (*checkCopy)(MovenaGL::MGLObject *copy) = nullptr) {
  if (size > maxSize) return;
  std::vector<uint8_t> bytes(data, data + size);
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  MovenaGL::MGLObject *object = MovenaGL::MGLObject::ReadObject(&file);
  if (file.GetPosition() > file.GetLength()) __builtin_trap();
  if (object == nullptr) return;
  object->FinishLoading();
  bool saved = false;
  std::vector<uint8_t> written = SaveObject(object, &saved);
  if (saved) {
    SSystem::SMemoryReferenceFile in(written.data(), written.size());
    MovenaGL::MGLObject *again = MovenaGL::MGLObject::ReadObject(&in);
    if (again == nullptr || again->GetRuntimeClass() != object->GetRuntimeClass() ||
        in.GetPosition() != written.size()) {
      __builtin_trap();
    }
    again->FinishLoading();
    if (checkCopy != nullptr) checkCopy(again);
    delete again;
  }
  delete object;
}

}  // namespace fuzz
