#include "scene3d/model/animator/s3d_dynamic_model_item.h"

#include <algorithm>

#include "common/movenagl/object/mgl_class_registry.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePoseAnimator() { return new S3DDynamicModelItem::PoseAnimator; }
BSLObject *CreateDynamicModelItem() { return static_cast<MGLObject *>(new S3DDynamicModelItem); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DDynamicModelItem::PoseAnimator, "MovenaGL::S3DDynamicModelItem::PoseAnimator",
                              CreatePoseAnimator, SSystem::SObject)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DDynamicModelItem, "MovenaGL::S3DDynamicModelItem", CreateDynamicModelItem,
                              S3DScene::Item)

namespace {

const MGLClassRegistration kPoseAnimatorRegistration(S3DDynamicModelItem::PoseAnimator::kClassRecord);

}  // namespace

S3DDynamicModelItem::PoseAnimator *S3DDynamicModelItem::PoseAnimator::Duplicate() const {
  auto *copy = new PoseAnimator;
  copy->priority = priority;
  copy->flags = flags;
  copy->weight = weight;
  return copy;
}

S3DDynamicModelItem::~S3DDynamicModelItem() {
  for (PoseAnimator *animator : animators) delete animator;
  animators.clear();
}

void S3DDynamicModelItem::NotifyPoseUpdated() {
  if (eventListener != nullptr) eventListener->OnPoseUpdated(this);
}

void S3DDynamicModelItem::NotifyAnimatorStarted(PoseAnimator *animator) {
  if (eventListener != nullptr) eventListener->OnAnimatorStarted(this, animator);
}

void S3DDynamicModelItem::NotifyAnimatorEnded(PoseAnimator *animator, int32_t reason) {
  if (eventListener != nullptr) eventListener->OnAnimatorEnded(this, animator, reason);
}

void S3DDynamicModelItem::InsertAnimator(PoseAnimator *animator) {
  if (animator == nullptr) return;
  LockScene(-1);
  const auto at = std::find_if(animators.begin(), animators.end(),
                               [animator](const PoseAnimator *a) { return a->priority >= animator->priority; });
  animators.insert(at, animator);
  UnlockScene();
}

}  // namespace MovenaGL
