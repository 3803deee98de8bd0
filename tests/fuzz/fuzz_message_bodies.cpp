// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Saved message sprites and smart text views: an object record read with both classes
// registered, written back and read again; the second read must succeed with the same class.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/text/mglx_sprite_smart_text_view.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"

namespace {

const BSLClassRecord *const kMessageFuzzClasses[] = {&MovenaGL::MGLSpriteMessage::kClassRecord,
                                                     &MovenaGL::MGLSpriteSmartTextView::kClassRecord};

// Every glyph one 2 x 2 box; advances fixed, so any saved size lays out cheaply.
class BodyFuzzFace : public MovenaGL::MGLFontObject {
 public:
  MovenaGL::MGLFontObject *CreateFontObject(const MovenaGL::MGLFontStyle &) override { return new BodyFuzzFace; }
  int32_t CreateFont(const MovenaGL::MGLFontStyle &) override { return 0; }
  int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MovenaGL::MGLGlyphMetrics &metrics, uint32_t code) override {
    MovenaGL::MGLGlyphMetrics m;
    m.words[4] = 4;
    m.words[5] = 8;
    m.words[8] = m.words[9] = code <= 0x20 ? 0 : 2;
    if (pixels != nullptr) {
      if (capacity < 4) return 3;
      std::memset(pixels, 0xFF, 4);
    }
    metrics = m;
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  for (const BSLClassRecord *record : kMessageFuzzClasses) {
    if (record->create == nullptr) __builtin_trap();
  }
  SSystem::CreateSystemLocks();
  MovenaGL::MGLFont::RegisterFontFace(L"Default", new BodyFuzzFace);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<uint8_t> copy(data, data + size);
  SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
  MovenaGL::MGLObject *object = MovenaGL::MGLObject::ReadObject(&file);
  if (file.GetPosition() > file.GetLength()) __builtin_trap();
  if (object == nullptr) return 0;
  SSystem::SByteBuffer out;
  out.SetLength(1u << 22);
  if (MovenaGL::MGLObject::WriteObject(object, &out) == 0) {
    const uint64_t written = out.GetPosition();
    out.Seek(0, SSystem::SeekBegin);
    MovenaGL::MGLObject *again = MovenaGL::MGLObject::ReadObject(&out);
    if (again == nullptr || again->GetRuntimeClass() != object->GetRuntimeClass() || out.GetPosition() != written) {
      __builtin_trap();
    }
    delete again;
  }
  delete object;
  return 0;
}
