// A timer that drives one placement block along a curve: elapsed time becomes a parameter
// 0 ... 1 (loops, round trips, segment durations) that the subclass turns into a value.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/scene/animation/s3d_scene_timer.h"
#include "scene3d/scene/graph/s3d_scene_item.h"

namespace MovenaGL {

class S3DScene::Animation : public S3DScene::Timer {
  BSL_DECLARE_RUNTIME_CLASS(Animation)

 public:
  // The saved position of the placement block inside its item.
  static constexpr uint32_t kBlockPosition = 208;

  Animation() = default;
  ~Animation() override = default;

  bool OnTimer(S3DScene *scene, Space *space, uint32_t elapsed) override;
  bool Finish(S3DScene *scene, Space *space) override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  virtual void ApplyProgress(S3DScene * /*scene*/, SpaceInfo * /*target*/, double /*x*/) {}

  // Drives the placement block of an item or a space (null: the block of the running space).
  void SetTarget(Item *item);
  void SetTarget(Space *space);
  SpaceInfo *GetTarget() const;

  std::vector<uint32_t> segments_;
  uint32_t duration_ = 0;
  uint32_t time_ = 0;
  uint32_t mode_ = 0;
  int32_t loops_ = 1;

 private:
  SpaceInfo *BlockFor(Space *space) const;
  void ApplyEnd(S3DScene *scene, SpaceInfo *block) { ApplyProgress(scene, block, mode_ == 0 ? 1.0 : 0.0); }

  // The block's owner, held weakly so that a destroyed owner leaves no dangling block.
  SSystem::SSyncReference targetOwner_;
};

}  // namespace MovenaGL
