// What an item of one composition that plays another (a sub-composition item) shows to the
// composition it plays: paths go on into it, and it lends that composition its frame and colour.
#pragma once

#include "scene3d/composer/s3d_scene_composer.h"

namespace MovenaGL {

class S3DSceneComposer::CompositionHolder {
 public:
  // The composition the item plays, or null.
  virtual Composition *GetHeldComposition() = 0;

 protected:
  ~CompositionHolder() = default;
};

}  // namespace MovenaGL
