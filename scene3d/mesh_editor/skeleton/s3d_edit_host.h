// The editing application's side of a composition: undoable parameter writes, named undo steps,
// message boxes and notices about edited assets. The engine installs none; editing commands
// then apply their edits directly, and those that need the application do nothing.
#pragma once

#include <cstdint>

#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_scene_composer.h"

namespace MovenaGL {

class S3DSceneComposer::EditHost {
 public:
  enum MessageKind : int32_t { messageError = 0, messageQuestion = 2 };
  static constexpr int32_t kConfirmed = 2;

  virtual ~EditHost() = default;
  // Answers kConfirmed when a question was confirmed.
  virtual int32_t ShowMessage(const wchar_t *text, const wchar_t *caption, int32_t kind) = 0;
  // Each write goes through the item's own parameter operation and is recorded for undo.
  virtual void SetMatrixParameter(Composition *composition, ItemSerializer *item, int64_t index,
                                  const Matrix3 &value) = 0;
  virtual void SetVectorParameter(Composition *composition, ItemSerializer *item, int64_t index,
                                  const Vector3 &value) = 0;
  virtual void SetRealParameter(Composition *composition, ItemSerializer *item, int64_t index, double value) = 0;
  virtual void SetIntegerParameter(Composition *composition, ItemSerializer *item, int64_t index, int32_t value) = 0;
  // The writes that follow belong to one undo step of this caption.
  virtual void BeginUndoStep(Composition *composition, ItemSerializer *item, const wchar_t *caption) = 0;
  virtual void NotifyAssetEdited(const ResourceAssets::Entry *entry) = 0;
  virtual void NotifyAssetCommitted(const ResourceAssets::Entry *entry) = 0;
};

}  // namespace MovenaGL
