// The cheap per-paint fingerprint of everything that could change the text layout, and the
// affine and transparency arithmetic that both sprite walks share.
#pragma once

#include <cstdint>

#include "host/text_layout_types.h"

namespace PDRuxalTez {

// Deliberately not the textbook FNV offset basis: hosts compare fingerprints of older builds.
inline constexpr std::uint64_t kLayoutFingerprintSeed = 1469598103934665603ull;
inline constexpr std::uint64_t kLayoutFingerprintPrime = 1099511628211ull;

inline constexpr std::uint32_t kLayoutTagText = 0x54455854u;     // TEXT
inline constexpr std::uint32_t kLayoutTagButton = 0x42544E53u;   // BTNS
inline constexpr std::uint32_t kLayoutTagDrawn = 0x44524157u;    // DRAW
inline constexpr std::uint32_t kLayoutTagMessage = 0x4D534753u;  // MSGS

constexpr std::uint64_t FingerprintMix(std::uint64_t h, std::uint64_t v) {
  return (h ^ v) * kLayoutFingerprintPrime;
}

// Mixes a11, a12, a13, a21, a22, a23 in quarter-pixel steps; non-finite components count as 0.
std::uint64_t MixAffineIntoFingerprint(std::uint64_t h, const LayoutAffine &g);

// A sprite's global affine: its local affine followed by its parent's global one.
LayoutAffine ComposeAffine(const LayoutAffine &local, const LayoutAffine &parent);

// Combined transparency (0 opaque to 256 invisible) of a sprite's own value under its parent's.
std::uint32_t CombineTransparency(std::uint32_t own, std::uint32_t parent);

}  // namespace PDRuxalTez
