// What is told of a bullet item's bullets: every fire, hit, step pass, collision build and draw,
// in list order, under the item's bullet lock.
#pragma once

#include <cstdint>

#include "scene3d/items/bullets/s3d_bullet_item_interface.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/object/s_object.h"

namespace MovenaGL {

class S3DBulletItemInterface::BulletListener : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(BulletListener)

 public:
  using Bullet = S3DBulletItemInterface::Bullet;

  ~BulletListener() override = default;

  virtual bool IsDisabled() const { return false; }
  virtual void OnBulletFired(S3DBulletItemInterface * /*bullets*/, Bullet * /*bullet*/) {}
  // Position and normal in the bullets' own space.
  virtual void OnBulletHit(S3DBulletItemInterface * /*bullets*/, S3DSceneComposer::ItemSerializer * /*hitItem*/,
                           void * /*colliderObject*/, const float /*localPosition*/[3],
                           const float /*localNormal*/[3], Bullet * /*bullet*/, uint64_t /*trackIndex*/) {}
  virtual void OnPrepareBullets(S3DBulletItemInterface * /*bullets*/, Bullet ** /*list*/, uint32_t /*count*/,
                                float /*dt*/) {}
  virtual void OnProgressBullets(S3DBulletItemInterface * /*bullets*/, Bullet ** /*list*/, uint32_t /*count*/,
                                 float /*dt*/) {}
  virtual void OnBuildBulletCollision(S3DScene * /*context*/, S3DCollision * /*collision*/,
                                      S3DBulletItemInterface * /*bullets*/, Bullet ** /*list*/, uint32_t /*count*/) {}
  virtual void OnDrawBullets(S3DScene * /*context*/, S3DBulletItemInterface * /*bullets*/, Bullet ** /*list*/,
                             uint32_t /*count*/) {}
};

}  // namespace MovenaGL
