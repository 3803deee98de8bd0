// Bone weight maps made from a tree of bone spaces: every vertex of a mesh item is weighted to
// the bones whose segments lie nearest to it, falling from 1 at the nearest distance to 0 at
// 1.25 times it.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DBoneSerializer;
class S3DMeshEditor;


// One bone as the mapping sees it, in the mesh item's local frame.
struct S3DBoneSegment {
  S3DBoneSerializer *bone = nullptr;
  float origin[3] = {0, 0, 0};
  float direction[3] = {0, 0, 0};  // unit, or zero for a zero handle
  float length = 0;
  SSystem::SString name;  // the bone's id in the composition's index
  int64_t map = -1;       // its weight map once made
  float distance = 0;     // scratch: the current vertex's
};

// The item and the mesh it owns, as the bone mapping needs them.
struct S3DBoneMappingTarget {
  S3DMeshEditor *mesh = nullptr;
  // The item's global frame (rows, position).
  double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double position[3] = {0, 0, 0};
  int64_t *selectedMap = nullptr;  // the item's selected weight map (-1 none), or null
};

// Bone walks stop this deep.
constexpr uint32_t kMaxBoneDepth = 256;

// Appends the bone and then, depth first, its bone children. A bone without an id, or one the
// composition's index does not hold under it, ends its branch.
void CollectBoneSegments(const S3DBoneMappingTarget &target, std::vector<S3DBoneSegment> &segments,
                         S3DSceneComposer::Composition &composition, S3DBoneSerializer &bone, uint32_t depth = 0);

// The weight of each distance against the smallest one: 1 at it, 5 - 4c/b below 1.25 b, else 0;
// the answer is their sum (0 when none weighs).
float S3DBoneDistanceWeights(const float *distances, uint64_t count, float *weights);

// One new bone weight map per bone that receives a weight, in the order the bones first
// receive one, with each vertex's weights summing to 1.
void AutoMapBoneWeights(const S3DBoneMappingTarget &target, S3DSceneComposer::Composition &composition,
                        S3DBoneSerializer &root);

}  // namespace MovenaGL
