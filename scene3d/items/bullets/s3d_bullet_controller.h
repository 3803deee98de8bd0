// The base of the controllers that draw, sound and decorate the bullets of the bullet item they
// are attached to: a controller that is also a bullet listener.
#pragma once

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/bullets/s3d_bullet_listener.h"

namespace MovenaGL {

class S3DBulletItemInterface::BulletController : public S3DSceneComposer::Controller,
                                                 public S3DBulletItemInterface::BulletListener {
  BSL_DECLARE_RUNTIME_CLASS(BulletController)

 public:
  explicit BulletController(const wchar_t *tagName) : Controller(tagName) {}
  ~BulletController() override = default;

  bool IsDisabled() const override { return Controller::IsDisabled(); }
};

}  // namespace MovenaGL
