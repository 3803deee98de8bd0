/*
 * Places an item in the world, composes its colour, culls and draws it, and saves its state. An
 * item's own matrix and position sit inside a link frame, which itself sits inside the link space;
 * the global getters multiply outward through these and the setters invert the same path. The
 * owner space is separate from the link space and decides which scene lock is taken. During
 * drawing, ScenePlace puts the transformation on the target first, and culling and the listener's
 * handlers then work from it.
 */
#include "scene3d/scene/graph/s3d_scene_item.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "scene3d/scene/graph/s3d_matrix_to_quaternion.h"
#include "scene3d/scene/graph/s3d_owner_space_leave.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene_scopes.h"
#include "system/file/s_file_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DPhysicsScene::Object, "MovenaGL::S3DPhysicsScene::Object", MGLObject)

namespace {

BSLObject *CreateItem() { return static_cast<MGLObject *>(new S3DScene::Item); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::Item, "MovenaGL::S3DScene::Item", CreateItem, S3DPhysicsScene::Object)

void ScenePointReference(SSystem::SSyncReference &reference, SSystem::SObject *target) {
  // Attaching again to the current target is skipped.
  if (reference.GetTarget() != target) reference.Attach(target);
}

// Folds the item's transparency into the multiplier's top byte (0 gives alpha 255, 255 or more
// gives 0), then scales by the parent, channel by channel.
S3DSceneColorPair SceneComposeColor(const S3DScene::SpaceInfo &info, const S3DSceneColorPair *parent) {
  const int32_t alpha = std::clamp(255 - info.transparency, 0, 255);
  S3DSceneColorPair own{(info.colorMultiplier & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24), info.colorOffset};
  if (parent == nullptr) return own;
  S3DSceneColorPair out{0, 0};
  for (int shift = 0; shift < 32; shift += 8) {
    // Adding 1 makes a full parent channel neutral: 255 gives 256, and 256 * 200 >> 8 is still
    // 200. A parent of 127 gives 128 and halves it to 100.
    const uint32_t k = ((parent->multiplier >> shift) & 0xFF) + 1;
    const uint32_t m = (k * ((own.multiplier >> shift) & 0xFF)) >> 8;
    uint32_t o = (k * ((own.offset >> shift) & 0xFF)) >> 8;
    // The colour channels add the parent's offset and stop at 255, so no carry reaches the next
    // channel; the top byte is only scaled.
    if (shift < 24) o = std::min<uint32_t>(255, o + ((parent->offset >> shift) & 0xFF));
    out.multiplier |= m << shift;
    out.offset |= o << shift;
  }
  return out;
}

void ScenePlace(S3DScene *scene, S3DRenderBufferInterface *target, uint32_t flags, const S3DScene::SpaceInfo &info,
                const S3DSceneColorPair *colour) {
  Color3D pair{};
  uint32_t transparency = 0;
  if (colour != nullptr) {
    pair = Color3D{colour->multiplier, colour->offset};
    transparency = static_cast<uint32_t>(std::max(info.transparency, 0));
  }
  // A linked item is appended to the transformation already on the target. An unlinked one
  // replaces it with a world placement built below, which needs the scene's view, so without a
  // scene it is appended as well.
  if ((flags & sceneItemUnlinked) == 0 || scene == nullptr) {
    target->AppendMatrixTransformation(info.matrix, info.position, colour != nullptr ? &pair : nullptr, transparency);
    return;
  }
  // Worked on in copies so the item's stored placement stays unchanged from frame to frame.
  double m[9], p[3];
  std::memcpy(m, info.matrix, sizeof m);
  std::memcpy(p, info.position, sizeof p);
  if ((flags & sceneItemCameraRelative) != 0) {
    // Turned before the eye is added: the position is an offset in the camera's axes and has to
    // become a world offset first.
    SceneMultiply(m, scene->inverseViewMatrix_, m);
    SceneApply(p, scene->inverseViewMatrix_, p);
  }
  for (int i = 0; i < 3; ++i) {
    if ((flags & (sceneItemCameraPosition | sceneItemCameraRelative)) != 0) p[i] += scene->worldEye_[i];
    p[i] += scene->originOffset_[i];
  }
  target->SetMatrixTransformation(m, p, colour != nullptr ? &pair : nullptr, transparency);
}

// Measures from the eye to the origin of the transformation now on the target, so ScenePlace must
// have run before. Both limits count as outside: with a near limit of 10, an item at exactly 10 is
// culled.
bool SceneIsCulled(S3DScene *scene, S3DRenderBufferInterface *target, uint32_t flags) {
  if (scene == nullptr || (flags & (sceneItemNearCull | sceneItemFarCull)) == 0) return false;
  double m[9], t[3];
  // When the transformation can't be read, the item is drawn rather than hidden.
  if (target->GetMatrixTransformation(m, t, nullptr, nullptr) != 0) return false;
  double v[3];
  SceneApply(v, scene->viewMatrix_, t);
  for (int i = 0; i < 3; ++i) v[i] -= scene->viewEye_[i];
  const double d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if ((flags & sceneItemNearCull) != 0 && d <= scene->visibleNear_) return true;
  return (flags & sceneItemFarCull) != 0 && d >= scene->visibleFar_;
}

S3DScene::Item::~Item() {
  // Done first, while the item's members still exist, so that no space goes on listing a destroyed
  // item.
  LeaveOwnerSpace(this);
  link_.Detach();
  owner_.Detach();
}

S3DScene::Space *S3DScene::Item::GetOwnerSpace() const {
  SSystem::SObject *target = owner_.GetTarget();
  // The static_cast is unchecked, so whatever is attached to this reference must be a BSLObject.
  return target != nullptr ? BSLCast<Space>(static_cast<BSLObject *>(target)) : nullptr;
}

S3DScene::Space *S3DScene::Item::GetLinkSpace() const {
  SSystem::SObject *target = link_.GetTarget();
  return target != nullptr ? BSLCast<Space>(static_cast<BSLObject *>(target)) : nullptr;
}

void S3DScene::Item::SetLinkFrame(const double matrix[9], const double offset[3]) {
  std::memcpy(linkMatrix_, matrix, sizeof linkMatrix_);
  std::memcpy(linkOffset_, offset, sizeof linkOffset_);
}

// Maps the link frame to the world: matrix = S L and position = o + S linkOffset, with (S, o) the
// link space's transformation. With S the identity, o = (10, 0, 0) and a link offset of (0, 5, 0),
// the position is (10, 5, 0). An absolute item, or one with no link space, gets the identity and
// its link offset is ignored.
void S3DScene::Item::GetLinkTransformation(double matrix[9], double position[3]) {
  Space *space = GetLinkSpace();
  if (space == nullptr || (itemFlags_ & sceneItemAbsolute) != 0) {
    SceneIdentity(matrix);
    position[0] = position[1] = position[2] = 0;
    return;
  }
  double s[9], o[3];
  space->ApplyLinkTransformation(s, o);
  double l[3];
  SceneApply(l, s, linkOffset_);
  for (int i = 0; i < 3; ++i) position[i] = o[i] + l[i];
  SceneMultiply(matrix, s, linkMatrix_);
}

// Applies the item's own matrix and position inside the link frame: L M and o + L p. An unlinked
// item's own values are already global.
void S3DScene::Item::GetGlobalTransformation(double matrix[9], double position[3]) {
  if (GetLinkSpace() == nullptr || (itemFlags_ & sceneItemUnlinked) != 0) {
    std::memcpy(matrix, info_.matrix, sizeof info_.matrix);
    std::memcpy(position, info_.position, sizeof info_.position);
    return;
  }
  double l[9], o[3];
  GetLinkTransformation(l, o);
  double p[3];
  SceneApply(p, l, info_.position);
  for (int i = 0; i < 3; ++i) position[i] = o[i] + p[i];
  SceneMultiply(matrix, l, info_.matrix);
}

double *S3DScene::Item::GetGlobalPosition(double position[3]) {
  double m[9];
  GetGlobalTransformation(m, position);
  return position;
}

void S3DScene::Item::SetGlobalPosition(const double position[3]) {
  if (GetLinkSpace() == nullptr || (itemFlags_ & sceneItemAbsolute) != 0) {
    std::memcpy(info_.position, position, sizeof info_.position);
    return;
  }
  // Solves o + L p = position for p. With L the identity and o = (10, 0, 0), a wanted x of 12
  // stores 2. A singular L inverts to zeros, so the stored position becomes zero.
  double l[9], o[3], inverse[9];
  GetLinkTransformation(l, o);
  SceneInverse(inverse, l);
  const double d[3] = {position[0] - o[0], position[1] - o[1], position[2] - o[2]};
  SceneApply(info_.position, inverse, d);
}

float *S3DScene::Item::GetGlobalRotation(float quaternion[4]) {
  double m[9], p[3];
  GetGlobalTransformation(m, p);
  // Spreads the 3x3 matrix into rows of four floats, the layout the conversion reads; the fourth
  // of each row stays zero.
  float rows[12] = {};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rows[r * 4 + c] = static_cast<float>(m[r * 3 + c]);
  return S3DMatrixToQuaternion(quaternion, rows);
}

void S3DScene::Item::SetGlobalRotation(const float q[4]) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  // This form expects a unit quaternion, since the matrix scales with the squared length: (2, 0,
  // 0, 0) gives four times the identity.
  const double r[9] = {w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y),
                       2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x),
                       2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z};
  double l[9], o[3], inverse[9];
  GetLinkTransformation(l, o);
  SceneInverse(inverse, l);
  // Replaces the whole stored matrix, including any scale it held, so that L times it gives the
  // wanted rotation.
  SceneMultiply(info_.matrix, inverse, r);
}

void S3DScene::Item::SetMatrix(const double matrix[9]) {
  std::memcpy(info_.matrix, matrix, sizeof info_.matrix);
  // The matrix has bit 1 and the position bit 2, so the two changes can be marked together.
  info_.changedFlags |= 1;
}

void S3DScene::Item::SetPosition(const double position[3]) {
  std::memcpy(info_.position, position, sizeof info_.position);
  info_.changedFlags |= 2;
}

void S3DScene::Item::GetGlobalColorEffect(S3DSceneColorPair *pair) {
  Space *space = GetLinkSpace();
  if (space == nullptr) {
    *pair = SceneComposeColor(info_, nullptr);
    return;
  }
  S3DSceneColorPair parent{0x00FFFFFF, 0};
  // The link space's effect is worked out first because the item's own colour is scaled by it.
  space->GetGlobalColorEffect(&parent);
  *pair = SceneComposeColor(info_, &parent);
}

// The global placement seen from the given space's frame; a null space leaves it in world terms.
void S3DScene::Item::GetViewTransformation(double matrix[9], double position[3], Space *space) {
  GetGlobalTransformation(matrix, position);
  if (space == nullptr) return;
  double s[9], o[3];
  space->ApplyLinkTransformation(s, o);
  SceneReexpress(matrix, position, s, o);
}

// Like GetViewTransformation, with the frame given directly instead of taken from a space.
void S3DScene::Item::GetRelativeTransformation(double matrix[9], double position[3], const double frame[9],
                                               const double origin[3]) {
  GetGlobalTransformation(matrix, position);
  SceneReexpress(matrix, position, frame, origin);
}

void S3DScene::Item::AttachRenderDevice(S3DRenderDevice *device) {
  if (listener_ != nullptr) listener_->OnAttachRenderDevice(device);
}

void S3DScene::Item::CollectRenderResources(S3DRenderDevice *device, uint64_t flags) {
  if (listener_ != nullptr) listener_->OnCollectRenderResources(device, flags);
}

void S3DScene::Item::OnRenderPhase(S3DScene *scene, int32_t phase) {
  if (listener_ != nullptr) listener_->OnRenderPhase(scene, phase);
}

// An item has no content of its own here: without a listener nothing is drawn.
void S3DScene::Item::Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  if (listener_ != nullptr) listener_->OnDraw(scene, context, drawFlags);
}

void S3DScene::Item::PreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) {
  if ((itemFlags_ & sceneItemPreRender) == 0 || buffer == nullptr) return;
  buffer->PushTransformation();
  // This pass hands on no colour and no transparency.
  ScenePlace(scene, buffer, itemFlags_, info_, nullptr);
  // Has to stay between the push and the pop, where the buffer holds this item's placement.
  AddToCollision(scene, buffer);
  if (listener_ != nullptr) listener_->OnPreRender(scene, buffer);
  buffer->PopTransformation();
}

void S3DScene::Item::Render(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  if ((itemFlags_ & sceneItemRender) == 0 || context == nullptr) return;
  S3DTransformationScope pushed(*context);  // popped too when a handler throws
  const S3DSceneColorPair colour{info_.colorMultiplier, info_.colorOffset};
  // Comes before the culling test, which reads the placement back from the context.
  ScenePlace(scene, context, itemFlags_, info_, &colour);
  // Unlinked items are drawn whatever their cull flags say.
  if ((itemFlags_ & sceneItemUnlinked) != 0 || !SceneIsCulled(scene, context, itemFlags_)) {
    const int32_t priority = orderPriority_;
    context->SetOptionalFeature(7, priority, nullptr, 0);
    if (listener_ != nullptr) listener_->OnBeforeDraw(scene, context, drawFlags);
    Draw(scene, context, drawFlags);
    if (listener_ != nullptr) listener_->OnAfterDraw(scene, context, drawFlags);
  }
}

// Moves the link to another space without moving the item: the link frame is taken to world terms
// and re-expressed in the new space. A frame at (10, 0, 0) moved to an unrotated space at (4, 0,
// 0) gets the offset (6, 0, 0).
void S3DScene::Item::ChangeLinkSpace(Space *space) {
  Space *current = GetLinkSpace();
  if (current == space) return;
  double l[9], o[3];
  // Must be read before link_ changes, because it goes through the old space.
  GetLinkTransformation(l, o);
  if (space == nullptr) space = GetOwnerSpace();
  if (space != nullptr) {
    double s[9], origin[3];
    space->ApplyLinkTransformation(s, origin);
    SceneReexpress(l, o, s, origin);
  }
  ScenePointReference(link_, space != nullptr ? static_cast<MGLObject *>(space) : nullptr);
  SetLinkFrame(l, o);
}

// Unlike ChangeLinkSpace, this resets the link frame, so the item keeps its local placement and
// moves in the world with its new space.
void S3DScene::Item::AttachLinkSpace(Space *space) {
  if (space == nullptr) space = GetOwnerSpace();
  ScenePointReference(link_, space != nullptr ? static_cast<MGLObject *>(space) : nullptr);
  SceneIdentity(linkMatrix_);
  linkOffset_[0] = linkOffset_[1] = linkOffset_[2] = 0;
}

int32_t S3DScene::Item::LockScene(int64_t timeout_ms) {
  Space *owner = GetOwnerSpace();
  if (S3DScene *scene = owner != nullptr ? owner->GetScene() : nullptr) return scene->Lock(timeout_ms);
  return LockSceneSystem(timeout_ms);
}

int32_t S3DScene::Item::UnlockScene() {
  // The owner is looked up afresh, so it has to be the same as at LockScene for the same lock to
  // be released.
  Space *owner = GetOwnerSpace();
  if (S3DScene *scene = owner != nullptr ? owner->GetScene() : nullptr) return scene->Unlock();
  return UnlockSceneSystem();
}

int32_t S3DScene::Item::GetSceneLockCount() {
  Space *owner = GetOwnerSpace();
  if (S3DScene *scene = owner != nullptr ? owner->GetScene() : nullptr) return scene->GetLockCount();
  return GetSceneSystemLockCount();
}

int32_t S3DScene::Item::SaveObject(SSystem::SFileInterface *stream) {
  SpaceInfo block = info_;
  // Zeroed so that equal items save equal bytes.
  block.padding = 0;
  const uint32_t tail[2] = {static_cast<uint32_t>(renderClass_), itemFlags_};
  if (stream->Write(&block, sizeof block) != sizeof block) return 1;
  return stream->Write(tail, sizeof tail) == sizeof tail ? 0 : 1;
}

int32_t S3DScene::Item::LoadObject(SSystem::SFileInterface *stream) {
  // A short read leaves what it did not reach and answers 1.
  SpaceInfo block;
  // Read into a local block, so a short read leaves info_ as it was.
  if (stream->Read(&block, sizeof block) != sizeof block) return 1;
  block.padding = 0;
  info_ = block;
  uint32_t word = 0;
  // The two words are read one by one, so a stream that ends between them still sets the render
  // class.
  if (stream->Read(&word, 4) != 4) return 1;
  renderClass_ = static_cast<int32_t>(word);
  if (stream->Read(&word, 4) != 4) return 1;
  itemFlags_ = word;
  return 0;
}

}  // namespace MovenaGL
