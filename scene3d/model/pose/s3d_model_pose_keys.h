// Where a time falls among a track's keys: the keys are spread evenly over the pose's duration
// and times are held to its ends; nothing loops here.
#pragma once

#include <cmath>
#include <cstdint>

namespace MovenaGL::pose_keys {

struct KeyPair {
  uint64_t first = 0;
  uint64_t second = 0;
  double fraction = 0;
};

// The two keys about the time and the fraction between them; a time that is no number reads
// the first key.
inline KeyPair KeyPosition(uint64_t keys, double seconds, uint32_t duration) {
  if (keys == 0) return {};
  const double t = 1000.0 * seconds;
  const double p = duration == 0 || !std::isfinite(t) ? 0.0 : static_cast<double>(keys - 1) * t / duration;
  const double k = std::floor(p);
  if (k >= static_cast<double>(keys - 1)) return {keys - 1, keys - 1, 0};
  if (!(k >= 0)) return {0, 0, 0};
  const auto at = static_cast<uint64_t>(k);
  return {at, at + 1, p - k};
}

// The key at or before the time, without interpolation.
inline uint64_t KeyIndex(uint64_t keys, double seconds, uint32_t duration) {
  if (keys == 0) return 0;
  const double t = 1000.0 * seconds;
  if (duration == 0 || !std::isfinite(t)) return 0;
  const double k = std::floor(static_cast<double>(keys - 1) * t / duration);
  if (!(k >= 0)) return 0;
  if (k >= static_cast<double>(keys - 1)) return keys - 1;
  return static_cast<uint64_t>(k);
}

inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace MovenaGL::pose_keys
