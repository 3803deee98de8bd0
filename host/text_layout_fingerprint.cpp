#include "host/text_layout_fingerprint.h"

#include <algorithm>
#include <cmath>

namespace PDRuxalTez {

std::uint64_t MixAffineIntoFingerprint(std::uint64_t h, const LayoutAffine &g) {
  for (float component : {g.m11, g.m21, g.dx, g.m12, g.m22, g.dy}) {
    const double v = component;
    const long long q = std::isfinite(v) ? std::llround(v * 4.0) : 0;
    h = FingerprintMix(h, static_cast<std::uint64_t>(q));
  }
  return h;
}

LayoutAffine ComposeAffine(const LayoutAffine &l, const LayoutAffine &a) {
  LayoutAffine g;
  g.m11 = l.m11 * a.m11 + l.m12 * a.m21;
  g.m12 = l.m11 * a.m12 + l.m12 * a.m22;
  g.m21 = l.m21 * a.m11 + l.m22 * a.m21;
  g.m22 = l.m21 * a.m12 + l.m22 * a.m22;
  g.dx = l.dx * a.m11 + l.dy * a.m21 + a.dx;
  g.dy = l.dx * a.m12 + l.dy * a.m22 + a.dy;
  return g;
}

std::uint32_t CombineTransparency(std::uint32_t own, std::uint32_t parent) {
  // The walks stop below any parent above 254, so the subtraction never wraps.
  return 256u - (((256u - std::min(own, 256u)) * (256u - parent)) >> 8);
}

}  // namespace PDRuxalTez
