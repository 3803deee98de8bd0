// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Saved edit, edit column and button records: an object record read with those classes
// registered, finished, written back and read again; the second read must succeed and give
// the same class, and saving the copy twice must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit_column.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"

namespace {

const BSLClassRecord *const kEditFuzzClasses[] = {
    &MovenaGL::MGLSprite::kClassRecord,
    &MovenaGL::MGLSpriteEdit::kClassRecord,
    &MovenaGL::MGLSpriteEditColumn::kClassRecord,
    &MovenaGL::MGLSpriteButton::kClassRecord,
};

std::vector<uint8_t> EditFuzzSave(MovenaGL::MGLObject *object, bool *ok) {
  SSystem::SByteBuffer out;
  out.SetLength(1u << 22);
  *ok = MovenaGL::MGLObject::WriteObject(object, &out) == 0;
  return std::vector<uint8_t>(out.items, out.items + out.GetPosition());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  for (const BSLClassRecord *record : kEditFuzzClasses) {
    if (record->create == nullptr) __builtin_trap();
  }
  SSystem::CreateSystemLocks();
  MovenaGL::mglxSetSpriteBufferLoadLimit(1u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<uint8_t> copy(data, data + size);
  SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
  MovenaGL::MGLObject *object = MovenaGL::MGLObject::ReadObject(&file);
  if (file.GetPosition() > file.GetLength()) __builtin_trap();
  if (object == nullptr) return 0;
  object->FinishLoading();
  bool ok = false;
  std::vector<uint8_t> written = EditFuzzSave(object, &ok);
  if (ok) {
    SSystem::SMemoryReferenceFile in(written.data(), written.size());
    MovenaGL::MGLObject *again = MovenaGL::MGLObject::ReadObject(&in);
    if (again == nullptr || again->GetRuntimeClass() != object->GetRuntimeClass()) __builtin_trap();
    again->FinishLoading();
    bool first = false, second = false;
    const std::vector<uint8_t> a = EditFuzzSave(again, &first);
    const std::vector<uint8_t> b = EditFuzzSave(again, &second);
    if (first != second || a != b) __builtin_trap();
    delete again;
  }
  delete object;
  return 0;
}
