// The joystick, vibrator and posture sensor of a platform without such devices.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstring>
#include <vector>

#include "common/movenagl/devices/mgl_joy_stick.h"
#include "common/movenagl/devices/mgl_posture_sensor.h"
#include "common/movenagl/devices/mgl_vibrator.h"
#include "system/file/s_byte_buffer.h"

namespace {

using MovenaGL::UI::MGLJoyStick;
using MovenaGL::UI::MGLPostureSensor;
using MovenaGL::UI::MGLVibrator;

TEST(InputDevices, JoyStickAnswersNotAvailable) {
  MGLJoyStick stick;
  auto *window = reinterpret_cast<MovenaGL::MGLWindow *>(&stick);  // only compared with null
  EXPECT_EQ(stick.BeginCapture(nullptr, 3), 1);
  EXPECT_EQ(stick.ReleaseCapture(nullptr), 1);
  EXPECT_EQ(stick.BeginCapture(window, 0), -1);
  EXPECT_EQ(stick.ReleaseCapture(window), -1);
  EXPECT_EQ(stick.WaitReadyCapture(0), -1);
  EXPECT_EQ(stick.WaitReadyCapture(-5), -1);
  unsigned char state[64];
  std::memset(state, 0x5A, sizeof state);
  EXPECT_EQ(stick.PollJoyStick(state, 1), -1);
  EXPECT_EQ(stick.PollJoyStick(nullptr, 0), -1);
  for (unsigned char byte : state) ASSERT_EQ(byte, 0x5A);
}

TEST(InputDevices, VibratorPatternGrowth) {
  struct PatternStep {
    uint32_t count;
    uint32_t capacity;
  };
  // From a new vibrator: 5 -> 8, 9 -> 16, 3 reuses 16, 40 -> 40, 0 keeps the memory.
  const PatternStep steps[] = {{5, 8}, {9, 16}, {3, 16}, {40, 40}, {0, 40}};
  MGLVibrator vibrator;
  EXPECT_TRUE(vibrator.GetPatternFlag());
  EXPECT_EQ(vibrator.GetPatternCapacity(), 0u);
  EXPECT_EQ(vibrator.Start(), 1);
  uint32_t seed = 100;
  for (const PatternStep &step : steps) {
    std::vector<uint32_t> values(step.count);
    for (uint32_t &v : values) v = seed++;
    vibrator.SetPattern(step.count != 0 ? values.data() : nullptr, step.count, step.count % 2 == 0, step.count * 10);
    EXPECT_EQ(vibrator.GetPatternCount(), step.count) << step.count;
    EXPECT_EQ(vibrator.GetPatternCapacity(), step.capacity) << step.count;
    EXPECT_EQ(vibrator.GetPatternFlag(), step.count % 2 == 0);
    EXPECT_EQ(vibrator.GetPatternParameter(), step.count * 10);
    if (step.count != 0) {
      EXPECT_EQ(std::vector<uint32_t>(vibrator.GetPattern(), vibrator.GetPattern() + step.count), values);
    }
  }
  vibrator.Stop();
  EXPECT_EQ(vibrator.Start(), 1);
  EXPECT_FALSE(vibrator.IsInstalled());
}

TEST(InputDevices, PostureSensorInitialState) {
  timeval before{};
  gettimeofday(&before, nullptr);
  MGLPostureSensor sensor;
  const int64_t start = static_cast<int64_t>(before.tv_sec) * 1000000 + before.tv_usec;
  for (int m = 0; m < 3; ++m) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(sensor.GetOrientation(m)[i], identity[i]) << m << "," << i;
  }
  for (double reading : sensor.GetReadings()) EXPECT_EQ(reading, 0.0);
  EXPECT_EQ(sensor.GetGravity(), 9.80665);
  EXPECT_GE(sensor.GetTimeBase().startMicroseconds, start);
  EXPECT_LT(sensor.GetTimeBase().startMicroseconds, start + 1000000);
  EXPECT_EQ(sensor.GetTimeBase().ticksPerSecond, 1000000);
  EXPECT_EQ(sensor.GetTimeBase().wallClock, 1);
}

TEST(InputDevices, DevicesAreObjectsWithEmptyBodies) {
  MGLJoyStick stick;
  MGLVibrator vibrator;
  MGLPostureSensor sensor;
  const uint32_t pattern[2] = {1, 2};
  vibrator.SetPattern(pattern, 2, false, 9);
  struct DeviceCase {
    MovenaGL::MGLObject *device;
    const char *name;
  } cases[] = {{&stick, "MovenaGL::UI::MGLJoyStick"},
               {&vibrator, "MovenaGL::UI::MGLVibrator"},
               {&sensor, "MovenaGL::UI::MGLPostureSensor"}};
  for (const DeviceCase &c : cases) {
    EXPECT_STREQ(c.device->GetClassName(), c.name);
    EXPECT_TRUE(c.device->IsKindOf(&MovenaGL::MGLObject::kClassRecord)) << c.name;
    EXPECT_TRUE(c.device->IsKindOf(&BSLObject::kClassRecord)) << c.name;
    EXPECT_EQ(c.device->Duplicate(), nullptr) << c.name;
    SSystem::SByteBuffer stream;
    stream.SetLength(256);
    ASSERT_EQ(MovenaGL::MGLObject::WriteObject(c.device, &stream), 0) << c.name;
    const uint32_t n = static_cast<uint32_t>(std::strlen(c.name));
    EXPECT_EQ(stream.GetPosition(), 4 + 2 * n + 4) << c.name;
    EXPECT_EQ(stream.items[4 + 2 * n], 0) << c.name;  // L = 0
    stream.Seek(0, SSystem::SeekBegin);
    MovenaGL::MGLObject *read = MovenaGL::MGLObject::ReadObject(&stream);
    ASSERT_NE(read, nullptr) << c.name;
    EXPECT_EQ(read->GetRuntimeClass(), c.device->GetRuntimeClass());
    if (auto *copy = BSLCast<MGLVibrator>(read)) {
      EXPECT_EQ(copy->GetPatternCount(), 0u);  // a default device, not the saved pattern
      EXPECT_TRUE(copy->GetPatternFlag());
    }
    delete read;
  }
  EXPECT_EQ(BSLCast<MGLVibrator>(static_cast<BSLObject *>(&stick)), nullptr);
}

}  // namespace
