/*
 * Moves one form item along queued cubic curves and holds the form calls that start, find and stop
 * such a run. AnimateItem looks for the item's animation among the form's timer listeners,
 * registers a new one if there is none, and appends a segment; timer ticks then carry OnTimer
 * through the segments. The four channel arrays grow in step, a start value and then three points
 * per segment, so one index serves them all. Once the queued time is used up, Stop writes the end
 * values and its result asks for deletion.
 */
#include "common/movenaglx/sprite/form/mglx_basic_form_animation.h"

#include <cmath>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::ItemAnimation, "MovenaGL::MGLBasicForm::ItemAnimation",
                            MGLBasicForm::TimerListener)

namespace {

// Turns the curve's scale, where 1.0 stands for 256, back into the item's integer: 0.5 gives 128.
// Negative values and NaN give 0, and the cap keeps the rounded result inside int32_t.
int32_t AnimationTransparency(double units) {
  const double value = 256.0 * units;
  return value > 0 ? static_cast<int32_t>(std::lround(std::min(value, 2.0e9))) : 0;
}

}  // namespace

// Without an item the channels stay empty, and AddKeyFrame and Stop recognise that by an empty
// position_.
MGLBasicForm::ItemAnimation::ItemAnimation(Item *item) : target_(item) {
  if (item == nullptr) return;
  position_.push_back({item->position[0], item->position[1]});
  zoom_.push_back({item->zoom[0], item->zoom[1]});
  rotation_.push_back(item->rotation);
  transparency_.push_back(static_cast<float>(item->transparency) / 256.0f);
}

void MGLBasicForm::ItemAnimation::AddCurve(std::vector<Pair> &points, const Pair &target, float b, float c) {
  // A copy, not a reference: the push_back calls below may move the vector's storage.
  const Pair p0 = points.empty() ? target : points.back();
  const Pair d{(target.x - p0.x) / 3, (target.y - p0.y) / 3};
  // From 0 to 30 with b = c = 1 the points are 10, 20, 30, an even speed. With b = 0 the first
  // inner point falls on the start and the motion begins from rest; c = 0 does the same at the
  // end.
  points.push_back({p0.x + b * d.x, p0.y + b * d.y});
  points.push_back({target.x - c * d.x, target.y - c * d.y});
  points.push_back(target);
}

void MGLBasicForm::ItemAnimation::AddCurve(std::vector<float> &points, float target, float b, float c) {
  const float p0 = points.empty() ? target : points.back();
  const float d = (target - p0) / 3;
  points.push_back(p0 + b * d);
  points.push_back(target - c * d);
  points.push_back(target);
}

void MGLBasicForm::ItemAnimation::AddKeyFrame(uint32_t duration, const float *position, const uint32_t *transparency,
                                              const float *zoom, const float *rotation, float b, float c) {
  if (position_.empty()) return;  // made without an item
  durations_.push_back(duration);
  // A null target repeats the last value, which holds the channel still but still adds three
  // points. Skipping a channel here would break the common index used in OnTimer.
  AddCurve(position_, position != nullptr ? Pair{position[0], position[1]} : position_.back(), b, c);
  AddCurve(zoom_, zoom != nullptr ? Pair{zoom[0], zoom[1]} : zoom_.back(), b, c);
  AddCurve(rotation_, rotation != nullptr ? *rotation : rotation_.back(), b, c);
  AddCurve(transparency_, transparency != nullptr ? static_cast<float>(*transparency) / 256.0f : transparency_.back(),
           1.0f, 1.0f);
}

int32_t MGLBasicForm::ItemAnimation::OnTimer(MGLBasicForm *form, uint32_t elapsed) {
  Item *item = target_.Get();
  if (item == nullptr) return disposeDelete;
  // Added in 64 bits and capped, so a huge elapsed time cannot wrap to a small one.
  segmentTime_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{segmentTime_} + elapsed, UINT32_MAX));
  // Time left over from a finished segment carries into the next: with durations 100 and 200, time
  // 90 and elapsed 50 lead to segment 1 at time 40. Segments of duration 0 are passed here too, so
  // the division below has a nonzero divisor.
  while (key_ < durations_.size() && segmentTime_ >= durations_[key_]) {
    segmentTime_ -= durations_[key_];
    ++key_;
  }
  if (key_ >= durations_.size()) return Stop(form);
  const double v = static_cast<double>(segmentTime_) / static_cast<double>(durations_[key_]);
  const double u = 1.0 - v;
  // Bezier weights, which sum to 1; halfway they are 0.125, 0.375, 0.375 and 0.125.
  const double w[4] = {u * u * u, 3 * v * u * u, 3 * v * v * u, v * v * v};
  // Neighbouring segments share a point: segment 0 reads points 0 to 3, segment 1 reads 3 to 6.
  const uint64_t i = 3 * key_;
  const auto blend = [&](auto read) {
    return w[0] * read(i) + w[1] * read(i + 1) + w[2] * read(i + 2) + w[3] * read(i + 3);
  };
  item->position[0] = static_cast<float>(blend([&](uint64_t k) { return double{position_[k].x}; }));
  item->position[1] = static_cast<float>(blend([&](uint64_t k) { return double{position_[k].y}; }));
  item->zoom[0] = static_cast<float>(blend([&](uint64_t k) { return double{zoom_[k].x}; }));
  item->zoom[1] = static_cast<float>(blend([&](uint64_t k) { return double{zoom_[k].y}; }));
  item->rotation = static_cast<float>(blend([&](uint64_t k) { return double{rotation_[k]}; }));
  item->transparency = AnimationTransparency(blend([&](uint64_t k) { return double{transparency_[k]}; }));
  return disposeKeep;
}

int32_t MGLBasicForm::ItemAnimation::Stop(MGLBasicForm *) {
  Item *item = target_.Get();
  // Jumps to the last queued key, even if several segments are still waiting.
  if (item != nullptr && !position_.empty()) {
    item->position[0] = position_.back().x;
    item->position[1] = position_.back().y;
    item->zoom[0] = zoom_.back().x;
    item->zoom[1] = zoom_.back().y;
    item->rotation = rotation_.back();
    item->transparency = AnimationTransparency(transparency_.back());
  }
  return disposeDelete;
}

// Leaves the item at the values it has now, unlike Stop.
int32_t MGLBasicForm::ItemAnimation::OnFormReleased(MGLBasicForm *) { return disposeDelete; }

// The form's animation operations.

MGLBasicForm::ItemAnimation *MGLBasicForm::FindItemAnimation(MGLBasicForm *form, Item *item) {
  if (form == nullptr || item == nullptr) return nullptr;
  // AnimateItem and StopItemAnimation already hold this lock when they call here, so it has to
  // allow nested entry by one thread.
  SSystem::SCriticalSection::ScopedLock hold(form->GetLock());
  for (uint64_t i = 0; i < form->GetTimerListenerCount(); ++i) {
    auto *animation = BSLCast<ItemAnimation>(form->GetTimerListenerAt(i));
    if (animation != nullptr && animation->GetTarget() == item) return animation;
  }
  return nullptr;
}

MGLBasicForm::ItemAnimation *MGLBasicForm::AnimateItem(MGLBasicForm *form, Item *item, uint32_t duration,
                                                       const float *position, const uint32_t *transparency,
                                                       const float *zoom, float startFactor, float endFactor,
                                                       const float *rotation) {
  if (form == nullptr || item == nullptr) return nullptr;
  SSystem::SCriticalSection::ScopedLock hold(form->GetLock());
  ItemAnimation *animation = FindItemAnimation(form, item);
  if (animation == nullptr) {
    // The constructor samples the item now, so a first segment starts from what is on screen.
    // Later calls find this animation and continue from its last queued key instead.
    animation = new ItemAnimation(item);
    form->AddTimerListener(animation);
  }
  animation->AddKeyFrame(duration, position, transparency, zoom, rotation, startFactor, endFactor);
  return animation;
}

MGLBasicForm::ItemAnimation *MGLBasicForm::AnimateItem(MGLBasicForm *form, Item *item, uint32_t duration,
                                                       const float *position, uint32_t transparency,
                                                       const float *zoom, float startFactor, float endFactor,
                                                       const float *rotation) {
  // The address of a by-value parameter is enough, because AddKeyFrame reads the target during the
  // call and does not keep the pointer.
  return AnimateItem(form, item, duration, position, &transparency, zoom, startFactor, endFactor, rotation);
}

void MGLBasicForm::StopItemAnimation(MGLBasicForm *form, Item *item) {
  if (form == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(form->GetLock());
  form->RemoveTimerListener(FindItemAnimation(form, item));
}

}  // namespace MovenaGL
