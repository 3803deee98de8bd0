/*
 * Reduces an affine to quantised hash input and combines a sprite's affine and transparency with
 * its parent's.
 */
#include "host/text_layout_fingerprint.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/paint/mgl_paint_types.h"

namespace PDRuxalTez {

std::uint64_t MixAffineIntoFingerprint(std::uint64_t h, const LayoutAffine &g) {
  for (float component : {g.a11, g.a12, g.a13, g.a21, g.a22, g.a23}) {
    const double v = component;
    // Rounding to quarters hides tiny jitter: 10.3 gives 41 and 10.35 also gives 41, while 10.4
    // gives 42.
    const long long q = std::isfinite(v) ? std::llround(v * 4.0) : 0;
    h = FingerprintMix(h, static_cast<std::uint64_t>(q));
  }
  return h;
}

LayoutAffine ComposeAffine(const LayoutAffine &local, const LayoutAffine &parent) {
  return MovenaGL::mglMultiplyAffine(parent, local);
}

// Multiplies the two opacities: 128 under 128 leaves 256 - (128 * 128 >> 8) = 192. An own value
// above 256 is clamped and gives 256.
std::uint32_t CombineTransparency(std::uint32_t own, std::uint32_t parent) {
  // The walks stop below any parent above 254, so the subtraction never wraps.
  return 256u - (((256u - std::min(own, 256u)) * (256u - parent)) >> 8);
}

}  // namespace PDRuxalTez
