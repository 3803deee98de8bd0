// A VR runtime that answers what a test scripts, and sprites that note the pointer input they
// get.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/multiview/mglx_vr_view_producer.h"

namespace vr_test {

using MovenaGL::MGLVRViewProducer;

// A 3 x 4 pose turned about y by 90° (x goes to −z), at a place.
inline void YawQuarterPose(float pose[12], float x = 0, float y = 0, float z = 0) {
  // Three rows of four floats, each row's fourth being the place. Turned this way, a direction (0,
  // 0, 1) becomes (1, 0, 0): a hand that would point along +z points along +x.
  const float m[12] = {0, 0, 1, x, 0, 1, 0, y, -1, 0, 0, z};
  std::memcpy(pose, m, sizeof m);
}

// Tests write the public fields directly and the overrides hand them back unchanged, so a change
// to a field is seen by the next call that reads it.
class ScriptedProducer : public MGLVRViewProducer {
 public:
  static constexpr uint32_t kDevices = 4;

  DevicePose devices[kDevices];
  ControllerInput inputs[kDevices];
  PointerInfo pointer;
  // Zero means success. With another value GetPointerInfo returns it and leaves the caller's
  // PointerInfo untouched.
  int32_t pointerResult = 0;
  int32_t trackingOrigin = 0;
  double worldScale = 1;
  DevicePose head;
  float eyeMatrices[2][16] = {};
  float eyePositions[2][4] = {};
  std::vector<std::vector<float>> trackingTransforms;
  // Back at 0 once each LockDevices has met its UnlockDevices; deepestLock keeps the peak, so a
  // value above 1 shows that locks were nested.
  int lockDepth = 0;
  int deepestLock = 0;
  // Counts GetControllerInput calls made at lock depth 0. Pose reads do not count.
  int readsOutsideTheLock = 0;

  void *GetViewRenderContext(MovenaGL::MGLAbstractWindow *) override { return nullptr; }
  void PresentView(MovenaGL::MGLAbstractWindow *, void *) override {}

  void LockDevices() override {
    ++lockDepth;
    if (lockDepth > deepestLock) deepestLock = lockDepth;
  }
  void UnlockDevices() override { --lockDepth; }
  DevicePose GetDevicePose(uint32_t device) override { return device < kDevices ? devices[device] : DevicePose{}; }
  int32_t GetPointerInfo(PointerInfo *info, uint32_t) override {
    if (pointerResult == 0) *info = pointer;
    return pointerResult;
  }
  ControllerInput GetControllerInput(uint32_t input) override {
    if (lockDepth == 0) ++readsOutsideTheLock;
    return input < kDevices ? inputs[input] : ControllerInput{};
  }
  int32_t CheckTrackingOrigin() override { return trackingOrigin; }
  // Copies the twelve floats, one entry per call, so a test can look at them after the caller's
  // array is gone.
  void SetTrackingTransform(const float matrix[12]) override { trackingTransforms.emplace_back(matrix, matrix + 12); }
  double GetWorldScale() override { return worldScale; }
  DevicePose GetHeadPose() override { return head; }
  void GetEyeView(int32_t view, float matrix[16], float position[4]) override {
    // The mask keeps the index within the two eyes: view 2 reads eye 0 again.
    std::memcpy(matrix, eyeMatrices[view & 1], sizeof eyeMatrices[0]);
    std::memcpy(position, eyePositions[view & 1], sizeof eyePositions[0]);
  }

  // Device and input i tracked at a pose, with the buttons held.
  void Track(uint32_t i, const float pose[12], uint64_t buttons = 0) {
    // i indexes both arrays without a check, so it must be below kDevices. Both validity bits are
    // set, and flags and buttons are overwritten, so a second call without buttons releases those
    // held before.
    devices[i].status = poseRotationValid | posePositionValid;
    std::memcpy(devices[i].pose, pose, sizeof devices[i].pose);
    // The place is also kept apart from the matrix, taken from elements 3, 7 and 11 of the pose.
    for (int r = 0; r < 3; ++r) devices[i].position[r] = pose[r * 4 + 3];
    inputs[i].flags = inputPresent;
    inputs[i].buttons = buttons;
  }
};

// Notes the pointer input it gets; handles button presses when told to.
class NotingSprite : public MovenaGL::MGLSprite {
 public:
  bool handlesDown = false;
  std::vector<std::string> events;
  double lastPoint[2] = {0, 0};

  bool OnMouseMove(double x, double y, uint64_t flags) override {
    lastPoint[0] = x;
    lastPoint[1] = y;
    events.push_back("move " + std::to_string(flags));
    return true;
  }
  void OnMouseLeave(uint64_t flags) override { events.push_back("leave " + std::to_string(flags)); }
  // The press is noted whether or not it is handled; handlesDown decides just the answer to the
  // caller.
  bool OnButtonDown(double, double, uint64_t flags) override {
    events.push_back("down " + std::to_string(flags));
    return handlesDown;
  }
  bool OnButtonUp(double, double, uint64_t flags) override {
    events.push_back("up " + std::to_string(flags));
    return false;
  }
};

}  // namespace vr_test
