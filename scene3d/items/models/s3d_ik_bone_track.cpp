/*
 * Poses a model by inverse kinematics on one bone found by name. Indexed getters and setters fill
 * the fields, and ApplyPose reads them: it looks the bone up, lets RestoreChain pull the ancestors
 * towards ReferenceRotation, then hands target, offset and weights to OperateInverseKinematics.
 * The restore has to come before the solve, or it would undo part of what the solver reached. The
 * reference pose is held twice, as a value and as the text it came from, and CollectSequenceFlags
 * passes both on for refreshing.
 */
#include "scene3d/items/models/s3d_ik_bone_track.h"

#include <cmath>
#include <cstring>

#include "common/movenagl/render/context/s3d_quaternion.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateIKBoneTrack() {
  // The cast picks Controller as the route to the BSLObject base, so the caller gets the BSLObject
  // part that belongs to Controller.
  return static_cast<S3DSceneComposer::Controller *>(new S3DDynamicModelSerializer::IKBoneTrack);
}

bool FiniteValues(const double *v, int n) {
  // A single NaN or infinity fails the whole array; an n of 0 passes.
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// A weight from a file: no number counts as none.
double FiniteWeight(double w) { return std::isfinite(w) ? w : 0; }

// a·s + b·t with s negated when the two point apart, normalised unless nearly zero.
void BlendQuaternions(double out[4], const double a[4], const double b[4], double t) {
  double s = 1 - t;
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // q and -q are the same rotation, so flipping one sign blends along the shorter arc. With a =
  // (1,0,0,0), b = (-1,0,0,0) and t = 0.5, s becomes -0.5 and the sum is (-1,0,0,0); without the
  // flip it would be zero, which is no rotation.
  if (dot < 0) s = -s;
  double length = 0;
  for (int i = 0; i < 4; ++i) {
    out[i] = a[i] * s + b[i] * t;
    length += out[i] * out[i];
  }
  length = std::sqrt(length);
  // A sum too short to divide by is left as it is, so callers may get a quaternion that is not of
  // unit length.
  if (length >= 1e-10)
    for (int i = 0; i < 4; ++i) out[i] /= length;
}

void QuaternionOfMatrix(double q[4], const double m[9]) {
  S3DQuaternion r{1, 0, 0, 0};
  S3DQuaternion::FromMatrix(&r, m);
  q[0] = r.w;
  q[1] = r.x;
  q[2] = r.y;
  q[3] = r.z;
}

// The rotation an entry of the pose gives at the time; identity without an entry.
void PoseRotation(S3DModelPose *pose, const SSystem::SString &name, double seconds, double q[4]) {
  q[0] = 1;
  q[1] = q[2] = q[3] = 0;
  SSystem::SString key(name);
  const S3DModelPose::AnimationEntry *entry = pose->FindAnimationEntry(key.GetWideCharArray());
  // q already holds the identity here, so a bone the pose does not mention counts as unturned
  // rather than as an error.
  if (entry == nullptr) return;
  S3DMatrixDecomposition transform;
  double offset[3];
  double blend = 0;
  pose->EvaluateJoint(*entry, seconds, transform, offset, blend);
  // The flag tells which form of the rotation is read, the quaternion or the matrix. The offset
  // and blend that EvaluateJoint also fills in are dropped, since only the rotation is wanted.
  if (transform.isRotationZoom != 0)
    std::memcpy(q, transform.quaternion, 4 * sizeof(double));
  else
    QuaternionOfMatrix(q, transform.matrix);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DDynamicModelSerializer::IKBoneTrack,
                              "MovenaGL::S3DDynamicModelSerializer::IKBoneTrack", CreateIKBoneTrack,
                              S3DDynamicModelSerializer::PoseConntoller)

S3DDynamicModelSerializer::IKBoneTrack::IKBoneTrack() : PoseConntoller(L"bone_ik") {
  // The descriptors stand in the order of enum Index: gimbal_weight is the sixth and
  // indexGimbalWeight is 5. A parameter added in the middle has to move the enum with it, or the
  // getters and setters would answer for the wrong one.
  AppendParameter({L"bone_id", C::typeSelector, C::attrStringEnumeration, L"ボーン", nullptr, 0, 0});
  AppendParameter({L"position", C::typePosition, C::attrNoLocalTransform, L"位置", nullptr, 0, 0});
  AppendParameter({L"rotation", C::typeRotation, C::attrNoLocalTransform, L"回転", nullptr, 0, 0});
  AppendParameter({L"handle_tip", C::typeBoolean, 0, L"ボーン頂点に合わせる", L"IK位置をボーンハンドルの頂点に合わせる", 0, 0});
  AppendParameter({L"tip_offset", C::typePosition, C::attrNoLocalTransform, L"頂点オフセット",
                   L"IK位置を合わせる座標のオフセット（ボーンローカル座標）", 0, 0});
  AppendParameter({L"gimbal_weight", C::typeScalar, C::attrUIScalarSlider, L"軸回転影響度", nullptr, 0, 1});
  AppendParameter({L"ik_weight", C::typeScalar, C::attrUIScalarSlider, L"IK適用度", nullptr, 0, 1});
  AppendParameter({L"tip_bone_weight", C::typeScalar, C::attrUIScalarSlider, L"先端ボーン回転適用度", nullptr, 0, 1});
  AppendParameter({L"effect_joints", C::typeInteger, C::attrConstant, L"影響ジョイント数", nullptr, 0, 0});
  AppendParameter({L"bone_stability", C::typeScalar, C::attrUIScalarSlider, L"ボーン復元力",
                   L"フレーム毎の対象ボーンを基準ボーズへの復元率。\n0.0 の時には復元しない。", 0, 1});
  AppendParameter({L"ref_pose", C::typePose, C::attrStringEnumeration, L"基準ポーズ", L"ボーンを復元する際の基準ボーズ", 0, 0});
}

C::Matrix3 S3DDynamicModelSerializer::IKBoneTrack::GetMatrixValue(int64_t index) {
  C::Matrix3 m;
  if (index == indexRotation) std::memcpy(m.m, rotation_, sizeof rotation_);
  return m;
}

void S3DDynamicModelSerializer::IKBoneTrack::SetMatrixValue(int64_t index, const C::Matrix3 &value) {
  if (index == indexRotation) std::memcpy(rotation_, value.m, sizeof rotation_);
}

C::Vector3 S3DDynamicModelSerializer::IKBoneTrack::GetVectorValue(int64_t index) {
  C::Vector3 v;
  if (index == indexPosition) std::memcpy(v.v, position_, sizeof position_);
  if (index == indexTipOffset) std::memcpy(v.v, tipOffset_, sizeof tipOffset_);
  return v;
}

void S3DDynamicModelSerializer::IKBoneTrack::SetVectorValue(int64_t index, const C::Vector3 &value) {
  if (index == indexPosition) std::memcpy(position_, value.v, sizeof position_);
  if (index == indexTipOffset) std::memcpy(tipOffset_, value.v, sizeof tipOffset_);
}

double S3DDynamicModelSerializer::IKBoneTrack::GetRealValue(int64_t index) {
  switch (index) {
    case indexGimbalWeight: return gimbalWeight_;
    case indexIKWeight: return ikWeight_;
    case indexTipBoneWeight: return tipBoneWeight_;
    case indexBoneStability: return boneStability_;
    default: return 0;
  }
}

void S3DDynamicModelSerializer::IKBoneTrack::SetRealValue(int64_t index, double value) {
  // Values are stored as they come, NaN included. ApplyPose filters the weights when it uses them,
  // and its test of boneStability_ against 0.001 is false for NaN.
  switch (index) {
    case indexGimbalWeight: gimbalWeight_ = value; break;
    case indexIKWeight: ikWeight_ = value; break;
    case indexTipBoneWeight: tipBoneWeight_ = value; break;
    case indexBoneStability: boneStability_ = value; break;
    default: break;
  }
}

int32_t S3DDynamicModelSerializer::IKBoneTrack::GetIntegerValue(int64_t index) {
  return index == indexEffectJoints ? effectJoints_ : 0;
}

void S3DDynamicModelSerializer::IKBoneTrack::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexEffectJoints) effectJoints_ = value;
}

bool S3DDynamicModelSerializer::IKBoneTrack::GetBooleanValue(int64_t index) {
  return index == indexHandleTip && handleTip_;
}

void S3DDynamicModelSerializer::IKBoneTrack::SetBooleanValue(int64_t index, bool value) {
  if (index == indexHandleTip) handleTip_ = value;
}

const wchar_t *S3DDynamicModelSerializer::IKBoneTrack::GetStringValue(int64_t index) {
  if (index == indexBoneID) return boneID_.GetWideCharArray();
  if (index == indexReferencePose) return OwnerPoseText(referencePose_, referencePoseText_);
  return nullptr;
}

void S3DDynamicModelSerializer::IKBoneTrack::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexBoneID) {
    boneID_ = SSystem::SString(text != nullptr ? text : L"");
  } else if (index == indexReferencePose) {
    // The text is kept even when there is no owner to parse it. referencePose_ then keeps its
    // former value until the text is handed to RefreshPoseValue in CollectSequenceFlags.
    referencePoseText_ = SSystem::SString(text != nullptr ? text : L"");
    if (C::ItemSerializer *owner = GetOwner()) {
      C::PoseValue parsed;
      owner->ParsePoseText(parsed, text);
      referencePose_ = parsed;
    }
  }
}

C::PoseValue S3DDynamicModelSerializer::IKBoneTrack::GetPoseValue(int64_t index) {
  return index == indexReferencePose ? referencePose_.Get() : Controller::GetPoseValue(index);
}

void S3DDynamicModelSerializer::IKBoneTrack::SetPoseValue(int64_t index, const C::PoseValue &value) {
  if (index != indexReferencePose) return Controller::SetPoseValue(index, value);
  referencePose_ = value;
  // The stored text described the previous pose, so it is emptied when a value is set directly.
  referencePoseText_ = SSystem::SString();
}

bool S3DDynamicModelSerializer::IKBoneTrack::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexBoneID) return false;
  S3DDynamicModelSerializer *item = GetModelOwner();
  // Without an owning item or a model there are no bone names to offer, and the answer is the same
  // false as for an index without choices.
  if (item == nullptr || item->GetModel() == nullptr) return false;
  S3DModelBuffer &model = item->GetEmbeddedModel();
  for (uint32_t i = 0; i < model.boneIndex.GetCount(); ++i) choices.AddCopy(model.boneIndex.GetAt(i)->name);
  return true;
}

uint32_t S3DDynamicModelSerializer::IKBoneTrack::CollectSequenceFlags(int32_t frame, BSLObject *item,
                                                                      uint32_t request) {
  const uint32_t flags = Controller::CollectSequenceFlags(frame, item, request);
  // Only a request with bit 0 set refreshes the pose; the flags returned are those of the base
  // class either way.
  if ((request & 1) != 0) RefreshPoseValue(referencePose_, referencePoseText_);
  return flags;
}

void S3DDynamicModelSerializer::IKBoneTrack::OnModelAttached(S3DDynamicModelSerializer *item, S3DModelBuffer *model) {
  LinkPoseTrackLibrary(indexReferencePose, item, model);
}

void S3DDynamicModelSerializer::IKBoneTrack::ReferenceRotation(const S3DModelBoneSpace *bone, double r[4]) const {
  r[0] = 1;
  r[1] = r[2] = r[3] = 0;
  const C::PoseValue reference = referencePose_.Get();
  // Without a first pose the reference is the identity, so restoring pulls bones towards no
  // rotation at all.
  if (reference.poseA == nullptr) return;
  PoseRotation(reference.poseA, bone->boneName, reference.timeA, r);
  // Written as a negated comparison so that a NaN weight also ends here with pose A alone. Above
  // the threshold a weight of 0.25 mixes 0.75 of A with 0.25 of B before normalising.
  if (reference.poseB == nullptr || !(reference.weight > 0.001)) return;
  double second[4];
  PoseRotation(reference.poseB, bone->boneName, reference.timeB, second);
  const double first[4] = {r[0], r[1], r[2], r[3]};
  BlendQuaternions(r, first, second, reference.weight);
}

void S3DDynamicModelSerializer::IKBoneTrack::RestoreChain(S3DModelBoneSpace *tip) {
  // The walk starts at the parent, so the tip bone itself is not restored. kMaxBoneDepth bounds
  // the loop even if the parent links never ended.
  S3DModelBoneSpace *bone = tip->GetParentBone();
  for (int64_t count = 1; bone != nullptr && count <= S3DModelBoneSpace::kMaxBoneDepth; ++count) {
    // The first ancestor is handled whatever effectJoints_ says: 3 restores up to three ancestors,
    // while 0 or a negative number still restores one.
    if (count > 1 && count > effectJoints_) break;
    double q[4], r[4], turned[4], m[9];
    QuaternionOfMatrix(q, bone->GetMatrix());
    ReferenceRotation(bone, r);
    // The stability is the share of the way back per call. At 0.5 a bone 40 degrees away from its
    // reference returns to 20 degrees, and to 10 on the next call if nothing turns it in between.
    BlendQuaternions(turned, q, r, boneStability_);
    S3DQuaternionToMatrix(m, turned);
    // A result that is no number leaves this bone as it was, and the walk goes on with its parent.
    if (FiniteValues(m, 9)) bone->SetMatrix(m);
    bone = bone->GetParentBone();
  }
}

void S3DDynamicModelSerializer::IKBoneTrack::ApplyPose(S3DDynamicModelSerializer *, S3DModelBuffer *model) {
  const double ikWeight = FiniteWeight(ikWeight_);
  // A weight near zero switches the whole track off, the restore included, and leaves the dirty
  // flag alone.
  if (!(ikWeight > 1e-7) || model == nullptr || boneID_.IsEmpty()) return;
  SSystem::SString name(boneID_);
  S3DModelBoneSpace *bone = model->FindBone(name.GetWideCharArray());
  if (bone == nullptr) return;
  if (boneStability_ > 0.001) RestoreChain(bone);
  // The offset is the point, in the bone's own coordinates, that is to meet the target. handleTip_
  // adds the bone's handle to it: an offset of (0,0,1) with a handle of (0,5,0) gives (0,5,1).
  double offset[3] = {tipOffset_[0], tipOffset_[1], tipOffset_[2]};
  if (handleTip_)
    for (int i = 0; i < 3; ++i) offset[i] += bone->boneHandle[i];
  // A target that is no number would spread through the whole chain.
  if (FiniteValues(position_, 3) && FiniteValues(rotation_, 9) && FiniteValues(offset, 3))
    bone->OperateInverseKinematics(position_, rotation_, offset, effectJoints_, ikWeight, FiniteWeight(gimbalWeight_),
                                   FiniteWeight(tipBoneWeight_));
  // Set even when the solve was skipped, because RestoreChain may already have changed matrices.
  model->boneMatricesDirty = 1;
}

}  // namespace MovenaGL
