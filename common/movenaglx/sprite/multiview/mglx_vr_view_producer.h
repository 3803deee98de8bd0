// What a head-mounted display's runtime offers the engine: the head and eye views, the poses of
// tracked devices, the pointing pose and render model of a hand controller, and the controllers'
// buttons. The engine holds no runtime of its own; a platform layer implements this and draws
// the eye views as a secondary view of the window.
#pragma once

#include <cstdint>

#include "common/movenagl/window/mgl_window_view_framework.h"

namespace MovenaGL {

class S3DVertexBufferInterface;

class MGLVRViewProducer : public MGLSecondaryViewProducer {
 public:
  enum PoseStatus : uint32_t { poseRotationValid = 0x1, posePositionValid = 0x2 };
  enum PointerKind : uint32_t { pointerRenderModel = 1 };
  enum PointerFlag : uint32_t { pointerShowModel = 0x1 };
  enum PointerPoseFlag : uint32_t { pointerFrameGiven = 0x1, pointerOffsetGiven = 0x2 };
  enum InputFlag : uint32_t { inputPresent = 0x1 };
  static constexpr uint32_t kAxisCount = 4;

  // Matrices are 3 rows of 4 floats: the rotation with the translation as the fourth column.
  struct DevicePose {
    uint32_t status = 0;
    float pose[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float position[3] = {0, 0, 0};
  };

  struct PointerInfo {
    uint32_t kind = 0;
    uint32_t flags = 0;
    S3DVertexBufferInterface *renderModel = nullptr;  // the producer's, not owned
    uint32_t poseFlags = 0;
    float frame[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float offset[3] = {0, 0, 0};
  };

  struct ControllerInput {
    uint32_t flags = 0;
    uint64_t buttons = 0;  // bit i: button i held
    float axes[kAxisCount] = {0, 0, 0, 0};
  };

  // The device table's lock, recursive for its holder: a reader that wants several records of
  // one moment holds it across the calls.
  virtual void LockDevices() = 0;
  virtual void UnlockDevices() = 0;

  // Under the lock: the device's pose taken through the producer's base frame.
  virtual DevicePose GetDevicePose(uint32_t device) = 0;
  // 0 and the record filled, else non-zero.
  virtual int32_t GetPointerInfo(PointerInfo *info, uint32_t input) = 0;
  // The controller's input record; a missing one answers flags 0.
  virtual ControllerInput GetControllerInput(uint32_t input) = 0;
  // 0 when the tracking origin stands on the floor (the eye height is then meaningful).
  virtual int32_t CheckTrackingOrigin() = 0;
  virtual void SetTrackingTransform(const float matrix[12]) = 0;
  virtual double GetWorldScale() = 0;

  // The head pose of this frame.
  virtual DevicePose GetHeadPose() = 0;
  // View 0 the right eye, 1 the left (the scene's view numbering): a 4 x 4 eye matrix, rows
  // first, and the eye's screen position (centre x, y, focal distance, aspect).
  virtual void GetEyeView(int32_t view, float matrix[16], float position[4]) = 0;
};

}  // namespace MovenaGL
