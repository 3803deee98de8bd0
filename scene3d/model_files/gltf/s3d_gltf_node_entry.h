// What the importer keeps per visited glTF node and per skinned engine mesh, shared by the node
// walk, the skin binding, the VRM step and the animation import.
#pragma once

#include <cstdint>
#include <vector>

#include "system/string/s_string.h"

namespace tinygltf {
class Node;
}

namespace MovenaGL {

class S3DModelBoneSpace;

struct S3DGLTFNodeEntry {
  double globalMatrix[16] = {};  // row-major, translation in the last column
  double localMatrix[16] = {};
  const tinygltf::Node *node = nullptr;
  S3DModelBoneSpace *bone = nullptr;
  int64_t firstMesh = -1;
  uint64_t meshCount = 0;
  std::vector<SSystem::SString> meshNames;
  // The node's current transform while animations are sampled.
  double animTranslation[3] = {0, 0, 0};
  double animRotation[4] = {1, 0, 0, 0};  // w, x, y, z
  double animScale[3] = {1, 1, 1};
  std::vector<float> morphWeights;
};

// Per vertex: four weights and four joint positions of the primitive's skin.
struct S3DGLTFMeshSkinData {
  std::vector<float> weights;
  std::vector<uint32_t> joints;
};

}  // namespace MovenaGL
