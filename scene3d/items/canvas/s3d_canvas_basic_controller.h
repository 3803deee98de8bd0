// The base of every canvas controller that draws: the six parameters that place its content on
// the canvas (position, centre, zoom, rotation, transparency, visibility), applied around the
// derived class's own drawing.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/canvas/s3d_canvas_interfaces.h"

namespace MovenaGL {

class S3DCanvasBasicController : public S3DSceneComposer::Controller, public S3DCanvasSerializer::ImageDrawer {
  BSL_DECLARE_RUNTIME_CLASS(S3DCanvasBasicController)

 public:
  using Vector3 = S3DSceneComposer::Vector3;

  enum Index : int64_t {
    indexPosition = 0,
    indexCenter,
    indexZoom,
    indexRotation,
    indexTransparency,
    indexVisible,
    indexEnd
  };

  explicit S3DCanvasBasicController(const wchar_t *tagName);
  ~S3DCanvasBasicController() override;

  Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  // Places the content by the six parameters and lets DrawContent fill it in; the list's
  // transformation and transparency are as before afterwards.
  void Draw(MGLDrawImageParamList *list) final;
  bool HitTest(double x, double y) override;
  bool OnMouseMove(float x, float y) override;
  void OnMouseLeave() override;
  bool OnMouseWheel(float x, float y, float delta) override;
  bool OnButtonDown(float x, float y, int32_t button) override;
  bool OnButtonUp(float x, float y, int32_t button) override;

  const double *GetPosition() const { return position_; }
  const double *GetCenter() const { return center_; }
  double GetTransparency() const { return transparency_; }
  bool IsContentVisible() const { return visible_; }

 protected:
  // Adds the content in the controller's own pixel frame.
  virtual void DrawContent(MGLDrawImageParamList *list) = 0;
  // The parameter index kept by a track, its current value answered by the base.
  bool HasSequencer(int64_t index) const { return GetParameterSequencer(index) != nullptr; }

  double position_[3] = {0, 0, 0};
  double center_[2] = {0, 0};
  double zoom_[3] = {1, 1, 1};
  double rotation_ = 0;
  double transparency_ = 0;
  bool visible_ = true;
};

}  // namespace MovenaGL
