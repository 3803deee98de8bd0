// A canvas controller that shows a basic form of one of the composer's "basic_form" resources,
// advances its item animations every frame and routes the canvas's pointer events to the form
// item under the pointer.
#pragma once

#include <cstdint>

#include "scene3d/items/canvas/s3d_canvas_basic_controller.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLBasicForm;
class MGLBasicFormParser;

class S3DCanvasBasicFormController : public S3DCanvasBasicController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCanvasBasicFormController)

 public:
  enum FormIndex : int64_t {
    indexFormResource = 6,
    indexFormId,
    indexFormX,
    indexFormY,
    indexFormWidth,
    indexFormHeight,
    indexRefPosition,
    indexFormEnd
  };
  // Asks the item for per-frame updates.
  static constexpr uint64_t kFlagFrameUpdates = 0x20;

  S3DCanvasBasicFormController();
  ~S3DCanvasBasicFormController() override;

  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;
  void PrepareFrame(S3DScene *scene, S3DSceneComposer::ItemSerializer *item, double elapsedMs) override;

  bool HitTest(double x, double y) override;
  bool OnMouseMove(float x, float y) override;
  void OnMouseLeave() override;
  bool OnMouseWheel(float x, float y, float delta) override;
  bool OnButtonDown(float x, float y, int32_t button) override;
  bool OnButtonUp(float x, float y, int32_t button) override;

  MGLBasicForm *GetForm() const { return form_; }
  // Whether the last frame's advance changed the form.
  bool GetFormChanged() const { return formChanged_; }

 protected:
  void DrawContent(MGLDrawImageParamList *list) override;

 private:
  void LoadForm();
  void ReleaseForm();
  // Visible, below 0.999 transparency and with a form.
  bool TakesInput() const;

  SSystem::SString resourceName_;
  SSystem::SString formId_;
  MGLBasicFormParser *formResource_ = nullptr;  // the composer's
  MGLBasicForm *form_ = nullptr;                // owned
  bool hasForm_ = false;
  bool formChanged_ = false;
};

}  // namespace MovenaGL
