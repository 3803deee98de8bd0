// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Saved message sprites and smart text views: an object record read with both classes
// registered, finished, written back and read again; the second read must succeed with the
// same class.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/text/mglx_sprite_smart_text_view.h"
#include "tests/fuzz/fuzz_object_round_trip.h"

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
  fuzz::PrepareObjectClasses(kMessageFuzzClasses);
  MovenaGL::MGLFont::RegisterFontFace(L"Default", new BodyFuzzFace);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::RoundTripObject(data, size, 1u << 16);
  return 0;
}
