// Lightning paths: smooth paths turned into jagged ones, point by point.
#include <cmath>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kThunderMaxJoints = 16;

// One draw: the seed advances by x * 251 + 9685387 modulo 2^32 (unsigned, so it wraps without
// overflow) and the new value, read as signed, gives a value in [-1, 1).
double ThunderRandom(int32_t &seed) {
  const uint32_t next = static_cast<uint32_t>(seed) * 251u + 9685387u;
  seed = static_cast<int32_t>(next);
  return static_cast<double>(seed) * (1.0 / 2147483648.0);
}

// The joints a segment is cut into: len / jointLength rounded, clamped to 1 ... 16 first so
// that a joint length of 0, below 0 or NaN gives a count in range.
uint32_t ThunderJointCount(float length, double jointLength) {
  double q = static_cast<double>(length) / jointLength;
  if (!(q >= 1.0)) q = 1.0;
  if (q > kThunderMaxJoints) q = kThunderMaxJoints;
  return static_cast<uint32_t>(std::llround(q));
}

}  // namespace

bool S3DMeshShaper::ThunderContext::Begin(int32_t &seed, const double point[3],
                                          const ThunderParams &p) {
  points.count = 0;
  params.count = 0;
  waveTargetA = ThunderRandom(seed) * p.waveAmplitude;
  waveTargetB = ThunderRandom(seed) * p.waveAmplitude;
  wavePreviousA = ThunderRandom(seed) * p.waveAmplitude;
  wavePreviousB = ThunderRandom(seed) * p.waveAmplitude;
  waveDistance = 0;
  for (int i = 0; i < 3; ++i) lastPoint[i] = static_cast<float>(point[i]);
  segmentCounter = 1;
  if (!points.Reserve(8) || !params.Reserve(8)) return false;
  points.Add(Vec4{lastPoint[0], lastPoint[1], lastPoint[2], 0.0f});
  params.Add(0.0);
  return true;
}

bool S3DMeshShaper::ThunderContext::AddPoint(int32_t &seed, const double point[3],
                                             const ThunderParams &p) {
  const float target[3] = {static_cast<float>(point[0]), static_cast<float>(point[1]),
                           static_cast<float>(point[2])};
  const float d[3] = {target[0] - lastPoint[0], target[1] - lastPoint[1],
                      target[2] - lastPoint[2]};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!(length >= 1e-7f)) return true;

  MGLMatrix3x4 frame{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  RotateToDirection(frame, d);
  // The first two columns are the side axes, both perpendicular to the segment.
  const double sideA[3] = {frame.m[0][0], frame.m[1][0], frame.m[2][0]};
  const double sideB[3] = {frame.m[0][1], frame.m[1][1], frame.m[2][1]};

  const uint32_t n = ThunderJointCount(length, p.jointLength);
  const uint64_t needed = static_cast<uint64_t>(points.count) + n;
  if (!points.Reserve(needed) || !params.Reserve(needed)) return false;
  // A wave length that is not above 0 keeps the wave where it stands.
  const bool waveMoves = p.waveLength > 0;
  for (uint32_t k = 1; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    waveDistance += static_cast<double>(length) / n;
    if (waveMoves && waveDistance > p.waveLength) {
      wavePreviousA = waveTargetA;
      wavePreviousB = waveTargetB;
      waveTargetA = ThunderRandom(seed) * p.waveAmplitude;
      waveTargetB = ThunderRandom(seed) * p.waveAmplitude;
      waveDistance -= std::floor(waveDistance / p.waveLength) * p.waveLength;
    }
    const double f = waveMoves ? waveDistance / p.waveLength : 0.0;
    const double j1 = ThunderRandom(seed) * p.jointAmplitude;
    const double j2 = ThunderRandom(seed) * p.jointAmplitude;
    const double offA = wavePreviousA + (waveTargetA - wavePreviousA) * f + j1;
    const double offB = wavePreviousB + (waveTargetB - wavePreviousB) * f + j2;
    float out[3];
    for (int i = 0; i < 3; ++i) {
      out[i] = static_cast<float>(lastPoint[i] + t * d[i] + offA * sideA[i] + offB * sideB[i]);
    }
    points.Add(Vec4{out[0], out[1], out[2], 0.0f});
    params.Add(static_cast<double>(segmentCounter) + t);
  }
  for (int i = 0; i < 3; ++i) lastPoint[i] = target[i];
  ++segmentCounter;
  return true;
}

void S3DMeshShaper::ThunderContext::DropSegments(uint64_t n) {
  if (n > segmentCounter) n = segmentCounter;
  const double limit = static_cast<double>(n);
  uint32_t k = 0;
  while (k < params.count && params.items[k] < limit) ++k;
  points.RemoveBetween(0, k);
  params.RemoveBetween(0, k);
  for (uint32_t i = 0; i < params.count; ++i) params.items[i] -= limit;
  segmentCounter -= n;
}

}  // namespace MovenaGL
