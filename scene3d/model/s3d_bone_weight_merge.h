// One bone's weights for several meshes joined into one run over the model's vertex pool, as a
// bone's weight store holds them.
#pragma once

#include <cstdint>
#include <vector>

namespace MovenaGL {

class S3DModelBuffer;

struct S3DBoneWeightMap {
  uint64_t mesh = 0;
  float inverseMeshMatrix[16] = {};
  float relativeMeshMatrix[16] = {};
  std::vector<float> weights;  // one a vertex of the mesh, from its first
};

struct S3DMergedBoneWeights {
  uint64_t positionStart = 0;
  uint64_t normalStart = 0;
  std::vector<float> weights;
};

// Maps of meshes the model does not hold, or that sit outside the pools, are left out. False
// when the merged run would pass the model's pool limit (nothing merged).
bool MergeBoneWeightMaps(S3DMergedBoneWeights &result, const S3DModelBuffer &model,
                         const std::vector<S3DBoneWeightMap> &maps);

}  // namespace MovenaGL
