// The records the glTF conversion steps hand each other: node entries made by the node walk
// and read by the mesh, skin, VRM and animation steps, and the skin data of each mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/model_files/gltf/s3d_model_gltf_importer.h"
#include "system/string/s_string.h"

namespace MovenaGL {

struct S3DModelGLTFImporter::NodeEntry {
  double globalMatrix[16] = {};  // row-major, translation in the last column: parent × local
  double localMatrix[16] = {};
  const tinygltf::Node *node = nullptr;
  S3DModelBoneSpace *bone = nullptr;
  int64_t firstMesh = -1;  // in the model's mesh list
  uint64_t meshCount = 0;
  std::vector<SSystem::SString> meshNames;  // the groups made for the node's mesh
  double animTranslation[3] = {0, 0, 0};
  double animRotation[4] = {1, 0, 0, 0};  // w first
  double animScale[3] = {1, 1, 1};
  std::vector<float> morphWeights;
};

// Four weights and four joint positions a vertex; empty for a mesh without skin.
struct S3DModelGLTFImporter::MeshSkinData {
  std::vector<S3DGLTFVector> weights;
  std::vector<uint32_t> joints;
};

}  // namespace MovenaGL
