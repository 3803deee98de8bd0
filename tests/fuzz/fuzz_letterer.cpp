// fuzz-libs: ruxal_movenagl ruxal_vm ruxal_media ruxal_system ruxal_base ruxal_sdl3
// The letterer over arbitrary text and lettering-context fields: the first 72 bytes are a saved
// lettering context, the next 8 pick decoration values, the rest is UTF-32 text laid out with a
// fake face in up to three calls, then decorated, merged and listed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenagl/text/mgl_letterer.h"
#include "system/font/mgl_font_object.h"
#include "system/file/s_memory_reference_file.h"

namespace {

// Narrow letters 10 wide, wide ones 20, one face value of the input scaling both.
class LettererFuzzFace : public MovenaGL::MGLFontObject {
 public:
  explicit LettererFuzzFace(int32_t scale) : scale_(scale) {}
  MovenaGL::MGLFontObject *CreateFontObject(const MovenaGL::MGLFontStyle &) override { return nullptr; }
  int32_t CreateFont(const MovenaGL::MGLFontStyle &) override { return 0; }
  // Answers 1 for code 0xFFFF and 3 when the pixel buffer is too small; in both cases metrics is
  // left untouched.
  int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MovenaGL::MGLGlyphMetrics &metrics, uint32_t code) override {
    if (code == 0xFFFF) return 1;
    MovenaGL::MGLGlyphMetrics m;
    const bool blank = code <= 0x20 || code == 0x3000;
    // At scale 2, code 0x41 is 20 wide and 0x3042 is 40. Code 0x2029 goes negative, -980 at scale
    // 1, to give the layout a backward advance.
    m.words[4] = (code < 0x100 ? 10 : 20) * scale_ - (code == 0x2029 ? 1000 : 0);
    m.words[5] = 20 * scale_;
    m.words[6] = static_cast<int32_t>(code % 7) - 3;
    m.words[7] = static_cast<int32_t>(code % 5) - 2;
    // Blanks have an empty bitmap, and 0x2028 reports a negative bitmap width.
    m.words[8] = blank ? 0 : code == 0x2028 ? -4 : 4 * scale_;
    m.words[9] = blank ? 0 : 6 * scale_;
    if (pixels != nullptr) {
      // The negative width becomes 0 before the cast, which would otherwise turn it into a huge
      // size. At scale 2 an ordinary glyph takes 8 * 12 = 96 bytes.
      const uint64_t bytes = static_cast<uint64_t>(m.words[8] < 0 ? 0 : m.words[8]) * static_cast<uint64_t>(m.words[9]);
      if (capacity < bytes) return 3;
      std::memset(pixels, 0xC0, bytes);
    }
    metrics = m;
    return 0;
  }

 private:
  int32_t scale_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < MovenaGL::MGLLetterer::kSavedContextBytes + 8) return 0;
  MovenaGL::MGLLetteringContext context;
  SSystem::SMemoryReferenceFile saved(const_cast<uint8_t *>(data), MovenaGL::MGLLetterer::kSavedContextBytes);
  if (MovenaGL::MGLLetterer::ReadLetteringContext(&context, &saved) != 0) return 0;
  // Set after the read, so the saved bytes do not decide this field.
  context.strProhibition = MovenaGL::kDefaultLineStartProhibition;
  const uint8_t *options = data + MovenaGL::MGLLetterer::kSavedContextBytes;
  std::vector<wchar_t> text;
  // One to three bytes left over at the end are ignored, and the text stops at 2048 characters.
  for (size_t at = MovenaGL::MGLLetterer::kSavedContextBytes + 8; at + 4 <= size && text.size() < 2048; at += 4) {
    uint32_t code = 0;
    std::memcpy(&code, data + at, 4);
    // Keeps codes at or below 0x10FFFF: 0x110041 becomes 0x41. Zeros can occur inside the text.
    text.push_back(static_cast<wchar_t>(code % 0x110000));
  }
  text.push_back(0);
  LettererFuzzFace face(1 + options[0] % 3);
  MovenaGL::MGLLetterer letterer;
  uint32_t done = 0;
  // Each call goes on where the last one stopped and never starts at the final terminator. The
  // limit of three also ends the loop if a call consumes nothing.
  for (int call = 0; call < 3 && done < text.size() - 1; ++call) {
    done += letterer.LayoutText(&face, &context, text.data() + done);
  }
  MovenaGL::MGLLetteringDecoration decoration;
  decoration.nFlags = options[1] & 0x0F;
  decoration.widthBorder = options[2] % 4;
  decoration.widthBorder2 = options[3] % 3;
  // Signed offsets, so 0xFF shifts by -1.
  decoration.ptShadowX = static_cast<int8_t>(options[4]);
  decoration.ptShadowY = static_cast<int8_t>(options[5]);
  const uint32_t stops[3] = {0xFF102030u, 0x80FFFFFFu, 0xFF000000u};
  decoration.gradationColors = stops;
  // At most 3, the number of entries in stops, which must stay alive until the letters are
  // decorated.
  decoration.gradationCount = options[6] % 4;
  decoration.gradationSpan = options[7];
  std::vector<MovenaGL::MGLLetterBox> boxes;
  letterer.GetLetterBoxes(&boxes, 0.0f, 0.0f);
  // Bit 7 of the byte that also picks the scale decides whether the image is created before
  // decorating.
  if ((options[0] & 0x80) != 0) letterer.CreateLettersImage();
  letterer.DecorateLetters(&decoration, 0, -1);
  return 0;
}
