// The orientation sensor. On this platform nothing updates or reads it: it holds the state
// it was constructed with (identity orientations, zero readings, standard gravity and a time
// base started at construction).
#pragma once

#include <cstdint>

#include "common/movenagl/object/mgl_object.h"

namespace MovenaGL::UI {

// A clock origin: wall-clock microseconds at the start and the ticks per second.
struct MGLPostureTimeBase {
  int64_t startMicroseconds = 0;
  int64_t ticksPerSecond = 1000000;
  int64_t count = 0;
  uint32_t processValue = 0;
  uint8_t wallClock = 1;
  uint8_t reserved = 0;
};

class MGLPostureSensor : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLPostureSensor)

 public:
  static constexpr double kStandardGravity = 9.80665;

  MGLPostureSensor();
  ~MGLPostureSensor() override = default;

  // Three orientations, 3 x 3 each, row by row.
  const double (&GetOrientation(int index) const)[9] { return orientations_[index]; }
  const double (&GetReadings() const)[12] { return readings_; }
  const MGLPostureTimeBase &GetTimeBase() const { return timeBase_; }
  double GetGravity() const { return gravity_; }

 private:
  double orientations_[3][9] = {};
  double readings_[12] = {};
  MGLPostureTimeBase timeBase_;
  [[maybe_unused]] int64_t sampleValue_ = 0;
  [[maybe_unused]] uint32_t sampleCount_ = 0;
  double gravity_ = kStandardGravity;
  [[maybe_unused]] double state_[8] = {};
};

}  // namespace MovenaGL::UI
