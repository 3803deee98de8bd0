// Flat quads cut from one image, one per entry, facing the camera unless an entry carries its
// own direction and roll. Entries have a position and optional frame index, colour, scale,
// orientation and stretch; an optional array shorter than the positions is left out.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/scene/graph/s3d_scene_item.h"

namespace MovenaGL {

class MGLImageObject;

class S3DScene::BillboardItem : public S3DScene::Item {
  BSL_DECLARE_RUNTIME_CLASS(BillboardItem)

 public:
  // What every quad shows and how it is cut; its saved form, the image word meaning nothing.
  struct Billboard {
    MGLImageObject *image = nullptr;
    float centre[2] = {0, 0};
    float zoom[2] = {1, 1};
    float angle = 0;
    float zBias = 0;
  };
  static_assert(sizeof(Billboard) == 32);

  BillboardItem() = default;
  ~BillboardItem() override = default;

  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void CollectRenderResources(S3DRenderDevice *device, uint64_t flags) override;
  void Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;

  // Appends entries of 16 bytes (x, y, z, roll) to the orientations.
  void AppendOrientations(const float *entries, uint32_t count);

  Billboard billboard_;
  uint64_t renderFlags_ = 0;  // 0x800 asks for alpha dithering
  std::vector<float> positions_;     // four floats an entry: x, y, z and one not drawn
  std::vector<uint64_t> frames_;
  std::vector<uint64_t> colours_;
  std::vector<float> scales_;
  std::vector<float> orientations_;  // four floats an entry: direction and roll (radians)
  std::vector<float> stretches_;

  uint64_t GetCount() const { return positions_.size() / 4; }

 private:
  S3DMeshShaper shaper_;
};

}  // namespace MovenaGL
