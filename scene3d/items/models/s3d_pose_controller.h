// The base of the controllers that pose a dynamic model item's bones every frame (pose tracks,
// inverse kinematics, inertial posers): a composer controller that is also the item's pose
// interface. It holds nothing of its own.
#pragma once

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/models/s3d_dynamic_model_serializer.h"

namespace MovenaGL {

class S3DHeldPoseValue;
class S3DModelPoseLibrary;

class S3DDynamicModelSerializer::PoseConntoller : public S3DSceneComposer::Controller,
                                                  public S3DDynamicModelSerializer::PoseInterface {
  BSL_DECLARE_RUNTIME_CLASS(PoseConntoller)

 public:
  explicit PoseConntoller(const wchar_t *tagName) : Controller(tagName) {}

  // The owner as a dynamic model item, or null.
  S3DDynamicModelSerializer *GetModelOwner() const;

 protected:
  // Points the library inside the pose track of the parameter (when it has one) at the model's
  // pose library, or at the composition's assets' without a model.
  void LinkPoseTrackLibrary(int64_t index, S3DDynamicModelSerializer *item, S3DModelBuffer *model);
  // Appends the pose ids a pose parameter may take: the owner model's, then the assets'.
  void ListOwnerPoseIDs(SSystem::SStringArray &choices);
  // Formats the text of the value when only the value is set, then parses the text again, so
  // that the pointers follow the libraries.
  void RefreshPoseValue(S3DHeldPoseValue &value, SSystem::SString &text);
  // The text of the value through the owner, formatted when empty; null without owner.
  const wchar_t *OwnerPoseText(const S3DHeldPoseValue &value, SSystem::SString &text);
};

}  // namespace MovenaGL
