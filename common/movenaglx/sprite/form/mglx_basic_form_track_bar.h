// The track bar: a thumb image moved along the item's rectangle by a value, dragged or moved
// by a press on the track; it can drive a gauge, a back selector, observers and value
// commands to the host.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"

namespace MovenaGL {

// What follows a track bar's value.
class MGLBasicForm::ScrollListener : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::ScrollListener)

 public:
  ScrollListener() = default;
  ~ScrollListener() override = default;
  virtual void OnScroll(int32_t value) = 0;
};

class MGLBasicForm::TrackBar : public MGLBasicForm::ImageSelector {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::TrackBar)

 public:
  TrackBar() = default;
  ~TrackBar() override;

  void SetDisabled(bool disable) override;
  uint32_t GetValue() override { return static_cast<uint32_t>(value); }
  void SetValue(uint32_t newValue) override;
  uint32_t GetRange() override { return maximum; }
  void SetRange(uint32_t newMaximum) override;
  void Draw(MGLDrawImageParamList *list) override;
  bool IsHitAt(const float point[2]) override;
  void OnMouseMove(const float point[2]) override;
  void OnMouseLeave() override;
  bool OnButtonDown(const float point[2], uint32_t button) override;
  bool OnButtonUp(const float point[2], uint32_t button) override;

  // Sets a new value, tells the observers and posts an overwritable value command.
  void ChangeValue(int32_t newValue);
  // The thumb's offset along the track in local coordinates.
  void GetThumbOffset(float offset[2]);

  void SetBackSelector(ImageSelector *selector);
  ImageSelector *GetBackSelector() const { return back_.Get(); }
  void SetGauge(GaugeBar *gauge) { gauge_ = gauge; }
  GaugeBar *GetGauge() const { return gauge_.Get(); }
  // Value observers; a walk over them survives removals made during it.
  void AddObserver(SSystem::SObject *observer);
  void RemoveObserver(SSystem::SObject *observer);

  bool vertical = false;
  bool dragging = false;
  float dragOffset[2] = {0, 0};
  int32_t value = 0;
  uint32_t maximum = 256;

 private:
  void SelectStateImage(const wchar_t *frameName);
  void EndDrag();

  SSystem::SSmartReference<ImageSelector> back_;
  SSystem::SSmartReference<GaugeBar> gauge_;
  std::vector<SSystem::SSmartReference<SSystem::SObject> *> observers_;
  uint32_t observerWalks_ = 0;
};

}  // namespace MovenaGL
