// The sub-form item: an inner basic form drawn within the item's transformation, directly into
// the host's draw list or through an off-screen buffer that can be masked by an alpha image and
// scrolled by dragging, by the wheel or by a linked track bar.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_track_bar.h"

namespace MovenaGL {

class MGLPaintContextInterface;
class S3DRenderContext;

// Draws a list's entries, one DrawImageList call per run of entries sharing a source image.
void mglFormRenderDrawList(MGLPaintContextInterface *context, MGLDrawImageParamList *list);

class MGLBasicForm::SubForm : public MGLBasicForm::Item, public MGLBasicForm::ScrollListener {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::SubForm)

 public:
  SubForm();
  ~SubForm() override;

  void Draw(MGLDrawImageParamList *list) override;
  bool Update(uint32_t elapsed) override;
  bool IsHitAt(const float point[2]) override;
  Item *HitTest(float local[2], const float point[2]) override;
  void OnMouseMove(const float point[2]) override;
  void OnMouseLeave() override;
  bool OnMouseWheel(const float point[2], float delta) override;
  bool OnButtonDown(const float point[2], uint32_t button) override;
  bool OnButtonUp(const float point[2], uint32_t button) override;
  void OnScroll(int32_t value) override;

  // Takes the inner form (owned); its owner item becomes this item.
  void SetInnerForm(MGLBasicForm *inner);
  MGLBasicForm *GetInnerForm() const { return inner_; }
  void ScrollTo(const float offset[2]);
  void AttachScrollBar(TrackBar *bar);
  TrackBar *GetScrollBar() const { return scrollBar_.Get(); }
  // Creates the buffer image (and with a mask the masked image) of that size; 0 on success.
  int32_t CreateBufferImage(uint32_t width, uint32_t height);
  int32_t CreateMaskedImage(uint32_t width, uint32_t height);
  void SetAlphaImage(MGLImageObject *alpha) { alpha_ = alpha; }
  MGLImage *GetBufferImage() { return &buffer_; }
  MGLImage *GetMaskedImage() { return &masked_; }
  // Maximum scroll offsets along x and y.
  void GetScrollRange(float range[2]);
  void GetInnerPoint(float inner[2], const float local[2]) const;
  // Context the buffer is rendered through; the default render mode's unless replaced.
  void SetRenderContext(S3DRenderContext *context);

  int32_t margins[4] = {0, 0, 0, 0};  // left, top, right, bottom
  float wheelStep = 32.0f;
  float scrollOffset[2] = {0, 0};
  float dragAnchor[2] = {0, 0};
  bool buffered = false;
  bool masked = false;
  bool scrollable = false;
  bool vertical = true;
  bool dragging = false;

 private:
  void RenderBuffer();
  // Draws the buffer through the alpha image into the masked image: one quad of the material
  // through the render context.
  void RenderMask();
  // The inner form's capture item, when an inner item holds the pointer.
  Item *InnerCapture() const;

  MGLBasicForm *inner_ = nullptr;
  SSystem::SSmartReference<TrackBar> scrollBar_;
  S3DMaterial material_;  // the masked pass's: layer 0 the buffer, layer 1 the alpha image
  S3DRenderContext *context_ = nullptr;  // owned
  MGLImage buffer_;
  MGLImage masked_;
  SSystem::SSmartReference<MGLImageObject> alpha_;
};

}  // namespace MovenaGL
