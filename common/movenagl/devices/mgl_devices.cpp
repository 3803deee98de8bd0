// The vibrator and the posture sensor, registered together.
#include <sys/time.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/movenagl/devices/mgl_posture_sensor.h"
#include "common/movenagl/devices/mgl_vibrator.h"
#include "common/movenagl/object/mgl_class_registry.h"

namespace MovenaGL::UI {

namespace {
BSLObject *CreateVibratorDevice() { return new MGLVibrator(); }
BSLObject *CreatePostureSensorDevice() { return new MGLPostureSensor(); }
}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLVibrator, "MovenaGL::UI::MGLVibrator", CreateVibratorDevice, MGLObject)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLPostureSensor, "MovenaGL::UI::MGLPostureSensor", CreatePostureSensorDevice,
                              MGLObject)

namespace {
const MGLClassRegistration kVibratorRegistration(MGLVibrator::kClassRecord);
const MGLClassRegistration kPostureSensorRegistration(MGLPostureSensor::kClassRecord);
}  // namespace

MGLVibrator::~MGLVibrator() { std::free(pattern_); }

// Copies the values into a buffer that grows but never shrinks. The count is zeroed first, so if
// allocation throws, the pattern reads as empty while the old block stays owned and flag_ and
// parameter_ keep their former values.
void MGLVibrator::SetPattern(const uint32_t *values, uint32_t count, bool flag, int64_t parameter) {
  patternCount_ = 0;
  if (patternCapacity_ < count) {
    // Grows by half, rounded down to a multiple of 8 after adding 7: capacity 8 becomes 16 for a
    // count of 9. From 0 this gives 0, so a count of 5 takes the next line and gets 8.
    uint64_t capacity = (static_cast<uint64_t>(patternCapacity_) + patternCapacity_ / 2 + 7) & ~uint64_t{7};
    if (capacity < count) capacity = (static_cast<uint64_t>(count) + 7) & ~uint64_t{7};
    if (capacity > UINT32_MAX) capacity = count;
    void *grown = std::realloc(pattern_, static_cast<size_t>(capacity) * sizeof(uint32_t));
    if (grown == nullptr) throw std::bad_alloc();
    pattern_ = static_cast<uint32_t *>(grown);
    patternCapacity_ = static_cast<uint32_t>(capacity);
  }
  // With a count of 0, values is never read.
  if (count != 0) std::memcpy(pattern_, values, static_cast<size_t>(count) * sizeof(uint32_t));
  patternCount_ = count;
  flag_ = flag;
  parameter_ = parameter;
}

int32_t MGLVibrator::Start() { return 1; }

void MGLVibrator::Stop() {}

bool MGLVibrator::IsInstalled() { return false; }

MGLPostureSensor::MGLPostureSensor() {
  for (auto &matrix : orientations_) {
    // The diagonal of a row-by-row 3 x 3 matrix.
    matrix[0] = matrix[4] = matrix[8] = 1.0;
  }
  timeval now{};
  gettimeofday(&now, nullptr);
  // Widened before multiplying so the product is 64-bit; 2 s and 500 us give 2000500.
  timeBase_.startMicroseconds = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

}  // namespace MovenaGL::UI
