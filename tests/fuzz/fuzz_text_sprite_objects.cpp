// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Saved text sprites and multi-view sprites with their secondary buffers: an object record read
// with these classes registered (a small font face drawing every letter), written back and read
// again; the second read must succeed and give the same class.
#include <cstddef>
#include <cstdint>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/multiview/mglx_sprite_multi_view.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
#include "tests/fuzz/fuzz_object_round_trip.h"
#include "tests/movenagl/font/fake_font_face.h"

namespace {

const BSLClassRecord *const kTextSpriteFuzzClasses[] = {
    &MovenaGL::MGLSpriteText::kClassRecord, &MovenaGL::MGLSpriteMultiView::kClassRecord,
    &MovenaGL::MGLSpriteMultiView::SecondaryBuffer::kClassRecord, &MovenaGL::MGLSprite::Buffer::kClassRecord};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::PrepareObjectClasses(kTextSpriteFuzzClasses);
  MovenaGL::MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Every letter is drawn: a few thousand keep the images small.
  fuzz::RoundTripObject(data, size, 1u << 13);
  return 0;
}
