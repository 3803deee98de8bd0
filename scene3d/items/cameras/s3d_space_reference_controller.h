// A controller that links its owner (the item, the space, or a bone of the owner's model) to
// another space of the composition, chosen by id, without a jump at the moment of linking.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DSpaceReferenceController : public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DSpaceReferenceController)

 public:
  enum Index : int64_t { indexRefSpace = 0, indexTargetBone = 1 };

  S3DSpaceReferenceController();
  ~S3DSpaceReferenceController() override;

  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;
  void ProgressFrame(S3DSceneComposer::ItemSerializer *item, int32_t mode, double position) override;

  void ResolveTarget(S3DSceneComposer::Composition *composition);
  // The object being re-linked: a space or a scene item, or null.
  SSystem::SObject *GetTarget() const { return target_.GetTarget(); }

 private:
  S3DSceneComposer::Composition *OwnerComposition() const;

  SSystem::SString spaceId_;
  SSystem::SString boneName_;
  SSystem::SSyncReference target_;
};

}  // namespace MovenaGL
