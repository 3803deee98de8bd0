/*
 * Holds a space's contents still in a camera's view by undoing the view transform on a stored
 * relative placement. SetMatrix and SetPosition write that relative placement, and
 * FollowReferenceCamera turns it into the scene placement in SpaceInfo on each Update. The camera
 * is kept twice, as the id from the scene file and as a reference to the object. The reference is
 * looked up when the id changes and again when CollectSequenceFlags is called with bit 2 in its
 * mask, so an id may be set before its camera can be found.
 */
#include "scene3d/items/cameras/s3d_camera_relative_space.h"

#include <cstring>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/items/cameras/s3d_dynamic_camera.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_item.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateRelativeSpace() { return static_cast<MGLObject *>(new S3DCameraRelativeSpace); }

const C::ParameterDescriptor kRelativeEntries[] = {
    {L"reference_camera", C::typeSelector, C::attrStringEnumeration, L"参照カメラ", nullptr, 0, 0},
    {L"modified_camera_space", C::typeBoolean, C::attrConstant, L"補正後カメラ空間", nullptr, 0, 0},
};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCameraRelativeSpace, "MovenaGL::S3DCameraRelativeSpace", CreateRelativeSpace,
                              S3DSceneComposer::SpaceSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DCameraRelativeSpace::kRelativeTable{
    &SpaceSerializer::kSpaceTable, sizeof(kRelativeEntries) / sizeof(kRelativeEntries[0]), kRelativeEntries};

S3DCameraRelativeSpace::S3DCameraRelativeSpace() : SpaceSerializer(L"rel_camera_space", &kRelativeTable) {
  // The real placement maps straight into the scene, never through the parent space.
  ownFlags_ |= sceneItemAbsolute;
}

S3DCameraRelativeSpace::~S3DCameraRelativeSpace() { ScenePointReference(camera_, nullptr); }

// Null covers both an empty reference and a target that is not a camera by its runtime class.
S3DScene::Camera *S3DCameraRelativeSpace::GetReferenceCamera() const {
  SSystem::SObject *target = camera_.GetTarget();
  return target != nullptr ? BSLCast<S3DScene::Camera>(static_cast<BSLObject *>(target)) : nullptr;
}

// The id is kept even when the camera is null, so a later re-link can try it again. It may point
// into cameraId_ itself, as CollectSequenceFlags passes it; the new string is built before the old
// one is assigned over.
void S3DCameraRelativeSpace::SetReferenceCamera(S3DScene::Camera *camera, const wchar_t *id, bool modified) {
  ScenePointReference(camera_, camera != nullptr ? static_cast<SSystem::SObject *>(camera) : nullptr);
  cameraId_ = id != nullptr ? SSystem::SString(id) : SSystem::SString();
  modified_ = modified;
}

S3DScene::Camera *S3DCameraRelativeSpace::FindCamera(const wchar_t *id) {
  S3DSceneComposer::Composition *composition = GetComposition();
  if (composition == nullptr || id == nullptr) return nullptr;
  BSLObject *found = composition->FindItemByPath(id);
  return found != nullptr ? BSLCast<S3DScene::Camera>(found) : nullptr;
}

void S3DCameraRelativeSpace::GetReferenceCameraView(double matrix[9], double position[3], S3DScene::Camera *camera) {
  if (modified_)
    S3DLiveCameraView(camera, matrix, position);
  else
    camera->GetViewMatrix(matrix, position);
}

// The view maps a scene point x to v = C·x − P, so the point that shows at v is C⁻¹·(v + P). With
// C the identity, P = (0, 0, -10) and a relative position of (0, 0, 5), the space lands at (0, 0,
// -5), which the camera sees at (0, 0, 5) again. Without a camera the last scene placement stays.
void S3DCameraRelativeSpace::FollowReferenceCamera() {
  S3DScene::Camera *camera = GetReferenceCamera();
  if (camera == nullptr) return;
  double c[9] = {}, p[3] = {}, inverse[9];
  GetReferenceCameraView(c, p, camera);
  SceneInverse(inverse, c);
  SceneMultiply(SpaceInfo::matrix, inverse, relativeRotation_);
  const double shifted[3] = {relativePosition_[0] + p[0], relativePosition_[1] + p[1], relativePosition_[2] + p[2]};
  SceneApply(SpaceInfo::position, inverse, shifted);
}

// Changes the relative rotation alone; the scene placement takes it on at the next follow that has
// a camera.
void S3DCameraRelativeSpace::SetMatrix(const double m[9]) { std::memcpy(relativeRotation_, m, sizeof relativeRotation_); }

void S3DCameraRelativeSpace::SetPosition(const double p[3]) {
  std::memcpy(relativePosition_, p, sizeof relativePosition_);
}

// The follow comes first, so the base update already finds this frame's placement.
void S3DCameraRelativeSpace::Update(S3DScene *scene, uint32_t elapsed) {
  FollowReferenceCamera();
  SpaceSerializer::Update(scene, elapsed);
}

bool S3DCameraRelativeSpace::IsParameterActive(int64_t index) {
  if (index == indexGlobalSpace || index == indexCameraShift) return false;
  return SpaceSerializer::IsParameterActive(index);
}

bool S3DCameraRelativeSpace::GetBooleanValue(int64_t index) {
  if (index == indexModifiedCameraSpace) return modified_;
  return SpaceSerializer::GetBooleanValue(index);
}

void S3DCameraRelativeSpace::SetBooleanValue(int64_t index, bool value) {
  if (index == indexModifiedCameraSpace) {
    modified_ = value;
    return;
  }
  // The placement maps straight into the scene: neither flag is the file's to change.
  if (index == indexGlobalSpace || index == indexCameraShift) return;
  SpaceSerializer::SetBooleanValue(index, value);
}

const wchar_t *S3DCameraRelativeSpace::GetStringValue(int64_t index) {
  if (index == indexReferenceCamera) return cameraId_.GetWideCharArray();
  return SpaceSerializer::GetStringValue(index);
}

void S3DCameraRelativeSpace::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexReferenceCamera) {
    SpaceSerializer::SetStringValue(index, text);
    return;
  }
  // Null counts as the empty id. An unchanged id returns here and leaves both the reference and
  // modified_ as they are.
  if (cameraId_.Compare(text != nullptr ? text : L"") == 0) return;
  // Choosing another camera resets modified_ to false, so the flag has to be set after the id to
  // take effect.
  SetReferenceCamera(FindCamera(text), text, false);
}

bool S3DCameraRelativeSpace::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexReferenceCamera) return SpaceSerializer::ListValueChoices(index, choices);
  if (S3DSceneComposer::Composition *composition = GetComposition())
    composition->ListItemIDs(choices, &S3DScene::Camera::kClassRecord, nullptr);
  // True even without a composition; the list then gets no entries.
  return true;
}

uint32_t S3DCameraRelativeSpace::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  const uint32_t flags = SpaceSerializer::CollectSequenceFlags(frame, mask);
  if ((mask & 2) == 0 || cameraId_.IsEmpty()) return flags;
  // The file's "modified_camera_space" must survive the re-link.
  SetReferenceCamera(FindCamera(cameraId_.GetWideCharArray()), cameraId_.GetWideCharArray(), modified_);
  // A re-link is reported as 2 when the base has nothing to report; other base flags pass
  // unchanged, so 0 becomes 2 but 4 stays 4.
  return flags != 0 ? flags : 2;
}

}  // namespace MovenaGL
