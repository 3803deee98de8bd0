#include "tools/scene_render/sprite_layer.h"

#include <memory>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"

namespace scene_render {

bool SpriteLayer::DrawOver(MovenaGL::MGLImage &target) {
  if (root_.GetChildCount() == 0) return true;
  std::unique_ptr<MovenaGL::S3DRenderContextInterface> renderer(maker_ ? maker_() : nullptr);
  if (renderer == nullptr || renderer->AttachTargetImage(&target, nullptr, nullptr) != 0) return false;
  // The screens are ticked on the run's thread, which is this one: the lock only keeps the
  // tree as it is while it draws.
  root_.Lock(-1);
  root_.UpdateBufferImage(0);
  root_.Draw(renderer.get(), nullptr, 0);
  root_.Unlock();
  const bool finished = renderer->Finish() == 0;
  return renderer->DetachTargetImage() == 0 && finished;
}

}  // namespace scene_render
