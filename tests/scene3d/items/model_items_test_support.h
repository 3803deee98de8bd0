// A composer holding a shared model "hero" (a chain of six bones one unit apart along y, each
// handle pointing at the next, with poses turning the arm about z) and a composition built
// from children given as text, for the dynamic model and pose controller tests.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/items/models/s3d_dynamic_model_serializer.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "tests/scene3d/items/items_test_support.h"

namespace model_items_test {

using MovenaGL::S3DDynamicModelSerializer;
using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DModelPose;
using MovenaGL::S3DSceneComposer;

inline const wchar_t *const kChain[] = {L"hip", L"spine", L"chest", L"arm", L"hand", L"tip"};

// A pose that turns each named bone about z by its angle in degrees.
inline S3DModelPose *TurnPose(std::vector<std::pair<const wchar_t *, double>> turns) {
  auto *pose = new S3DModelPose;
  pose->metaInfo.duration = 1000;
  for (const auto &[name, degrees] : turns) {
    S3DModelPose::AnimationEntry entry;
    const double half = degrees * M_PI / 360;
    entry.rotation[0] = std::cos(half);
    entry.rotation[3] = std::sin(half);
    pose->AddAnimationEntry(name, entry);
  }
  return pose;
}

// The bone's local turn about z, in degrees.
inline double TurnOf(const S3DModelBoneSpace *bone) {
  const double *m = const_cast<S3DModelBoneSpace *>(bone)->GetMatrix();
  return std::atan2(m[3], m[0]) * 180 / M_PI;
}

inline void SetTurn(S3DModelBoneSpace *bone, double degrees) {
  const double a = degrees * M_PI / 180;
  const double m[9] = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
  bone->SetMatrix(m);
}

class ModelItems : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    ComposedItems::SetUp();
    hero = new S3DModelBuffer;
    MovenaGL::S3DScene::Space *parent = &hero->skeletonRoot;
    for (size_t i = 0; i < std::size(kChain); ++i) {
      auto *bone = new S3DModelBoneSpace;
      const double offset[3] = {0, i == 0 ? 0.0 : 1.0, 0};
      bone->SetPosition(offset);
      bone->boneHandle[1] = 1;
      parent->AddChildSpace(bone);
      bone->AttachModelBuffer(hero);
      hero->RegisterBoneName(kChain[i], bone);
      parent = bone;
    }
    hero->poseLibrary.AddPoseAs(L"turn", TurnPose({{L"arm", 90}}));
    hero->poseLibrary.AddPoseAs(L"rest", TurnPose({{L"arm", 0}}));
    StoreModel(L"hero", hero);
  }

  void StoreModel(const wchar_t *id, S3DModelBuffer *model) {
    composer->GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(
                new SSystem::SSmartObject(static_cast<BSLObject *>(model->DynamicCast(&BSLObject::kClassRecord))),
                L"model", nullptr, nullptr, nullptr));
  }

  // A composition of the children; the item "m" found in it.
  S3DDynamicModelSerializer *Make(const std::string &children) {
    composition = Build(children);
    if (composition == nullptr) return nullptr;
    return Find<S3DDynamicModelSerializer>(*composition, L"m");
  }

  static S3DModelBoneSpace *Bone(S3DDynamicModelSerializer *item, const wchar_t *name) {
    return item->GetEmbeddedModel().FindBone(name);
  }

  S3DModelBuffer *hero = nullptr;  // owned by the assets
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

}  // namespace model_items_test
