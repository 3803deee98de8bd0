/*
 * Ties the poses held by a controller to the libraries they come from. A pose is held as a value
 * with pointers and as text, and either can be rebuilt from the other: the value is formatted when
 * the text is empty, and the text is parsed again to renew the pointers. The owner item gives
 * access to the libraries used for listing ids and for parenting a pose sequencer's stock.
 */
#include "scene3d/items/models/s3d_pose_controller.h"

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_held_pose_value.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/sequencer/s3d_pose_sequencer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DDynamicModelSerializer::PoseConntoller,
                            "MovenaGL::S3DDynamicModelSerializer::PoseConntoller", S3DSceneComposer::Controller,
                            S3DDynamicModelSerializer::PoseInterface)

S3DDynamicModelSerializer *S3DDynamicModelSerializer::PoseConntoller::GetModelOwner() const {
  S3DSceneComposer::ItemSerializer *owner = GetOwner();
  return owner != nullptr ? BSLCast<S3DDynamicModelSerializer>(static_cast<BSLObject *>(owner)) : nullptr;
}

void S3DDynamicModelSerializer::PoseConntoller::LinkPoseTrackLibrary(int64_t index, S3DDynamicModelSerializer *item,
                                                                     S3DModelBuffer *model) {
  C::Sequencer *sequencer = GetParameterSequencer(index);
  auto *poses = sequencer != nullptr ? BSLCast<C::PoseSequencer>(static_cast<BSLObject *>(sequencer)) : nullptr;
  if (poses == nullptr) return;
  // A model with a shared source takes the source's library, not its own. With neither a model nor
  // a composition to ask, the library stays null and the stock loses its parent.
  S3DModelPoseLibrary *library = nullptr;
  if (model != nullptr) {
    library = model->sharedSource != nullptr ? &model->sharedSource->poseLibrary : &model->poseLibrary;
  } else if (item != nullptr) {
    if (S3DSceneComposer *composer = item->GetComposition() != nullptr ? item->GetComposer() : nullptr)
      library = &composer->GetResourceAssets().poseLibrary;
  }
  S3DModelPoseLibrary &stock = poses->GetPoseStock();
  if (stock.GetParentLibrary() != library) stock.SetParentLibrary(library);
}

void S3DDynamicModelSerializer::PoseConntoller::ListOwnerPoseIDs(SSystem::SStringArray &choices) {
  S3DDynamicModelSerializer *item = GetModelOwner();
  if (item == nullptr) return;
  if (S3DModelPoseLibrary *library = item->ModelPoseLibrary()) S3DSceneComposer::ListPoseIDs(choices, *library);
  if (S3DSceneComposer *composer = item->GetComposer())
    S3DSceneComposer::ListPoseIDs(choices, composer->GetResourceAssets().poseLibrary);
}

// Empty text with no first pose leaves the value untouched. Otherwise the parsed result replaces
// the value whatever the parse made of it, while the text stays for the next refresh to parse
// again.
void S3DDynamicModelSerializer::PoseConntoller::RefreshPoseValue(S3DHeldPoseValue &value, SSystem::SString &text) {
  const C::PoseValue current = value.Get();
  if (current.poseA != nullptr && text.IsEmpty()) FormatPoseText(text, current);
  if (text.IsEmpty()) return;
  SSystem::SString copy(text);
  C::PoseValue parsed;
  ParsePoseText(parsed, copy.GetWideCharArray());
  value = parsed;
}

const wchar_t *S3DDynamicModelSerializer::PoseConntoller::OwnerPoseText(const S3DHeldPoseValue &value,
                                                                       SSystem::SString &text) {
  S3DSceneComposer::ItemSerializer *owner = GetOwner();
  if (owner == nullptr) return nullptr;
  // The formatted text stays in the caller's string, which must be emptied when the value changes,
  // or the old text is returned.
  if (text.IsEmpty()) owner->FormatPoseText(text, value.Get());
  return text.GetWideCharArray();
}

}  // namespace MovenaGL
