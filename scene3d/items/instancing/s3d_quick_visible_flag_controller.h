// A controller that shows or hides its item every frame from up to four script values, each
// taken once when its expression is set (normally a reference to a variable), combined with
// "and" or "or" and optionally negated.
#pragma once

#include <cstdint>
#include <memory>

#include "scene3d/composer/controller/s3d_controller.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DScriptCondition;

class S3DQuickVisibleFlagController : public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DQuickVisibleFlagController)

 public:
  using ItemSerializer = S3DSceneComposer::ItemSerializer;

  enum Index : int64_t {
    indexNegLogic = 0,
    indexCombLogic,
    indexExprLang,
    indexDefaultFlag,
    indexFlagExpr0,
  };
  static constexpr int kFlagCount = 4;

  S3DQuickVisibleFlagController();
  ~S3DQuickVisibleFlagController() override;

  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;
  void PrepareFrame(S3DScene *scene, ItemSerializer *item, double elapsedMs) override;
  void ProgressFrame(ItemSerializer *item, int32_t mode, double position) override;

  bool IsBound(int i) const { return i >= 0 && i < kFlagCount && held_[i] != nullptr; }

 private:
  void BindFlag(int i);

  bool suppressionCopy_ = false;
  bool applied_ = false;
  bool savedVisibility_ = true;
  bool negative_ = false;
  int32_t language_ = 1;
  int32_t combination_ = 0;
  int32_t default_ = 1;
  SSystem::SString expressions_[kFlagCount];
  std::unique_ptr<S3DScriptCondition> held_[kFlagCount];
};

}  // namespace MovenaGL
