/*
 * Plain arithmetic over the caller's arrays, with no state kept between calls. Missing or unusable
 * input ends in a drawable default: the base mesh, the full index list or empty weight slots. The
 * functions do not call one another, so a draw may use them in any order.
 */
#include "common/movenagl/opengl/shader/default/default_shader_draw_choices.h"

#include <cmath>

namespace MovenaGL {

MorphFramePair mglChooseMorphFrames(const int64_t *targets, const float *weights, uint64_t applied) {
  if (applied == 0 || targets == nullptr || weights == nullptr) return {-1, -1, 0.0f};
  if (applied == 1) return {targets[0], targets[0], 0.0f};
  const int64_t a0 = targets[0], a1 = targets[1];
  // A base mesh in second place becomes the source: targets {5, -1} with weights {0.3, 0.7} give
  // {-1, 5, 0.3}.
  if (a1 < 0 && a0 >= 0) {
    const float w = weights[0];
    return {-1, w != 0.0f ? a0 : -1, w};
  }
  const float w = weights[1];
  return {a0, w != 0.0f ? a1 : a0, w};
}

uint32_t mglChooseDetailList(int64_t density, float densityFactor, float viewportScale, double cameraRow2,
                             double cameraRow3, const bool hasList[4]) {
  int64_t level = 0;
  if (density >= 0) {
    level = density + 1;
  } else {
    // With row terms 10 and 2 and factors 1 and 2 the divisor is 4, and 2.5 floors to level 2. The
    // cap at 4 comes before the cast, so a huge ratio cannot overflow it.
    const double divisor = static_cast<double>(densityFactor) * viewportScale * cameraRow3;
    const double ratio = divisor != 0.0 ? std::floor(cameraRow2 / divisor) : 0.0;
    level = std::isfinite(ratio) && ratio > 0.0 ? static_cast<int64_t>(std::fmin(ratio, 4.0)) : 0;
  }
  if (level <= 0) return 0;
  if (level > 4) level = 4;
  // A missing list falls back to the next lower one: level 3 with only lists 1 and 2 present gives
  // 2.
  for (int64_t k = level; k >= 1; --k) {
    if (hasList[k - 1]) return static_cast<uint32_t>(k);
  }
  return 0;
}

void mglPackMorphWeights(const int64_t *targets, const float *weights, uint64_t count, float packedWeights[4],
                         float packedTargets[4]) {
  for (int i = 0; i < 4; ++i) packedWeights[i] = packedTargets[i] = 0.0f;
  for (uint64_t e = 0; targets && weights && e < count; ++e) {
    if (targets[e] < 0) continue;
    const float w = weights[e];
    // Written as a negation so that NaN is rejected as well.
    if (!(w > 0.0f)) continue;
    for (int slot = 0; slot < 4; ++slot) {
      // Insertion into a sorted row: 0.3 arriving after 0.5 and 0.2 gives 0.5, 0.3, 0.2. The
      // strict comparison keeps ties in order.
      if (packedWeights[slot] < w) {
        for (int k = 3; k > slot; --k) {
          packedWeights[k] = packedWeights[k - 1];
          packedTargets[k] = packedTargets[k - 1];
        }
        packedWeights[slot] = w;
        packedTargets[slot] = static_cast<float>(targets[e]);
        break;
      }
    }
  }
}

std::vector<uint64_t> mglInstanceBatches(uint64_t instances, uint64_t capacity) {
  std::vector<uint64_t> batches;
  // A capacity of 0 would never finish the loop: one instance per draw then.
  if (capacity == 0) capacity = 1;
  while (instances > 0) {
    const uint64_t b = instances < capacity ? instances : capacity;
    batches.push_back(b);
    instances -= b;
  }
  return batches;
}

}  // namespace MovenaGL
