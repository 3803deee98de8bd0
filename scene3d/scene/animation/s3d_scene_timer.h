// A pending timer of a space, advanced with the elapsed milliseconds each frame.
#pragma once

#include <cstdint>

#include "common/movenagl/object/mgl_object.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

class S3DScene::Timer : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(Timer)

 public:
  // True when the timer finished.
  virtual bool OnTimer(S3DScene *scene, Space *space, uint32_t elapsed) = 0;
  // Jumps to the end; true.
  virtual bool Finish(S3DScene *scene, Space *space) = 0;

  bool IsDeletedWhenDone() const { return deleteWhenDone_; }
  void SetDeletedWhenDone(bool flag) { deleteWhenDone_ = flag; }

 protected:
  bool deleteWhenDone_ = true;
};

}  // namespace MovenaGL
