/*
 * Gives derived effectors a renderer that is reused while the device stays the same, and work
 * images that are measured at each request and remade only when too small.
 */
#include "scene3d/scene/effectors/s3d_scene_effector.h"

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DScene::Effector, "MovenaGL::S3DScene::Effector", SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DScene::LayeredEffector, "MovenaGL::S3DScene::LayeredEffector", SSystem::SObject)

S3DScene::Effector::~Effector() { delete renderer_; }

// The replacement is made before the old renderer is deleted, so a failure leaves the old pair of
// renderer and device intact. The result still belongs to the effector; callers must not delete
// it.
S3DRenderContextInterface *S3DScene::Effector::UpkeepRenderer(S3DRenderDevice *device) {
  if (renderer_ != nullptr && device == device_) return renderer_;
  if (device == nullptr) return nullptr;
  S3DRenderContextInterface *made = device->NewRenderer();
  if (made == nullptr) return nullptr;
  delete renderer_;
  renderer_ = made;
  device_ = device;
  return renderer_;
}

void S3DScene::Effector::ImageSize(MGLImageObject *image, uint32_t &width, uint32_t &height) {
  MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) {
    width = height = 0;
    return;
  }
  width = info.width;
  height = info.height;
}

bool S3DScene::Effector::GrowWorkImage(MGLImage &image, uint32_t width, uint32_t height) {
  uint32_t w = 0, h = 0;
  ImageSize(&image, w, h);
  if (w >= width && h >= height) return true;
  // Neither side shrinks: 1024 x 256 asked for 512 x 512 becomes 1024 x 512.
  const MGLImageBufferInfo info{0, 32, std::max(w, width), std::max(h, height), 0, 0, 0, 0, 0, 0};
  return image.CreateBuffer(&info, bufferOnDeviceOnly, 1, 0) == 0;
}

}  // namespace MovenaGL
