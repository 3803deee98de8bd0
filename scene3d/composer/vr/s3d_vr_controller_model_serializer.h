// A model item that shows a tracked hand controller: its own model, or the render model the VR
// runtime supplies, while the controller is tracked, and the pointing ray as one thin triangle.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_model_serializer.h"

namespace MovenaGL {

class MGLVRViewProducer;

class S3DVRControllerModelSerializer : public S3DSceneComposer::ModelSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DVRControllerModelSerializer)

 public:
  static constexpr uint64_t kRenderSettings = 0xC00000013ull;
  static constexpr uint32_t kRayShadingFlags = 0x240000;

  S3DVRControllerModelSerializer();

  const wchar_t *GetTagName() const override { return L"vr_controller_model"; }

  // The controllers' frame hooks first, then the tracking state.
  void PrepareFrameControllers(S3DScene *scene, double elapsedMs) override;
  void UpdateTracking();
  void Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;

  // Not owned: whoever links it unlinks it before the producer goes.
  void SetProducer(MGLVRViewProducer *producer, uint32_t device, uint32_t input);
  MGLVRViewProducer *GetProducer() const { return producer_; }
  uint32_t GetDeviceIndex() const { return device_; }
  uint32_t GetInputIndex() const { return input_; }

  bool IsTracked() const { return tracked_; }
  bool IsRayShown() const { return rayShown_; }
  void SetRayShown(bool shown) { rayShown_ = shown; }
  S3DVertexBufferInterface *GetRenderModel() const { return renderModel_; }
  float GetRayLength() const { return rayLength_; }
  void SetRayLength(float length);
  float GetRayMaxLength() const { return rayMaxLength_; }
  // Lengths and widths must be finite and not negative; false leaves the ray as it was.
  bool SetRayShape(float width, float maxLength, float minSegment, float start);
  uint32_t GetRayColor() const { return rayColor_; }
  void SetRayColor(uint32_t argb) { rayColor_ = argb; }
  // A direction or side axis that cannot be normalised is refused.
  bool SetRayAxes(const float direction[3], const float side[3]);
  const float *GetPointerFrame() const { return pointerFrame_; }
  const float *GetPointerOffset() const { return pointerOffset_; }

 private:
  void DrawRay(S3DRenderContextInterface *context);

  MGLVRViewProducer *producer_ = nullptr;
  uint32_t device_ = 0;
  uint32_t input_ = 0;
  S3DVertexBufferInterface *renderModel_ = nullptr;
  bool rayShown_ = false;
  bool tracked_ = false;
  float rayLength_ = 5.0f;
  float rayWidth_ = 0.03f;
  float rayMaxLength_ = 5.0f;
  float rayMinSegment_ = 0.05f;
  float rayStart_ = 0.05f;
  uint32_t rayColor_ = 0x8000A0A0;
  float rayDirection_[3] = {0, 0, 1};
  float raySide_[3] = {1, 0, 0};
  float pointerFrame_[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  float pointerOffset_[3] = {0, 0, 0};
};

}  // namespace MovenaGL
