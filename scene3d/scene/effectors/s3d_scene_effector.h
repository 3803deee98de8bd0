// The base of the scene's post effectors: a layer order, a renderer of its own made by the view
// context's device, and two work images that only grow. The scene applies effectors in
// ascending layer order after a view is drawn, and ticks them with its update pass.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "system/object/s_object.h"

namespace MovenaGL {

class S3DRenderContextInterface;
class S3DRenderDevice;

class S3DScene::Effector : public SSystem::SObject, public S3DScene::DrawLayerEffector {
  BSL_DECLARE_RUNTIME_CLASS(Effector)

 public:
  Effector() = default;
  ~Effector() override;
  Effector(const Effector &) = delete;
  Effector &operator=(const Effector &) = delete;

  int32_t GetLayerOrder() override { return layerOrder_; }
  // Called for every effector of the scene's lists on each tick.
  virtual void UpdateInScene(S3DScene *, uint32_t) {}
  uint32_t GetLayerMask() override { return 0; }
  int32_t Apply(S3DScene *, S3DRenderContextInterface *, MGLImageObject *const *, uint32_t, MGLImageObject *) override {
    return 0;
  }

  S3DRenderContextInterface *GetRenderer() const { return renderer_; }
  MGLImage &WorkImageA() { return workA_; }
  MGLImage &WorkImageB() { return workB_; }

  int32_t layerOrder_ = 0;

 protected:
  // A renderer for the device, made again when the device changed; null when none can be made.
  S3DRenderContextInterface *UpkeepRenderer(S3DRenderDevice *device);
  // Grows the image to hold width x height; false when it cannot.
  static bool GrowWorkImage(MGLImage &image, uint32_t width, uint32_t height);
  // The image's size; 0 x 0 when it cannot be read.
  static void ImageSize(MGLImageObject *image, uint32_t &width, uint32_t &height);

 private:
  S3DRenderDevice *device_ = nullptr;
  S3DRenderContextInterface *renderer_ = nullptr;  // owned
  MGLImage workA_;
  MGLImage workB_;
};

// An effector that draws a layered phase's result itself; the scene only calls it.
class S3DScene::LayeredEffector : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(LayeredEffector)

 public:
  virtual void UpdateInScene(S3DScene *, uint32_t) {}
  virtual int32_t Apply(S3DScene *scene, S3DRenderContextInterface *context, MGLImageObject *const *images,
                        uint32_t count, MGLImageObject *depth) = 0;
};

}  // namespace MovenaGL
