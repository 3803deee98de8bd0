// RuxalTez4.Image's static tone natives.
#include "bindings/sorvath/image/image_tones.h"

#include <algorithm>
#include <cmath>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/image/image_natives.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

// Turns a script's number into the fixed-point value of the tone filter and has the engine fill
// the script's 256-byte table with it; the natives below differ only in the tone type.
int32_t ToneValueOf(double value) {
  constexpr float kLimit = 4194304.0f;  // 2^22: times 128 still fits 32 bits
  float scaled = static_cast<float>(value) * 256.0f;
  // Has to come before the clamp, which lets NaN through, and rounding NaN gives no defined
  // integer.
  if (std::isnan(scaled)) scaled = 0.0f;
  // 1.5 becomes 384, while 20000.0 scales to 5120000 and is held at 4194304; infinities end at the
  // limits too.
  scaled = std::clamp(scaled, -kLimit, kLimit);
  return static_cast<int32_t>(std::lroundf(scaled));
}

namespace {

void MakeTone(LContext &context, uint32_t type) {
  LNativeArgs args(context);
  auto *table = static_cast<uint8_t *>(args.NeedPointer(uint64_t{256}));
  if (table == nullptr) return;
  int32_t value = ToneValueOf(args.NextDouble());
  // Below zero the gamma power would pass every level: it is the flat curve of 0.0.
  if (type == MovenaGL::toneGamma) value = std::max(value, 0);
  MovenaGL::mglMakeToneFilter(table, value, type);
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_Image_makeAdditionalTone) { MakeTone(context, MovenaGL::toneAdditional); }
SORVATH_NATIVE(RuxalTez4_Image_makeBrightnessTone) { MakeTone(context, MovenaGL::toneBrightness); }
SORVATH_NATIVE(RuxalTez4_Image_makeGammaTone) { MakeTone(context, MovenaGL::toneGamma); }
SORVATH_NATIVE(RuxalTez4_Image_makeMultipleTone) { MakeTone(context, MovenaGL::toneMultiple); }
SORVATH_NATIVE(RuxalTez4_Image_makeOffsetMultipleTone) { MakeTone(context, MovenaGL::toneOffsetMultiple); }

}  // namespace Sorvath
