// Fifteen ready-made materials that draw one image without lighting, attached to the image's
// memory the first time the image is drawn through a render context, so that every later 2D
// draw of the image picks its material from the set instead of building one. Each material is
// made when it is first asked for.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/movenagl/image/mgl_image_buffer_interface.h"
#include "common/movenagl/image/mgl_image_types.h"

namespace MovenaGL {

class MGLImageObject;
class S3DMaterial;

class MGLImageNoShadeMaterialInterface : public MGLImageBufferInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLImageNoShadeMaterialInterface)

 public:
  // The listener kind the set is attached under.
  static constexpr uint32_t kindNoShadeMaterial = 3;
  static constexpr uint32_t kModeCount = 5;
  static constexpr uint32_t kDepthCount = 3;

  explicit MGLImageNoShadeMaterialInterface(MGLImageObject *image);
  ~MGLImageNoShadeMaterialInterface() override;

  int32_t OnBufferEvent(MGLImageMemory *, int32_t *) override { return 0; }
  int32_t OnBufferUpdate(MGLImageMemory *, const MGLRect *) override { return 0; }
  int32_t SynchronizeBuffer(MGLImageMemory *) override { return 0; }
  int32_t RebuildBuffer(MGLImageMemory *, int32_t) override { return 0; }
  int32_t InvalidateBuffer() override { return 0; }
  bool IsDeviceBuffer() override { return false; }
  bool IsBoundTo(MGLImageObject *image) override { return image != nullptr && image == image_; }

  // mode: 0 smoothed, 1 plain, 2 alpha from vertices, 3 additive, 4 trimmed and dithered;
  // depth: 0 tested and written, 1 no depth buffer, 2 tested without writing.
  S3DMaterial *GetMaterial(uint32_t mode, uint32_t depth) const;

  // The set attached to the image, built and attached when there is none; rect receives the
  // place the lookup reported. Null without an image.
  static MGLImageNoShadeMaterialInterface *GetImageNoShadeMaterials(MGLImageObject *image, MGLRect *rect);

  // The material for drawing the image with these paint flags; extraShading is added to the
  // shading flags the choice is made from (DrawImageList passes shadingVertexAlpha). smoothing
  // receives whether the material smooths. Null when no set can be had.
  static S3DMaterial *SelectImageMaterial(MGLImageObject *image, uint64_t paintFlags, uint64_t extraShading,
                                          bool *smoothing);

 private:
  mutable std::atomic<S3DMaterial *> materials_[kModeCount * kDepthCount] = {};
  MGLImageObject *image_;
};

// Installs the selection for the draw-list painting of the image layer.
void mglInstallImageNoShadeMaterials();

}  // namespace MovenaGL
