/*
 * Lays the weights of several meshes into one array indexed from the lowest position start met.
 * The first usable map sets the run, and later ones widen it at the front or back, with zeros
 * filling any gap. Where two maps overlap, the later one wins.
 */
#include "scene3d/model/s3d_bone_weight_merge.h"

#include <algorithm>

#include "scene3d/model/s3d_model_buffer.h"

namespace MovenaGL {

bool MergeBoneWeightMaps(S3DMergedBoneWeights &result, const S3DModelBuffer &model,
                         const std::vector<S3DBoneWeightMap> &maps) {
  result = S3DMergedBoneWeights{};
  bool any = false;
  for (const S3DBoneWeightMap &map : maps) {
    const S3DModelMeshRecord *record = model.GetMeshRecord(map.mesh);
    if (record == nullptr || record->positionIndex < 0 || record->normalIndex < 0) continue;
    const uint64_t start = static_cast<uint64_t>(record->positionIndex);
    const uint64_t normal = static_cast<uint64_t>(record->normalIndex);
    // Pool positions come from the model, weights from a file: keep the run inside the limit.
    if (start > S3DModelBuffer::kMaxPoolEntries || map.weights.size() > S3DModelBuffer::kMaxPoolEntries) return false;
    if (!any) {
      result.positionStart = start;
      result.normalStart = normal;
      result.weights = map.weights;
      any = true;
      continue;
    }
    // With a run of 4 weights from 10, a map starting at 7 puts 3 zeros in front and moves the
    // start to 7. The normal start moves by the same 3, so both keep pointing at the same vertex.
    if (start < result.positionStart) {
      const uint64_t gap = result.positionStart - start;
      if (gap > result.normalStart) continue;  // the normal start would fall below 0
      result.weights.insert(result.weights.begin(), static_cast<size_t>(gap), 0.0f);
      result.positionStart -= gap;
      result.normalStart -= gap;
    }
    const uint64_t at = start - result.positionStart;
    const uint64_t end = at + map.weights.size();
    if (end > S3DModelBuffer::kMaxPoolEntries) return false;
    if (end > result.weights.size()) result.weights.resize(static_cast<size_t>(end), 0.0f);
    std::copy(map.weights.begin(), map.weights.end(), result.weights.begin() + static_cast<ptrdiff_t>(at));
  }
  return true;
}

}  // namespace MovenaGL
