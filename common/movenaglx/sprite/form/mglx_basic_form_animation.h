// An item animation: a chain of key frames that moves, zooms, rotates and fades one item of a
// form. Each channel follows a cubic Bezier curve between consecutive keys; the animation is a
// timer listener of the form and removes itself when its last key is reached.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"

namespace MovenaGL {

class MGLBasicForm::ItemAnimation : public MGLBasicForm::TimerListener {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::ItemAnimation)

 public:
  // Starts every channel at the item's current values.
  explicit ItemAnimation(Item *item);
  ~ItemAnimation() override = default;

  // Queues a segment; a null target keeps that channel's last value. b and c place the inner
  // control points of position, zoom and rotation (1 and 1: uniform); fades are always uniform.
  void AddKeyFrame(uint32_t duration, const float *position, const uint32_t *transparency, const float *zoom,
                   const float *rotation, float b, float c);

  int32_t OnTimer(MGLBasicForm *form, uint32_t elapsed) override;
  int32_t OnFormReleased(MGLBasicForm *form) override;
  int32_t Stop(MGLBasicForm *form) override;

  Item *GetTarget() const { return target_.Get(); }
  uint64_t GetSegmentCount() const { return durations_.size(); }

 private:
  struct Pair {
    float x, y;
  };
  static void AddCurve(std::vector<Pair> &points, const Pair &target, float b, float c);
  static void AddCurve(std::vector<float> &points, float target, float b, float c);

  SSystem::SSmartReference<Item> target_;
  uint64_t key_ = 0;
  uint32_t segmentTime_ = 0;
  std::vector<uint32_t> durations_;
  std::vector<Pair> position_;
  std::vector<Pair> zoom_;
  std::vector<float> rotation_;
  std::vector<float> transparency_;
};

}  // namespace MovenaGL
