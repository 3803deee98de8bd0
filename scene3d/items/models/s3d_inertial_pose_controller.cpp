/*
 * Gathers settings, time and bone names for an inertial simulation and runs one step of it when
 * the pose is applied. PrepareFrame adds up the time, ProgressFrame can ask for a restart, and
 * ApplyPose passes the item's global transform to Step. The vectors boneNames, bones and states
 * are indexed by bone slot, and the parameter table grows or shrinks with the number of slots. The
 * bone pointers belong to one model, so they are bound again when another is attached or posed.
 */
#include "scene3d/items/models/s3d_inertial_pose_controller.h"

#include <algorithm>
#include <cmath>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateInertialPoseController() {
  return static_cast<S3DSceneComposer::Controller *>(new S3DInertialPoseController);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DInertialPoseController, "MovenaGL::S3DInertialPoseController",
                              CreateInertialPoseController, S3DDynamicModelSerializer::PoseConntoller)

S3DInertialPoseController::S3DInertialPoseController() : PoseConntoller(L"inertial_poser") {
  // These take indices 0 to 4; SetIntegerValue appends the bone parameters behind them, from
  // indexFirstBone on.
  AppendParameter({L"free_angle", C::typeScalar, C::attrUIScalarSlider, L"角自由度[deg]", nullptr, 0, 30});
  AppendParameter({L"attenuation", C::typeScalar, C::attrUIScalarSlider, L"減衰率",
                   L"1/60 秒あたりの減衰率（数値が大きいほど速く減速する）", 0, 1});
  AppendParameter({L"hardness", C::typeScalar, C::attrUIScalarSlider, L"弾性", L"1/60 秒あたりの復元力", 0, 1});
  AppendParameter({L"effect", C::typeScalar, C::attrUIScalarSlider, L"慣性影響度", nullptr, 0, 1});
  AppendParameter({L"target_count", C::typeInteger, C::attrDynamicValidation, L"対象ボーン数", nullptr, 0, 0});
}

double S3DInertialPoseController::GetRealValue(int64_t index) {
  switch (index) {
    case indexFreeAngle: return freeAngle;
    case indexAttenuation: return attenuation;
    case indexHardness: return hardness;
    case indexEffect: return effect;
    default: return Controller::GetRealValue(index);
  }
}

void S3DInertialPoseController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexFreeAngle: freeAngle = value; break;
    case indexAttenuation: attenuation = value; break;
    case indexHardness: hardness = value; break;
    case indexEffect: effect = value; break;
    default: Controller::SetRealValue(index, value);
  }
}

int32_t S3DInertialPoseController::GetIntegerValue(int64_t index) {
  // The count is the size of boneNames, so a name set beyond the end in SetStringValue raises it
  // too.
  if (index == indexTargetCount) return static_cast<int32_t>(boneNames.size());
  return Controller::GetIntegerValue(index);
}

void S3DInertialPoseController::SetIntegerValue(int64_t index, int32_t value) {
  if (index != indexTargetCount) return Controller::SetIntegerValue(index, value);
  const auto n = static_cast<uint32_t>(std::clamp<int32_t>(value, 0, static_cast<int32_t>(kMaxBones)));
  boneNames.resize(n);
  bones.resize(n, nullptr);
  states.resize(n, BoneState{});
  // Compares before subtracting because the result is unsigned. Eight parameters in the table mean
  // three bone parameters.
  const uint64_t present = GetParameterCount() > indexFirstBone ? GetParameterCount() - indexFirstBone : 0;
  if (n < present) {
    // The argument is the index of the last parameter to keep: two bones give 2 + 5 - 1 = 6.
    ExtendParameterTable(static_cast<int64_t>(n) + indexFirstBone - 1);
    return;
  }
  for (uint32_t k = static_cast<uint32_t>(present); k < n; ++k) {
    // keys_ and captions_ do not shrink with the count, so a slot that comes back reuses its
    // strings. The descriptors hold bare pointers to the text; keeping each string behind a
    // unique_ptr means that growing the vector does not move the string object.
    if (k >= keys_.size()) {
      auto key = std::make_unique<SSystem::SString>();
      key->Format(L"target_bone%d", static_cast<int>(k));
      auto caption = std::make_unique<SSystem::SString>();
      caption->Format(L"ボーン%d", static_cast<int>(k));
      keys_.push_back(std::move(key));
      captions_.push_back(std::move(caption));
    }
    AppendRuntimeParameter({keys_[k]->GetWideCharArray(), C::typeCommand, C::attrConstant | C::attrStringEnumeration,
                            captions_[k]->GetWideCharArray(), nullptr, 0, 1});
  }
}

const wchar_t *S3DInertialPoseController::GetStringValue(int64_t index) {
  if (index < indexFirstBone) return Controller::GetStringValue(index);
  const uint64_t n = static_cast<uint64_t>(index - indexFirstBone);
  return n < boneNames.size() ? boneNames[n].GetWideCharArray() : nullptr;
}

void S3DInertialPoseController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index < indexFirstBone) return Controller::SetStringValue(index, text);
  const uint64_t n = static_cast<uint64_t>(index - indexFirstBone);
  if (n >= kMaxBones) return;
  // A name may arrive before target_count has made room for it, so the list grows here; slots from
  // kMaxBones on are ignored.
  if (boneNames.size() <= n) boneNames.resize(n + 1);
  boneNames[n] = SSystem::SString(text != nullptr ? text : L"");
  // Without a model only the name is kept, and the lookup waits for BindBones.
  if (model == nullptr) return;
  if (bones.size() <= n) bones.resize(n + 1, nullptr);
  SSystem::SString name(boneNames[n]);
  // An empty name unbinds the slot.
  bones[n] = name.IsEmpty() ? nullptr : model->FindBone(name.GetWideCharArray());
}

bool S3DInertialPoseController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index < indexFirstBone) return false;
  if (model != nullptr)
    for (uint32_t i = 0; i < model->boneIndex.GetCount(); ++i) choices.AddCopy(model->boneIndex.GetAt(i)->name);
  return true;
}

void S3DInertialPoseController::PrepareFrame(S3DScene *, S3DSceneComposer::ItemSerializer *, double elapsedMs) {
  // Milliseconds become seconds and add up across calls: 16 and 17 ms leave 0.033. Zero, negative
  // and non-finite times are dropped, as one NaN would spoil the sum for good.
  if (elapsedMs > 0 && std::isfinite(elapsedMs)) elapsed += elapsedMs / 1000;
}

void S3DInertialPoseController::ProgressFrame(S3DSceneComposer::ItemSerializer *, int32_t mode, double) {
  if (mode != 3) return;
  // The time gathered so far goes with the old motion; otherwise the restart would begin with a
  // stale interval.
  resetRequest = true;
  elapsed = 0;
}

void S3DInertialPoseController::OnModelAttached(S3DDynamicModelSerializer *, S3DModelBuffer *attached) {
  model = attached;
  BindBones();
}

void S3DInertialPoseController::ApplyPose(S3DDynamicModelSerializer *item, S3DModelBuffer *target) {
  // The pointers in bones lead into the former model, so they must be renewed before Step uses
  // them.
  if (target != model) {
    model = target;
    BindBones();
  }
  S3DSceneComposer::Matrix3 m;
  S3DSceneComposer::Vector3 p;
  // The qualified name calls this very version, bypassing any override. Without an item m and p
  // keep their default values.
  if (item != nullptr) item->ItemCommonSerializer::GetGlobalTransformation(m, p);
  Step(m.m, p.v, target);
}

}  // namespace MovenaGL
