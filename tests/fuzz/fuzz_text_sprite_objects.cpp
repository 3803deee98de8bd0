// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Saved text sprites and multi-view sprites with their secondary buffers: an object record read
// with these classes registered (a small font face drawing every letter), written back and read
// again; the second read must succeed and give the same class.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/multiview/mglx_sprite_multi_view.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "tests/movenagl/font/fake_font_face.h"

namespace {

const BSLClassRecord *const kTextSpriteFuzzClasses[] = {
    &MovenaGL::MGLSpriteText::kClassRecord, &MovenaGL::MGLSpriteMultiView::kClassRecord,
    &MovenaGL::MGLSpriteMultiView::SecondaryBuffer::kClassRecord, &MovenaGL::MGLSprite::Buffer::kClassRecord};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  for (const BSLClassRecord *record : kTextSpriteFuzzClasses) {
    if (record->create == nullptr) __builtin_trap();
  }
  SSystem::CreateSystemLocks();
  MovenaGL::mglxSetSpriteBufferLoadLimit(1u << 20);
  MovenaGL::MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Every letter is drawn: a few thousand keep the images small.
  if (size > (1u << 13)) return 0;
  std::vector<uint8_t> copy(data, data + size);
  SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
  MovenaGL::MGLObject *object = MovenaGL::MGLObject::ReadObject(&file);
  if (file.GetPosition() > file.GetLength()) __builtin_trap();
  if (object == nullptr) return 0;
  object->FinishLoading();
  SSystem::SByteBuffer out;
  out.SetLength(1u << 22);
  if (MovenaGL::MGLObject::WriteObject(object, &out) == 0) {
    const uint64_t written = out.GetPosition();
    out.Seek(0, SSystem::SeekBegin);
    MovenaGL::MGLObject *again = MovenaGL::MGLObject::ReadObject(&out);
    if (again == nullptr || again->GetRuntimeClass() != object->GetRuntimeClass() || out.GetPosition() != written) {
      __builtin_trap();
    }
    again->FinishLoading();
    delete again;
  }
  delete object;
  return 0;
}
