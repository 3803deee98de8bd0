/*
 * Blends the pose of one parameter into the model's bones, scaled by a blend weight. The pose is
 * stored as a value and as text, and the two setters decide which of them leads. Collecting
 * sequence flags can renew the value from the text, and applying the pose then reads only the
 * value.
 */
#include "scene3d/items/models/s3d_pose_track.h"

#include <cmath>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/model/pose/s3d_model_pose.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePoseTrack() {
  // The class has two bases, so the cast names the controller as the path to the returned object.
  return static_cast<S3DSceneComposer::Controller *>(new S3DDynamicModelSerializer::PoseTrack);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DDynamicModelSerializer::PoseTrack, "MovenaGL::S3DDynamicModelSerializer::PoseTrack",
                              CreatePoseTrack, S3DDynamicModelSerializer::PoseConntoller)

S3DDynamicModelSerializer::PoseTrack::PoseTrack() : PoseConntoller(L"pose_track") {
  AppendParameter({L"pose", S3DSceneComposer::typePose, S3DSceneComposer::attrStringEnumeration, L"ポーズ", nullptr, 0, 0});
  AppendParameter(
      {L"blend_weight", S3DSceneComposer::typeScalar, S3DSceneComposer::attrUIScalarSlider, L"ブレンド", nullptr, 0, 1});
}

double S3DDynamicModelSerializer::PoseTrack::GetRealValue(int64_t index) {
  return index == indexBlendWeight ? blendWeight_ : Controller::GetRealValue(index);
}

void S3DDynamicModelSerializer::PoseTrack::SetRealValue(int64_t index, double value) {
  if (index == indexBlendWeight)
    blendWeight_ = value;
  else
    Controller::SetRealValue(index, value);
}

const wchar_t *S3DDynamicModelSerializer::PoseTrack::GetStringValue(int64_t index) {
  return index == indexPose ? OwnerPoseText(pose_, poseText_) : Controller::GetStringValue(index);
}

void S3DDynamicModelSerializer::PoseTrack::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexPose) return Controller::SetStringValue(index, text);
  C::PoseValue parsed;
  ParsePoseText(parsed, text);
  pose_ = parsed;
  // The text is kept as given, even when the parse finds no pose, so a later refresh can try it
  // against the libraries again. Null becomes empty text.
  poseText_ = SSystem::SString(text != nullptr ? text : L"");
}

S3DSceneComposer::PoseValue S3DDynamicModelSerializer::PoseTrack::GetPoseValue(int64_t index) {
  return index == indexPose ? pose_.Get() : Controller::GetPoseValue(index);
}

void S3DDynamicModelSerializer::PoseTrack::SetPoseValue(int64_t index, const C::PoseValue &value) {
  if (index != indexPose) return Controller::SetPoseValue(index, value);
  pose_ = value;
  // Empty text marks the value as the newer of the two. Old text left here would be parsed at the
  // next refresh and undo this call.
  poseText_ = SSystem::SString();
}

bool S3DDynamicModelSerializer::PoseTrack::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexPose) return false;
  ListOwnerPoseIDs(choices);
  return true;
}

uint32_t S3DDynamicModelSerializer::PoseTrack::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = Controller::CollectSequenceFlags(frame, item, request);
  // Only a request with its lowest bit set renews the pose; other requests leave its pointers as
  // they are.
  if ((request & 1) != 0) RefreshPoseValue(pose_, poseText_);
  return flags;
}

void S3DDynamicModelSerializer::PoseTrack::ApplyPose(S3DDynamicModelSerializer *, S3DModelBuffer *model) {
  // A weight that is no finite number (a script may set one) would blend the bones into nothing.
  const C::PoseValue pose = pose_.Get();
  if (pose.poseA == nullptr || model == nullptr || !std::isfinite(blendWeight_)) return;
  // The first pose takes the whole blend weight, and the second follows with its own weight scaled
  // by it. With a blend weight of 0.5 and a pose weight of 0.4, they are applied at 0.5 and 0.2. A
  // second pose without a first is never applied.
  pose.poseA->ApplyPoseTo(model, blendWeight_, pose.timeA);
  if (pose.poseB != nullptr && std::isfinite(pose.weight))
    pose.poseB->ApplyPoseTo(model, pose.weight * blendWeight_, pose.timeB);
}

void S3DDynamicModelSerializer::PoseTrack::OnModelAttached(S3DDynamicModelSerializer *item, S3DModelBuffer *model) {
  LinkPoseTrackLibrary(indexPose, item, model);
}

}  // namespace MovenaGL
