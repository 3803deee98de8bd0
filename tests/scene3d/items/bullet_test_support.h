// Bullet items read from scene-file text, and a listener that notes the hooks it is given.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scene3d/items/bullets/s3d_bullet_item_interface.h"
#include "scene3d/items/bullets/s3d_bullet_listener.h"

namespace bullet_test {

using Bullet = MovenaGL::S3DBulletItemInterface::Bullet;

// Counts the fired and prepare hooks, notes each hit in hits, and passes hit, progress and draw on
// to the callbacks a test has set. A callback left unset is skipped, because calling an empty
// std::function throws.
class NotingListener : public MovenaGL::S3DBulletItemInterface::BulletListener {
 public:
  struct Hit {
    const void *object;
    float position[3];
    float normal[3];
    uint64_t trackIndex;
  };
  int fired = 0;
  int prepared = 0;
  std::vector<Hit> hits;
  std::function<void(MovenaGL::S3DBulletItemInterface *, Bullet *)> onHit;
  std::function<void(MovenaGL::S3DBulletItemInterface *)> onProgress;
  std::function<void(MovenaGL::S3DBulletItemInterface *)> onDraw;

  void OnBulletFired(MovenaGL::S3DBulletItemInterface *, Bullet *) override { ++fired; }
  void OnBulletHit(MovenaGL::S3DBulletItemInterface *bullets, MovenaGL::S3DSceneComposer::ItemSerializer *,
                   void *object, const float p[3], const float n[3], Bullet *bullet, uint64_t index) override {
    // Point and normal are copied by value, so the note stays readable once the caller's arrays
    // are gone; object is kept only as a pointer. The note is made before onHit runs, so a
    // callback already finds its own hit as the last entry of hits.
    hits.push_back({object, {p[0], p[1], p[2]}, {n[0], n[1], n[2]}, index});
    if (onHit) onHit(bullets, bullet);
  }
  void OnPrepareBullets(MovenaGL::S3DBulletItemInterface *, Bullet **, uint32_t, float) override { ++prepared; }
  void OnProgressBullets(MovenaGL::S3DBulletItemInterface *bullets, Bullet **, uint32_t, float) override {
    if (onProgress) onProgress(bullets);
  }
  void OnDrawBullets(MovenaGL::S3DScene *, MovenaGL::S3DBulletItemInterface *bullets, Bullet **, uint32_t) override {
    if (onDraw) onDraw(bullets);
  }
};

inline std::vector<double> Point(const double p[3]) { return {p[0], p[1], p[2]}; }

}  // namespace bullet_test
