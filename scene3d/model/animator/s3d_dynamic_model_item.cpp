/*
 * Takes a model buffer through each scene frame: the update advances the animators and adds up
 * milliseconds, the prepare step lays the pose down anew and runs the bone physics over that time,
 * and drawing refreshes the bone matrices if they are marked dirty. accumulatedTime links the
 * first two and is cleared once the pose is done. The current and previous transforms carry over
 * between physics steps, and their difference is the movement the bones react to. Inserting,
 * advancing and removing animators takes the scene lock, while posing takes the model's lock.
 */
#include "scene3d/model/animator/s3d_dynamic_model_item.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_space.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePoseAnimator() { return new S3DDynamicModelItem::PoseAnimator; }
BSLObject *CreateDynamicModelItem() { return static_cast<MGLObject *>(new S3DDynamicModelItem); }

constexpr double kSwayPi = 3.14159265358979323846;
constexpr double kItemIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kItemZero[3] = {0, 0, 0};

double MovementLength(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

bool AllFiniteValues(const double *v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Milliseconds of a scene update as the animators count them: no number and negatives are none,
// anything past 32 bits is held there.
uint32_t AnimatorMilliseconds(double elapsed) {
  // The negated test also catches NaN, which fails every comparison.
  if (!(elapsed > 0)) return 0;
  // Tested before the cast, because converting an out-of-range double to an integer is undefined.
  // In range the fraction is dropped, so 16.7 counts as 16.
  if (elapsed >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(elapsed);
}

// The sway of a movement d after s units travelled: along it, with side and up waves.
void ApplySway(double d[3], double s, const double amplitude[2], const double period[2]) {
  const double length = MovementLength(d);
  // Without a length there is no direction to sway around, so d stays as it is.
  if (!(length > 0)) return;
  const double f[3] = {d[0] / length, d[1] / length, d[2] / length};
  // Horizontal is the x-z plane (the scene's up is along y).
  double r[3] = {f[2], 0, -f[0]};
  const double horizontal = MovementLength(r);
  // Movement straight up or down has no horizontal part to take a side from, so the x axis stands
  // in and nothing is divided by almost zero. Movement along (0, 0, 1) gives the side (1, 0, 0)
  // and the up vector (0, 1, 0).
  if (horizontal > 1e-12) {
    for (double &c : r) c /= horizontal;
  } else {
    r[0] = 1;
    r[1] = r[2] = 0;
  }
  double u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
  const double ul = MovementLength(u);
  if (ul > 0)
    for (double &c : u) c /= ul;
  // A period of zero switches its wave off. With amplitude 1 and period 5, s = 1.25 is a quarter
  // wave, so a is 1 and the side push is as long as the movement itself.
  const double a = period[0] != 0 ? amplitude[0] * std::sin(2 * kSwayPi * s / period[0]) : 0;
  const double b = period[1] != 0 ? amplitude[1] * std::sin(2 * kSwayPi * s / period[1]) : 0;
  for (int i = 0; i < 3; ++i) d[i] = length * (f[i] + a * r[i] + b * u[i]);
  // An overflow ends as no movement at all, so no infinite or NaN values go on to the bones.
  if (!AllFiniteValues(d, 3)) std::memcpy(d, kItemZero, sizeof kItemZero);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DDynamicModelItem::PoseAnimator, "MovenaGL::S3DDynamicModelItem::PoseAnimator",
                              CreatePoseAnimator, SSystem::SObject)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DDynamicModelItem, "MovenaGL::S3DDynamicModelItem", CreateDynamicModelItem,
                              S3DScene::ModelItem)

namespace {

const MGLClassRegistration kPoseAnimatorRegistration(S3DDynamicModelItem::PoseAnimator::kClassRecord);

}  // namespace

// Carries over the three base settings only, so a subclass with state of its own has to override
// this. The caller owns the copy.
S3DDynamicModelItem::PoseAnimator *S3DDynamicModelItem::PoseAnimator::Duplicate() const {
  auto *copy = new PoseAnimator;
  copy->priority = priority;
  copy->flags = flags;
  copy->weight = weight;
  return copy;
}

S3DDynamicModelItem::S3DDynamicModelItem() {
  renderClass_ = 11;
  itemFlags_ |= sceneItemPrepare;
}

S3DDynamicModelItem::~S3DDynamicModelItem() {
  // Nobody is told: a listener may be gone already, or be a part of this object that is.
  for (PoseAnimator *animator : animators) delete animator;
  animators.clear();
  ModelItem::SetModel(nullptr);
  ModelItem::SetCollisionModel(nullptr, 0);
}

S3DModelBuffer *S3DDynamicModelItem::GetModelBuffer() const {
  S3DVertexBufferInterface *model = GetModel();
  return model != nullptr ? BSLCast<S3DModelBuffer>(static_cast<S3DRenderBufferInterface *>(model)) : nullptr;
}

void S3DDynamicModelItem::UpdateInScene(S3DScene *scene, double elapsed) {
  const uint32_t ms = AnimatorMilliseconds(elapsed);
  // This runs for 0 ms too; only the gathering of time below needs a real interval.
  if (advanceAnimators != 0) AdvanceAnimators(scene, ms);
  if (ms != 0 && accumulateTime != 0) {
    // The 64-bit sum lets the total stop at the 32-bit maximum instead of wrapping round to a
    // short time.
    const uint64_t sum = uint64_t{accumulatedTime} + ms;
    accumulatedTime = static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
    if (scene != nullptr) scene->OnFrameChanged();
  }
}

void S3DDynamicModelItem::PrepareInScene(S3DScene *) {
  if (S3DModelBuffer *model = GetModelBuffer()) ResetModelPose(model);
}

void S3DDynamicModelItem::AddToCollision(S3DScene *scene, S3DRenderBufferInterface *buffer) {
  ModelItem::AddToCollision(scene, buffer);
  S3DModelBuffer *model = GetModelBuffer();
  // Without physicsSceneColliders the markers stay out of the scene, and StepPhysics fills
  // physicsCollision for this model alone.
  if ((physicsFlags & physicsSceneColliders) == 0 || model == nullptr) return;
  auto *set = buffer != nullptr ? BSLCast<S3DCollision>(static_cast<BSLObject *>(buffer)) : nullptr;
  if (set == nullptr) return;
  physicsCollision.ClearBuffer();
  uint32_t groups = 0;
  if (model->AddMarkersToCollision(&physicsCollision, kBoneColliderKind, nullptr, kBoneColliderGroupBase, &groups) ==
      0)
    return;
  // Every user class bit comes back, also those past the 32-bit mask (set through the word).
  const uint64_t saved = set->GetClassWord() >> 22;
  // The marker groups are the set's user classes for this one add only. Without the restore,
  // colliders added later would carry them as well.
  set->SetUserClassesMask(groups);
  set->AddColliderObject(&physicsCollision, nullptr, 0);
  set->SetUserClassesWord(saved);
}

void S3DDynamicModelItem::Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  if (S3DModelBuffer *model = GetModelBuffer()) {
    // ResetModelPose holds the same lock, so the matrices are not rebuilt from a pose it is still
    // laying down. The lock is released before the base draws.
    SSystem::SCriticalSection::ScopedLock hold(&model->modelLock);
    if (model->boneMatricesDirty != 0) model->UpdateBoneMatrices();
  }
  ModelItem::Draw(scene, context, drawFlags);
}

void S3DDynamicModelItem::SetModel(S3DVertexBufferInterface *model) {
  ModelItem::SetModel(model);
  S3DModelBuffer *buffer = GetModelBuffer();
  if (buffer == nullptr) return;
  itemFlags_ |= sceneItemUpdate | sceneItemPrepare;
  ScenePointReference(buffer->ownerLink, static_cast<MGLObject *>(this));
}

bool S3DDynamicModelItem::BuildCollision() {
  bool built = ModelItem::BuildCollision();
  S3DModelBuffer *model = GetModelBuffer();
  if (colliderGroups == 0 || model == nullptr) return built;
  // Each bit of colliderGroups stands for one marker kind from 0 to 4: a mask of 0x12 adds kinds 1
  // and 4.
  for (int64_t kind = 0; kind <= 4; ++kind) {
    if ((colliderGroups & (1u << kind)) == 0) continue;
    model->AddMarkersToCollision(&GetOwnCollision(), kind, nullptr, 0, nullptr);
  }
  // Set whatever the base returned, so the markers count as a collision even without a collision
  // model.
  SetOwnCollisionBuilt(true);
  // The markers reach the scene's collision like a collision model would.
  itemFlags_ |= sceneItemPreRender;
  return true;
}

void S3DDynamicModelItem::DetachModel() {
  // The animators go first, so the listener hears of their end while the item still has its model.
  if (!animators.empty()) RemoveAllAnimators();
  SetModel(nullptr);
  SetCollisionModel(nullptr, 0);
}

void S3DDynamicModelItem::ResetDynamics() {
  S3DModelBuffer *model = GetModelBuffer();
  if (model == nullptr) return;
  LockScene(-1);
  GetGlobalTransformation(currentMatrix, currentPosition);
  // StepPhysics takes the current transform as its previous one. Starting again from the item's
  // present place keeps the way from its old place out of the next movement.
  std::memcpy(previousMatrix, currentMatrix, sizeof currentMatrix);
  std::memcpy(previousPosition, currentPosition, sizeof currentPosition);
  double m[9], p[3];
  if (S3DModelBoneSpace *parent = model->skeletonRoot.GetParentBone())
    parent->CalcBoneTransformation(m, p);
  else
    model->skeletonRoot.CalcBoneTransformation(m, p);
  model->skeletonRoot.ResetDynamics(m, p);
  UnlockScene();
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

void S3DDynamicModelItem::ResetModelPose(S3DModelBuffer *model) {
  if (model == nullptr) return;
  // Held to the end of the method, so the pose and the physics that follows it count as one change
  // for others using this lock.
  SSystem::SCriticalSection::ScopedLock hold(&model->modelLock);
  model->skeletonRoot.ClearChangeFlags();
  model->rootTransform.SetMatrix(kItemIdentity);
  model->rootTransform.SetPosition(kItemZero);
  std::memcpy(model->rootTransform.boneOffset, kItemZero, sizeof kItemZero);
  model->skeletonRoot.ResetPhysicsWeight();
  // The animators have to run before the physics, because StepPhysics reads the root transform
  // they may have moved.
  ApplyAnimators(model);
  if (HasPhysics(model)) {
    // The warm-up runs once per request. One step brings the transforms up to date, the reset
    // starts the bones from there, and the further steps let them settle before the model is
    // drawn.
    if (warmUpPending != 0) {
      warmUpPending = 0;
      StepPhysics(model);
      ResetDynamics();
      const int64_t n = std::min(warmUpSteps, kMaxWarmUpSteps);
      if (n > 0) {
        // The length is in seconds, and one that is not finite becomes a millisecond. The cap
        // keeps the result within 32 bits, as 4.0e6 * 1000 is 4.0e9, below 4294967295. The default
        // 0.033 gives 33 ms.
        const double length = std::isfinite(warmUpStepLength) ? std::max(warmUpStepLength, 0.001) : 0.001;
        const auto step = static_cast<uint32_t>(std::llround(std::min(length, 4.0e6) * 1000));
        LockScene(-1);
        for (int64_t i = 0; i < n; ++i) {
          // StepPhysics reads its time from this field. At the default 33 ms its minimum applies,
          // so each warm-up step covers 0.1 s.
          accumulatedTime = step;
          StepPhysics(model);
        }
        UnlockScene();
      }
    } else {
      StepPhysics(model);
    }
  }
  // Cleared for models without physics as well, so old time does not pile up for a later step.
  accumulatedTime = 0;
}

bool S3DDynamicModelItem::HasPhysics(S3DModelBuffer *model) { return model != nullptr && model->hasPhysicsBones != 0; }

void S3DDynamicModelItem::ApplyAnimators(S3DModelBuffer *model) {
  // Sorts by selection while applying: each round brings the lowest remaining priority to place i
  // and applies it at once, so 3, 1, 2 runs as 1, 2, 3. Entries must not be null here;
  // AdvanceAnimators sweeps out its empty slots before it returns.
  for (size_t i = 0; i < animators.size(); ++i) {
    size_t lowest = i;
    for (size_t j = i + 1; j < animators.size(); ++j)
      if (animators[j]->priority < animators[lowest]->priority) lowest = j;
    std::swap(animators[i], animators[lowest]);
    animators[i]->Apply(model);
  }
}

void S3DDynamicModelItem::StepPhysics(S3DModelBuffer *model) {
  if (model == nullptr) return;
  // 2. The model's frame in the scene now and one step earlier.
  std::memcpy(previousMatrix, currentMatrix, sizeof currentMatrix);
  std::memcpy(previousPosition, currentPosition, sizeof currentPosition);
  double g[9], t[3];
  GetGlobalTransformation(g, t);
  SceneMultiply(currentMatrix, g, model->rootTransform.GetMatrix());
  const double *base = model->rootTransform.GetPosition();
  const double local[3] = {base[0] + model->rootTransform.boneOffset[0], base[1] + model->rootTransform.boneOffset[1],
                           base[2] + model->rootTransform.boneOffset[2]};
  double moved[3];
  SceneApply(moved, g, local);
  // 3. Movement is measured on the scaled position.
  for (int i = 0; i < 3; ++i) currentPosition[i] = (t[i] + moved[i]) * movementScale;
  // A transform that is not finite is replaced here, because it becomes the previous one in the
  // next step and would spoil that movement too.
  if (!AllFiniteValues(currentMatrix, 9) || !AllFiniteValues(currentPosition, 3)) {
    std::memcpy(currentMatrix, kItemIdentity, sizeof kItemIdentity);
    std::memcpy(currentPosition, kItemZero, sizeof kItemZero);
  }

  // 1. What the bones collide with.
  S3DModelBoneSpace::PhysicsCollisionContext context;
  bool haveContext = false;
  if ((physicsFlags & physicsSceneColliders) == 0) {
    physicsCollision.ClearBuffer();
    if (model->AddMarkersToCollision(&physicsCollision, kBoneColliderKind, nullptr, kBoneColliderGroupBase, nullptr) !=
        0) {
      context.collider = &physicsCollision;
      // This collision object holds nothing but the model's own markers, so no group needs to be
      // left out.
      context.group = 0xFFFFFFFFu;
      haveContext = true;
    }
  } else {
    S3DScene::Space *owner = GetOwnerSpace();
    if (S3DScene *scene = owner != nullptr ? owner->GetScene() : nullptr) {
      context.collider = scene;
      // The upper 16 bits cover the groups from kBoneColliderGroupBase upward, the range
      // AddToCollision asks for when it adds markers to the scene.
      context.group = 0xFFFF0020u;
      // The context copies the current transform, which therefore has to be worked out before the
      // colliders are chosen.
      std::memcpy(context.matrix, currentMatrix, sizeof currentMatrix);
      SceneInverse(context.inverse, currentMatrix);
      std::memcpy(context.position, currentPosition, sizeof currentPosition);
      haveContext = true;
    }
  }

  // 4, 5. The movement, with its sway.
  double d[3] = {currentPosition[0] - previousPosition[0], currentPosition[1] - previousPosition[1],
                 currentPosition[2] - previousPosition[2]};
  const double travelled = MovementLength(d);
  // The distance sets the phase of the sway, so the waves stand still while the model does. One
  // infinite or NaN length would spoil the sum for good, so it is left out.
  if (std::isfinite(travelled)) distanceTravelled += travelled;
  if ((physicsFlags & physicsSway) != 0) ApplySway(d, distanceTravelled, swayAmplitude, swayPeriod);

  // 6. A short frame still steps a tenth of a second.
  const double dt = std::max(accumulatedTime * 0.001, 0.1);

  S3DModelBoneSpace::PhysicsFrame &frame = lastPhysicsFrame;
  std::memcpy(frame.currentMatrix, currentMatrix, sizeof currentMatrix);
  std::memcpy(frame.previousMatrix, previousMatrix, sizeof previousMatrix);
  // Only the orientation handed to the bones is dropped. Positions still carry the movement, and
  // the medium below is still turned by the real currentMatrix.
  if ((physicsFlags & physicsIgnoreOrientation) != 0) {
    std::memcpy(frame.currentMatrix, kItemIdentity, sizeof kItemIdentity);
    std::memcpy(frame.previousMatrix, kItemIdentity, sizeof kItemIdentity);
  }
  std::memcpy(frame.currentPosition, currentPosition, sizeof currentPosition);
  std::memcpy(frame.previousPosition, previousPosition, sizeof previousPosition);
  std::memcpy(frame.gravity, gravity, sizeof gravity);

  // 7. The medium moves against the model, in the model's own axes.
  if (accumulatedTime != 0) {
    double inverse[9];
    SceneInverse(inverse, currentMatrix);
    // A movement of 2 along x with dt 0.1 and inertia 0.25 gives -(0.25 / 0.1) * 2 = -5 along x,
    // before the turn into the model's axes.
    const double k = -(inertia / dt);
    const double push[3] = {k * d[0], k * d[1], k * d[2]};
    SceneApply(frame.mediumVelocity, inverse, push);
    if (!AllFiniteValues(frame.mediumVelocity, 3)) std::memcpy(frame.mediumVelocity, kItemZero, sizeof kItemZero);
  } else {
    // With no time gathered, the movement gives no speed, so the item's fixed medium velocity is
    // used.
    std::memcpy(frame.mediumVelocity, mediumVelocity, sizeof mediumVelocity);
  }
  lastPhysicsStep = dt;

  // 8, 9.
  S3DModelBoneSpace::StepPhysics(dt, &model->skeletonRoot, frame, model->skeletonRoot.physics, kItemIdentity, kItemZero,
                                 haveContext ? &context : nullptr);
  // The rebuild is left to Draw, so a run of warm-up steps does not pay for it each time.
  model->boneMatricesDirty = 1;
}

void S3DDynamicModelItem::AdvanceAnimators(S3DScene *scene, uint32_t elapsed) {
  LockScene(-1);
  if (animators.empty()) {
    S3DModelBuffer *model = GetModelBuffer();
    // With neither animators nor physics bones the pose cannot change here, so the listener and
    // the scene are not told.
    if (model == nullptr || model->hasPhysicsBones == 0) {
      UnlockScene();
      return;
    }
  }
  for (size_t i = 0; i < animators.size(); ++i) {
    PoseAnimator *animator = animators[i];
    if (animator == nullptr) continue;
    const bool finished = animator->Advance(this, elapsed);
    // A follower may have been taken in before it: find it again.
    const auto at = std::find(animators.begin(), animators.end(), animator);
    // An animator no longer in the list may have been deleted during Advance, so up to here its
    // pointer is only compared, not followed.
    if (at == animators.end()) continue;
    // If the animator at place 2 inserts a follower at place 1, it now stands at 3 and the loop
    // goes on with 4 instead of advancing it twice.
    i = static_cast<size_t>(at - animators.begin());
    if (!finished) continue;
    // The listener is told before the delete, while the animator can still be read. The slot is
    // then emptied rather than erased, so the places after it hold until the sweep below.
    NotifyAnimatorEnded(animator, 0);
    animators[i] = nullptr;
    delete animator;
  }
  animators.erase(std::remove(animators.begin(), animators.end(), nullptr), animators.end());
  NotifyPoseUpdated();
  if (scene != nullptr) scene->OnFrameChanged();
  UnlockScene();
}

void S3DDynamicModelItem::RemoveAllAnimators() {
  LockScene(-1);
  // Everyone is announced before the first delete, so the listener can still look at the other
  // animators.
  if (eventListener != nullptr)
    for (PoseAnimator *animator : animators) NotifyAnimatorEnded(animator, 3);
  for (PoseAnimator *animator : animators) delete animator;
  animators.clear();
  UnlockScene();
}

void S3DDynamicModelItem::InsertAnimator(PoseAnimator *animator) {
  if (animator == nullptr) return;
  LockScene(-1);
  const auto at = std::find_if(animators.begin(), animators.end(), [animator](const PoseAnimator *a) {
    // Empty slots can turn up when an insert comes from inside AdvanceAnimators. With priorities
    // 1, 2, 2 in the list, a new 2 goes to place 1, ahead of its equals.
    return a != nullptr && a->priority >= animator->priority;
  });
  // From here on the list owns the animator and deletes it when it finishes or is removed.
  animators.insert(at, animator);
  UnlockScene();
}

}  // namespace MovenaGL
