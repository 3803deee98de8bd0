// Deletes, on whichever thread runs it, the objects a space removed while a pass could still
// reach them.
#pragma once

#include <vector>

#include "base/bsl_object.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/thread/s_procedure.h"

namespace MovenaGL {

class MGLObject;

class S3DScene::SpaceDelayRemoveProc : public BSLObject, public SSystem::SProcedure {
  BSL_DECLARE_RUNTIME_CLASS(SpaceDelayRemoveProc)

 public:
  explicit SpaceDelayRemoveProc(std::vector<MGLObject *> objects) : objects_(std::move(objects)) {}
  // Deletes what it still holds.
  ~SpaceDelayRemoveProc() override;
  SpaceDelayRemoveProc(const SpaceDelayRemoveProc &) = delete;
  SpaceDelayRemoveProc &operator=(const SpaceDelayRemoveProc &) = delete;

  // Deletes every object in list order and empties the list.
  virtual void Run();
  void Execute() override { Run(); }
  size_t GetCount() const { return objects_.size(); }

 private:
  std::vector<MGLObject *> objects_;
};

}  // namespace MovenaGL
