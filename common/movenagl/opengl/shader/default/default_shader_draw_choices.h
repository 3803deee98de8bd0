// The decisions of the vertex-buffer draw path that depend on no GL state: which two morph
// frames the vertex shader blends, which level-of-detail index list a mesh uses, the four
// strongest morph weights packed per instance, and how instances are batched by the capacity
// of a vertex-data texture.
#pragma once

#include <cstdint>
#include <vector>

namespace MovenaGL {

// Frames the shader blends: source and target (-1 = the base mesh) and the weight of the target.
struct MorphFramePair {
  int64_t source;
  int64_t target;
  float weight;
};
// From up to two applied targets (more are not blended on the GPU).
MorphFramePair mglChooseMorphFrames(const int64_t *targets, const float *weights, uint64_t applied);

// The sub index list (1-4) a mesh is drawn with, or 0 for the full list. density >= 0 asks for
// level density + 1; a negative density derives the level from the depth terms of the mesh
// origin (cameraRow2 = third camera row . origin, cameraRow3 = fourth row . origin).
// hasList[k] tells whether sub index list k + 1 exists.
uint32_t mglChooseDetailList(int64_t density, float densityFactor, float viewportScale, double cameraRow2,
                             double cameraRow3, const bool hasList[4]);

// The four largest positive weights of the applied targets, largest first (ties keep their
// order), with their targets as floats; empty slots hold 0.
void mglPackMorphWeights(const int64_t *targets, const float *weights, uint64_t count, float packedWeights[4],
                         float packedTargets[4]);

// Instance counts of the draws of `instances` instances, at most `capacity` each (0 counts as 1).
std::vector<uint64_t> mglInstanceBatches(uint64_t instances, uint64_t capacity);

}  // namespace MovenaGL
