/*
 * Runs each pixel of a 32-bit RGB image through a tone record, in place and under the system lock.
 * ApplyLegacyTone first settles whether there is anything to do, then locks the buffer and hands
 * each pixel to MapPixel. The same three colour tables serve plain colour, grey and luma-chroma
 * values, depending on the record's flags.
 */
#include "bindings/lindrel/objects/sprite/legacy_tone_application.h"

#include <algorithm>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "bindings/lindrel/objects/sprite/legacy_tone_state.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"

namespace BVSSpriteObjects {

namespace {

// Integer division rounding toward minus or plus infinity.
int32_t FloorDivide(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int32_t CeilDivide(int32_t a, int32_t b) { return a >= 0 ? (a + b - 1) / b : -(-a / b); }

uint8_t ClampByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

void MapPixel(uint8_t *pixel, const LegacyToneState &state, bool mapAlpha) {
  const uint32_t flags = state.flags;
  if ((flags & kToneGrayscale) != 0) {
    // Blue, green and red weigh 1, 3 and 2, and 10922 / 65536 is about 1/6. White gives 1530 *
    // 10922 + 32768, which shifts down to 255.
    const int32_t g = ((pixel[0] + 3 * pixel[1] + 2 * pixel[2]) * 10922 + 32768) >> 16;
    pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(g);
  } else if ((flags & kToneLumaChroma) != 0) {
    const int32_t b = pixel[0], g = pixel[1], r = pixel[2];
    const int32_t y = ((9557 * g) >> 9) + 4 * b + ((4779 * r) >> 9);
    const int32_t u = 16 * b - CeilDivide(5461 * g, 512) - CeilDivide(2731 * r, 512);
    const int32_t v = ((7737 * r) >> 9) - CeilDivide(6372 * g, 512) - CeilDivide(1365 * b, 512);
    // From here the bytes hold luma and two chroma values centred on 128, so the blue table maps
    // luma. White becomes 254, 127, 127.
    pixel[0] = ClampByte(y >> 5);
    pixel[1] = ClampByte(FloorDivide(u, 32) + 128);
    pixel[2] = ClampByte(FloorDivide(v, 32) + 128);
  }
  pixel[0] = state.blueTable[pixel[0]];
  pixel[1] = state.greenTable[pixel[1]];
  pixel[2] = state.redTable[pixel[2]];
  if (mapAlpha) pixel[3] = state.alphaTable[pixel[3]];
  if ((flags & kToneLumaChroma) != 0) {
    const int32_t y = pixel[0], u = pixel[1] - 128, v = pixel[2] - 128;
    pixel[0] = ClampByte(y + FloorDivide(7 * u + 2, 4));
    pixel[1] = ClampByte(y - FloorDivide(3 * v + 2, 4) - FloorDivide(3 * u + 4, 8));
    pixel[2] = ClampByte(y + FloorDivide(3 * v + 1, 2));
  }
  if (mapAlpha && (flags & kToneMultiplyAlpha) != 0) {
    // Adding 1 makes alpha 255 a factor of 256, which leaves the colour unchanged, while alpha 0
    // still gives 0.
    const int32_t a = pixel[3] + 1;
    for (int k = 0; k < 3; ++k) pixel[k] = static_cast<uint8_t>((pixel[k] * a) >> 8);
  }
}

}  // namespace

int32_t ApplyLegacyTone(MovenaGL::MGLImageObject *image, const LegacyToneState &state, int32_t useAlpha) {
  SpriteSystemLockHold hold;
  const uint32_t shaping = kToneMultiplyAlpha | kToneLumaChroma | kToneGrayscale;
  // Identity tables alone are not enough to skip: luma-chroma rounding turns white into 252, 255,
  // 253 even then.
  if ((state.flags & shaping) == 0 && state.TablesAreIdentity()) return 0;
  if (image == nullptr) return 1;
  MovenaGL::MGLImageBufferInfo info = {};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockReadWrite, nullptr));
  if (pixels == nullptr) return 1;
  int32_t result = 0;
  if ((info.format & 0xFF) != MovenaGL::formatRGB || info.depth != 32) {
    // The code is kept rather than returned here so that the buffer is still unlocked below.
    result = 3;
  } else if (info.width != 0 && info.height != 0) {
    const bool mapAlpha = (info.format & MovenaGL::formatFlagAlpha) != 0 && (useAlpha & 1) != 0;
    for (uint32_t y = 0; y < info.height; ++y) {
      uint8_t *row = pixels + static_cast<int64_t>(y) * info.pitchLine;
      for (uint32_t x = 0; x < info.width; ++x) MapPixel(row + static_cast<int64_t>(x) * info.pitchPixel, state, mapAlpha);
    }
  }
  image->UnlockBuffer(MovenaGL::lockReadWrite);
  return result;
}

}  // namespace BVSSpriteObjects
