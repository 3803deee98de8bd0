// The vibration device. On this platform no vibrator is installed: the device keeps the last
// pattern it was given (a copy), and starting or stopping changes nothing.
#pragma once

#include <cstdint>

#include "common/movenagl/object/mgl_object.h"

namespace MovenaGL::UI {

class MGLVibrator : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLVibrator)

 public:
  MGLVibrator() = default;
  ~MGLVibrator() override;
  MGLVibrator(const MGLVibrator &) = delete;
  MGLVibrator &operator=(const MGLVibrator &) = delete;

  // Copies count values (the pointer is not read for a count of 0) and stores the flag and
  // the parameter. The memory grows by half plus 8 (rounded down to 8) and is reused when
  // it already holds count values.
  virtual void SetPattern(const uint32_t *values, uint32_t count, bool flag, int64_t parameter);
  // 1.
  virtual int32_t Start();
  virtual void Stop();
  // False: no vibrator is installed.
  virtual bool IsInstalled();

  const uint32_t *GetPattern() const { return pattern_; }
  uint32_t GetPatternCount() const { return patternCount_; }
  uint32_t GetPatternCapacity() const { return patternCapacity_; }
  bool GetPatternFlag() const { return flag_; }
  int64_t GetPatternParameter() const { return parameter_; }

 private:
  uint32_t *pattern_ = nullptr;
  uint32_t patternCount_ = 0;
  uint32_t patternCapacity_ = 0;
  bool flag_ = true;
  int64_t parameter_ = 0;
};

}  // namespace MovenaGL::UI
