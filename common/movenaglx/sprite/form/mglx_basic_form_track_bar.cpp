/*
 * Turns pointer presses and drags on a track into an integer value and draws the thumb image at
 * the place that value gives. Pointer positions arrive in local coordinates and are scaled to a
 * value, which goes through ChangeValue: it stores the value, walks the observers, then offers a
 * command to the listener and, if that does not take it, to the form. SetValue is the quiet way
 * in, storing and mirroring to the gauge without telling observers. GetThumbOffset does the
 * reverse mapping, from value to position, for both drawing and hit tests of the thumb.
 */
#include "common/movenaglx/sprite/form/mglx_basic_form_track_bar.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::ScrollListener, "MovenaGL::MGLBasicForm::ScrollListener", SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::TrackBar, "MovenaGL::MGLBasicForm::TrackBar", MGLBasicForm::ImageSelector)

namespace {

const wchar_t *const kTrackBarNormalFallback[] = {L"normal"};

// Rounds before limiting, so -3.2 gives 0, 41.7 gives 42 and 300 with a maximum of 256 gives 256.
// The INT32_MAX bounds keep the casts defined when the unsigned maximum exceeds the signed range.
int32_t ClampTrackValue(double value, uint32_t maximum) {
  const double rounded = std::nearbyint(value);
  if (!(rounded > 0)) return 0;  // also NaN
  if (rounded >= static_cast<double>(maximum)) return static_cast<int32_t>(std::min<uint32_t>(maximum, INT32_MAX));
  return static_cast<int32_t>(std::min<double>(rounded, INT32_MAX));
}

}  // namespace

// Track bar.

MGLBasicForm::TrackBar::~TrackBar() {
  // The entries are heap-allocated references, so this gives up the bar's hold on each observer
  // rather than deleting the observer directly.
  for (auto *observer : observers_) delete observer;
}

void MGLBasicForm::TrackBar::SelectStateImage(const wchar_t *frameName) {
  SelectImage(frameName, 0, kTrackBarNormalFallback, 1);
  if (ImageSelector *back = back_.Get(); back != nullptr) back->SelectImage(frameName, 0, kTrackBarNormalFallback, 1);
}

void MGLBasicForm::TrackBar::EndDrag() {
  dragging = false;
  ReleaseCapture();
}

void MGLBasicForm::TrackBar::SetDisabled(bool disable) {
  disabled = disable;
  SelectStateImage(disable ? L"disable" : L"normal");
  if (disable && dragging) EndDrag();
}

// Stores the value unclamped and tells no observer; GetThumbOffset limits it when the thumb is
// placed.
void MGLBasicForm::TrackBar::SetValue(uint32_t newValue) {
  value = static_cast<int32_t>(newValue);
  SetDirty();
  if (GaugeBar *gauge = gauge_.Get(); gauge != nullptr) gauge->SetValue(newValue);
}

void MGLBasicForm::TrackBar::SetRange(uint32_t newMaximum) {
  maximum = newMaximum;
  SetDirty();
}

void MGLBasicForm::TrackBar::SetBackSelector(ImageSelector *selector) { back_ = selector; }

void MGLBasicForm::TrackBar::AddObserver(SSystem::SObject *observer) {
  // Each call adds its own reference, so an observer added twice is told twice; RemoveObserver
  // drops both.
  if (observer != nullptr) observers_.push_back(new SSystem::SSmartReference<SSystem::SObject>(observer));
}

void MGLBasicForm::TrackBar::RemoveObserver(SSystem::SObject *observer) {
  for (auto &entry : observers_) {
    if (entry != nullptr && entry->Get() == observer) {
      delete entry;
      entry = nullptr;
    }
  }
  // During a walk the slots are only nulled, because erasing would shift the indices ChangeValue
  // is stepping through. The outermost walk compacts the list afterwards.
  if (observerWalks_ == 0) observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
}

void MGLBasicForm::TrackBar::GetThumbOffset(float offset[2]) {
  offset[0] = offset[1] = 0;
  if (maximum == 0) return;
  int32_t thumb[2];
  mglFormImageSize(image_.Get(), thumb);
  const float length = vertical ? static_cast<float>(height - thumb[1]) : static_cast<float>(width - thumb[0]);
  const float v = static_cast<float>(std::clamp<int64_t>(value, 0, maximum));
  // The thumb travels the track less its own length: with height 200, thumb 20, maximum 256 and
  // value 128 the offset is 128 * 180 / 256 = 90.
  offset[vertical ? 1 : 0] = v * length / static_cast<float>(maximum);
}

void MGLBasicForm::TrackBar::Draw(MGLDrawImageParamList *list) {
  MGLImageObject *image = image_.Get();
  if (list == nullptr || !visible || image == nullptr || transparency > 255) return;
  MGLPaintParam param{};
  MGLAffine affine{};
  MakeDrawParam(&param, &affine);
  float offset[2];
  GetThumbOffset(offset);
  // The offset is local, so it passes through the matrix's linear part; a rotated or scaled bar
  // then moves its thumb along its own track.
  affine.a13 += affine.a11 * offset[0] + affine.a12 * offset[1];
  affine.a23 += affine.a21 * offset[0] + affine.a22 * offset[1];
  list->AddImage(param, image, nullptr);
}

bool MGLBasicForm::TrackBar::IsHitAt(const float point[2]) {
  if (!visible || !hitTestable || transparency >= 256) return false;
  float local[2];
  MapToLocal(local, point);
  return local[0] >= 0 && local[1] >= 0 && local[0] < static_cast<float>(width) && local[1] < static_cast<float>(height);
}

bool MGLBasicForm::TrackBar::OnButtonDown(const float point[2], uint32_t button) {
  bool result = false;
  if (!disabled && button == 0) {
    float offset[2];
    GetThumbOffset(offset);
    int32_t thumb[2];
    mglFormImageSize(image_.Get(), thumb);
    if (point[0] >= offset[0] && point[0] < offset[0] + static_cast<float>(thumb[0]) && point[1] >= offset[1] &&
        point[1] < offset[1] + static_cast<float>(thumb[1])) {
      dragging = true;
      // Remembers where the thumb was gripped, so that the first move does not make it jump to the
      // pointer.
      dragOffset[0] = point[0] - offset[0];
      dragOffset[1] = point[1] - offset[1];
      SetCapture();
    } else {
      const int axis = vertical ? 1 : 0;
      const int32_t track = vertical ? height : width;
      double next = value;
      // A thumb as long as the track leaves the value alone and avoids dividing by zero. Otherwise
      // the press centres the thumb: track 200, thumb 20, maximum 100 and a press at 100 give 100
      // * (100 - 10) / 180 = 50.
      if (thumb[axis] < track) {
        next = static_cast<double>(maximum) * (double{point[axis]} - thumb[axis] / 2) /
               static_cast<double>(int64_t{track} - thumb[axis]);
      }
      ChangeValue(ClampTrackValue(next, maximum));
    }
    result = true;
  }
  // The listener hears of the press even when the bar is disabled or the button is not the left
  // one.
  if (listener != nullptr && listener->OnItemButtonDown(this, point, button)) result = true;
  return result;
}

void MGLBasicForm::TrackBar::OnMouseMove(const float point[2]) {
  if (!disabled) {
    SelectStateImage(L"focus");
    if (dragging) {
      const int axis = vertical ? 1 : 0;
      int32_t thumb[2];
      mglFormImageSize(image_.Get(), thumb);
      const int32_t track = vertical ? height : width;
      double next = value;
      if (thumb[axis] < track) {
        next = static_cast<double>(maximum) * (double{point[axis]} - dragOffset[axis]) /
               static_cast<double>(int64_t{track} - thumb[axis]);
      }
      ChangeValue(ClampTrackValue(next, maximum));
    }
  }
  Item::OnMouseMove(point);
}

void MGLBasicForm::TrackBar::OnMouseLeave() {
  if (!disabled) SelectStateImage(L"normal");
  // A leave ends the drag and gives up the capture the drag took: the release that follows
  // no longer reaches this item.
  if (dragging) EndDrag();
  Item::OnMouseLeave();
}

bool MGLBasicForm::TrackBar::OnButtonUp(const float point[2], uint32_t button) {
  bool result = false;
  if (!disabled && dragging) {
    EndDrag();
    result = true;
  }
  if (listener != nullptr && listener->OnItemButtonUp(this, point, button)) result = true;
  return result;
}

void MGLBasicForm::TrackBar::ChangeValue(int32_t newValue) {
  // An unchanged value ends here, so an observer that writes the same value back starts no endless
  // exchange.
  if (newValue == value) return;
  SetValue(static_cast<uint32_t>(newValue));
  ++observerWalks_;
  // The size is read again each round, so observers added during the walk are reached too.
  for (uint64_t i = 0; i < observers_.size(); ++i) {
    SSystem::SSmartReference<SSystem::SObject> *entry = observers_[i];
    if (entry == nullptr) continue;
    if (auto *scroll = BSLCast<ScrollListener>(entry->Get()); scroll != nullptr) scroll->OnScroll(newValue);
  }
  if (--observerWalks_ == 0) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
  }
  static const wchar_t kOverwritable[] = L"overwitable=\"true\"";
  // An observer or the listener may replace the listener, or the host's form (which then lives to
  // the end of the event and reaches no host): each is read again after any call out.
  const bool taken = listener != nullptr && listener->OnItemCommand(this, static_cast<uint32_t>(newValue), kOverwritable);
  if (!taken && form != nullptr) form->OnItemCommand(this, static_cast<uint32_t>(newValue), kOverwritable);
}

}  // namespace MovenaGL
