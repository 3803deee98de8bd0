// What a model keeps of each mesh beside its render buffer, so that the mesh can be saved,
// sent again, reoriented, skinned and morphed without reading anything back from the device.
#pragma once

#include <cstdint>
#include <vector>

#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DMaterial;
class S3DModelBoneSpace;

struct S3DModelMeshRecord {
  struct BoneBinding {
    S3DModelBoneSpace *bone = nullptr;
    float inverseMeshMatrix[16] = {};
    float relativeMeshMatrix[16] = {};
  };

  // The material's library may remove it (or its owner delete it) while the mesh still uses
  // it: the reference then empties and the mesh draws as one without a material.
  SSystem::SSmartReference<S3DMaterial> material;
  uint32_t primitiveType = 4;
  uint64_t primitiveCount = 0;
  uint64_t subListTriangles[4] = {0, 0, 0, 0};
  int64_t densityLevel = -1;
  float density = 4.0f;
  uint64_t vertexCount = 0;
  uint64_t extendedAttributeCount = 0;
  int64_t positionIndex = -1;
  int64_t normalIndex = -1;
  std::vector<float> texCoords;   // two a vertex
  std::vector<uint32_t> colours;  // {multiplied, added} a vertex, as the vertex buffers take them
  std::vector<uint32_t> indices;
  std::vector<uint32_t> subLists[4];
  std::vector<float> extendedData;
  std::vector<BoneBinding> boneBindings;
  std::vector<SSystem::SString> morphTargetNames;
  std::vector<int64_t> morphTargets;
  std::vector<float> morphWeights;

  S3DModelMeshRecord() = default;
  S3DModelMeshRecord(const S3DModelMeshRecord &) = delete;
  S3DModelMeshRecord &operator=(const S3DModelMeshRecord &) = delete;
};

// Vertices per primitive by primitive type 0 to 5.
inline constexpr uint32_t kModelVerticesPerPrimitive[6] = {1, 1, 2, 2, 3, 3};

}  // namespace MovenaGL
