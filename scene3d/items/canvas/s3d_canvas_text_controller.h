// A canvas controller that letters a piece of text (font, borders, shadow, gradation) into one
// cached image with a one-pixel margin and adds it at its placement every frame; the text is
// re-lettered only after a parameter that changes its look.
#pragma once

#include <cstdint>

#include "common/movenagl/text/mgl_letterer.h"
#include "scene3d/items/canvas/s3d_canvas_basic_controller.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLFont;
class MGLImage;

class S3DCanvasTextController : public S3DCanvasBasicController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCanvasTextController)

 public:
  enum TextIndex : int64_t {
    indexText = 6,
    indexTextUsage,
    indexFont,
    indexFontSize,
    indexTextColor,
    indexUseGradation,
    indexGradationColor,
    indexBorderWidth1,
    indexBorderColor1,
    indexBorderWidth2,
    indexBorderColor2,
    indexShadowAlpha,
    indexShadowColor,
    indexShadowOffsetX,
    indexShadowOffsetY,
    indexLineWidth,
    indexTextAlign,
    indexVertCenter,
    indexCharPitch,
    indexPitchOffset,
    indexPitchScale,
    indexInHalfOffset,
    indexOutHalfOffset,
    indexLinePitch,
    indexTextEnd
  };
  enum Usage : int32_t { usagePlain, usageCString };

  S3DCanvasTextController();
  ~S3DCanvasTextController() override;

  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  MGLImage *GetImage() const { return image_; }
  bool IsDirty() const { return dirty_; }
  const MGLLetteringContext &GetLetteringContext() const { return context_; }
  const MGLLetteringDecoration &GetDecoration() const { return decoration_; }

 protected:
  void DrawContent(MGLDrawImageParamList *list) override;

 private:
  void Letter();
  // Selects the text's face into font; false (told once to the composer) when none serves it.
  bool SelectFace(MGLFont &font);
  void ReplaceImage(MGLImage *image);
  uint32_t *ColorWord(int64_t index);

  SSystem::SString text_;
  int32_t usage_ = usagePlain;
  SSystem::SString fontName_;
  int32_t fontSize_ = 16;
  int32_t lineWidth_ = 10000;
  bool vertCenter_ = true;
  bool gradationOn_ = false;
  uint32_t gradationColors_[2] = {0xFFFFFFFF, 0xFF00FFFF};
  MGLLetteringContext context_;
  MGLLetteringDecoration decoration_;
  MGLImage *image_ = nullptr;
  int32_t hasImage_ = 0;
  bool dirty_ = false;
  // The face whose failure was last reported, so that each is reported once.
  SSystem::SString reportedFace_;
  bool faceReported_ = false;
};

}  // namespace MovenaGL
