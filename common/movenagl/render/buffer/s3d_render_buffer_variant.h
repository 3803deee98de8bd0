// The variant buffer of a render buffer: per mesh, the enable flag, the material, the bone
// matrices and the applied morph targets, changed apart from the buffer and pushed back into
// it with S3DRenderBuffer::UpdateVertexVariant. It takes no lock.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_variant_buffer.h"
#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class S3DRenderBufferVariant : public S3DVertexVariantBuffer {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderBufferVariant)

 public:
  struct Entry {
    uint8_t enabled = 1;
    uint8_t bonesChanged = 0;
    uint8_t morphChanged = 0;
    uint8_t materialSet = 0;
    SSystem::SSmartReference<S3DMaterial> material;  // empties when the material ends
    uint64_t boneCount = 0;
    std::vector<MGLMatrix3x4> boneMatrices;
    std::vector<float> boneTranslations;  // empty: none
    uint64_t targetCount = 0;
    std::vector<int64_t> appliedTargets;
    std::vector<float> appliedWeights;
  };

  explicit S3DRenderBufferVariant(uint64_t entries) : entries_(entries) {}

  int32_t SetBoneMatrix(int64_t mesh, uint64_t count, const float *matrices, const float *translations) override;
  uint64_t GetBoneMatrix(int64_t mesh, uint64_t capacity, float *matrices, float *translations) override;
  int32_t SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights,
                                 uint64_t count) override;
  int32_t GetMorphingApplication(int64_t mesh, int64_t *target, float *weight, uint64_t entry) override;
  int32_t EnableToRenderMesh(int64_t first, int64_t end, bool enable) override;
  bool IsEnabledToRenderMesh(int64_t mesh) override;
  int32_t SetMaterialToRenderMesh(int64_t mesh, S3DMaterial *material) override;
  S3DMaterial *GetMaterialToRenderMesh(int64_t mesh) override;

  uint64_t GetEntryCount() const { return entries_.size(); }
  Entry *EntryAt(int64_t mesh) {
    return mesh >= 0 && static_cast<uint64_t>(mesh) < entries_.size() ? &entries_[mesh] : nullptr;
  }

 private:
  std::vector<Entry> entries_;
};

}  // namespace MovenaGL
