// A controller that steers the playback of its own composition from the scene file: keyed
// command lines pause it (while a script condition holds), make it jump to a frame or a
// label, or run a line of script.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene3d/composer/controller/s3d_controller.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DScriptCondition;

class S3DCompositionPlayerController : public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DCompositionPlayerController)

 public:
  using ItemSerializer = S3DSceneComposer::ItemSerializer;

  enum Index : int64_t { indexTimeLabel = 0, indexExprLang, indexPlayerCommand };

  S3DCompositionPlayerController();
  ~S3DCompositionPlayerController() override;

  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  void PrepareFrame(S3DScene *scene, ItemSerializer *item, double elapsedMs) override;
  void ProgressFrame(ItemSerializer *item, int32_t mode, double position) override;

  bool IsPaused() const { return paused_; }
  bool HasPendingCommands() const { return cursor_ < buffer_.size(); }

 private:
  void ExecuteCommands(S3DSceneComposer::Composition &composition);
  // Compiles the text as the present condition; false when it did not compile.
  bool CompileCondition(S3DSceneComposer::Composition &composition, const std::wstring &text);
  bool EvaluateCondition(S3DSceneComposer::Composition &composition);
  double TargetFrame(const std::wstring &target);

  SSystem::SString label_;
  std::wstring buffer_;
  size_t cursor_ = 0;
  SSystem::SString bufferText_;
  bool paused_ = false;
  bool conditionReady_ = false;
  int32_t language_ = 1;
  std::unique_ptr<S3DScriptCondition> condition_;
};

}  // namespace MovenaGL
