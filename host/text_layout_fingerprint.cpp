#include "host/text_layout_fingerprint.h"

#include <algorithm>
#include <cmath>

namespace PDRuxalTez {

std::uint64_t MixAffineIntoFingerprint(std::uint64_t h, const LayoutAffine &g) {
  for (float component : {g.a11, g.a12, g.a13, g.a21, g.a22, g.a23}) {
    const double v = component;
    const long long q = std::isfinite(v) ? std::llround(v * 4.0) : 0;
    h = FingerprintMix(h, static_cast<std::uint64_t>(q));
  }
  return h;
}

LayoutAffine ComposeAffine(const LayoutAffine &l, const LayoutAffine &a) {
  LayoutAffine g{};
  g.a11 = l.a11 * a.a11 + l.a21 * a.a12;
  g.a21 = l.a11 * a.a21 + l.a21 * a.a22;
  g.a12 = l.a12 * a.a11 + l.a22 * a.a12;
  g.a22 = l.a12 * a.a21 + l.a22 * a.a22;
  g.a13 = l.a13 * a.a11 + l.a23 * a.a12 + a.a13;
  g.a23 = l.a13 * a.a21 + l.a23 * a.a22 + a.a23;
  return g;
}

std::uint32_t CombineTransparency(std::uint32_t own, std::uint32_t parent) {
  // The walks stop below any parent above 254, so the subtraction never wraps.
  return 256u - (((256u - std::min(own, 256u)) * (256u - parent)) >> 8);
}

}  // namespace PDRuxalTez
