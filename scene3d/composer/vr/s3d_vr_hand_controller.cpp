/*
 * Turns a tracked hand controller into a pointer for sprites and a source of input events. Each
 * frame PrepareFrame reads buttons and pose, moves the item it controls, casts a ray and picks the
 * nearer of a scene sprite and a registered panel. ChangeHover then sends leave and move events,
 * and ProcessButton offers button changes to the hovered sprite before falling back to the virtual
 * input. SendKeyAssigns runs last and needs no hit. The button word of the previous frame is what
 * makes presses and releases visible, so it is passed along to both senders.
 */
#include "scene3d/composer/vr/s3d_vr_hand_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/multiview/mglx_vr_view_producer.h"
#include "scene3d/composer/serializer/s3d_common_serializer.h"
#include "scene3d/composer/vr/s3d_vr_controller_model_serializer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateHandController() { return static_cast<C::Controller *>(new S3DVRHandController); }

// The static_cast is unchecked, so the object must be a BSLObject; only the step to MGLSprite is
// tested. Null and objects of another type both give null.
MGLSprite *SpriteOf(SSystem::SObject *object) {
  return object != nullptr ? BSLCast<MGLSprite>(static_cast<BSLObject *>(object)) : nullptr;
}

SSystem::SObject *ObjectOf(MGLSprite *sprite) {
  return sprite != nullptr ? static_cast<SSystem::SObject *>(sprite) : nullptr;
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The result is built aside, so out may be one of the inputs.
void Cross(double out[3], const double a[3], const double b[3]) {
  const double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  std::memcpy(out, r, sizeof r);
}

// Works in place and leaves v unchanged when it returns false, which happens for a near-zero,
// infinite or NaN length.
bool Normalise(double v[3]) {
  const double length = std::sqrt(Dot(v, v));
  if (!(length > 1e-12) || !std::isfinite(length)) return false;
  for (int i = 0; i < 3; ++i) v[i] /= length;
  return true;
}

bool Finite(const double *values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

bool Finite(const float *values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

void RotationOf(double out[9], const float pose[12]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i * 3 + j] = pose[i * 4 + j];
}

// The frame (M, P) the panels are given in: c = M·w − P.
bool PanelFrame(double M[9], double P[3], SSystem::SObject *space, S3DScene *scene) {
  S3DScene::Camera *camera = nullptr;
  if (space != nullptr) {
    auto *item = BSLCast<S3DScene::Item>(static_cast<BSLObject *>(space));
    if (item == nullptr) return false;
    camera = BSLCast<S3DScene::Camera>(static_cast<BSLObject *>(space));
    if (camera == nullptr) {
      double R[9], T[3];
      item->GetGlobalTransformation(R, T);
      // With M the inverse of R and P = M·T, M·w − P equals M·(w − T), the point in the item's own
      // space. For no rotation and T = (1, 0, 0), the world point (3, 0, 0) becomes (2, 0, 0).
      SceneInverse(M, R);
      SceneApply(P, M, T);
      return true;
    }
  } else if (scene != nullptr) {
    // Without a ray space the panels are fixed to the viewer: the scene's view camera is asked
    // first, then the target camera if the scene is a scene sprite. With neither, no panel can be
    // hit.
    camera = scene->GetViewCamera();
    if (camera == nullptr) {
      auto *sprite = BSLCast<S3DSceneSprite>(static_cast<BSLObject *>(static_cast<SSystem::SObject *>(scene)));
      if (sprite != nullptr) camera = sprite->GetTargetCamera();
    }
  }
  if (camera == nullptr) return false;
  S3DScene::GetCameraFrame(M, P, camera);
  return true;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DVRHandController, "MovenaGL::S3DVRHandController", CreateHandController,
                              S3DSceneComposer::Controller)

S3DVRHandController::S3DVRHandController()
    : Controller(L"vr_hand_controller"), cursor_(std::make_unique<MGLSprite>()),
      cursorImage_(std::make_unique<MGLImage>()) {
  flags_ |= 0x20;  // the item is updated every frame
  // The cursor never takes input itself.
  cursor_->ModifyUIFlags(MGLSprite::uiDisabled | MGLSprite::uiHitTransparent, MGLSprite::uiKeyFocused);
  // The sprite gets a raw pointer to an image this controller owns, which is why the destructor
  // detaches it before freeing either.
  cursor_->AttachImage(cursorImage_.get(), nullptr);
}

S3DVRHandController::~S3DVRHandController() {
  hovered_.Detach();
  // The cursor may still be a child of the last hovered sprite. It leaves that parent before it is
  // freed, so the parent is not left with a dead child.
  if (MGLSprite *parent = cursor_->GetParent()) parent->DetachChild(cursor_.get());
  cursor_->AttachImage(nullptr, nullptr);
  cursor_.reset();
  cursorImage_.reset();
  panels_.clear();
  raySpace_.Detach();
  eventInput_.Detach();
}

void S3DVRHandController::SetProducer(MGLVRViewProducer *producer, uint32_t device, uint32_t input) {
  producer_ = producer;
  device_ = device;
  input_ = input;
}

void S3DVRHandController::SetEventInput(MGLVirtualInput *input) {
  if (input != nullptr)
    eventInput_.Attach(static_cast<SSystem::SObject *>(input));
  else
    eventInput_.Detach();
}

MGLVirtualInput *S3DVRHandController::GetEventInput() const {
  SSystem::SObject *target = eventInput_.GetTarget();
  return target != nullptr ? BSLCast<MGLVirtualInput>(static_cast<BSLObject *>(target)) : nullptr;
}

bool S3DVRHandController::SetButtons(uint32_t side, const uint32_t *bits, uint32_t count) {
  // Everything is checked before anything is copied, so a refused call keeps the old list. Bits
  // must be below 64 because they become shifts in the 64-bit button word. A count of zero is
  // valid, even with null bits, and empties that side.
  if (side > sideSecondary || count > kMaxButtons || (count != 0 && bits == nullptr)) return false;
  for (uint32_t i = 0; i < count; ++i)
    if (bits[i] >= 64) return false;
  uint32_t *to = side == sidePrimary ? primaryBits_ : secondaryBits_;
  std::copy(bits, bits + count, to);
  (side == sidePrimary ? primaryCount_ : secondaryCount_) = count;
  return true;
}

bool S3DVRHandController::SetKeyAssign(uint32_t bit, const MGLVirtualInput::InputEvent *event) {
  if (bit >= kMaxKeyAssigns) return false;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // The table grows only as far as needed: bit 5 on an empty table makes six entries, the first
  // five null. A null event clears its entry, and a given one is copied, so the caller keeps its
  // own.
  if (keyAssigns_.size() <= bit) keyAssigns_.resize(bit + 1);
  keyAssigns_[bit] = event != nullptr ? std::make_unique<MGLVirtualInput::InputEvent>(*event) : nullptr;
  return true;
}

bool S3DVRHandController::SetRayDirection(const double direction[3]) {
  // Only the copy is normalised, as a test; the direction is stored at the length given.
  double d[3] = {direction[0], direction[1], direction[2]};
  if (!Normalise(d)) return false;
  std::memcpy(rayDirection_, direction, sizeof rayDirection_);
  return true;
}

void S3DVRHandController::SetRaySpace(SSystem::SObject *item) {
  if (item != nullptr)
    raySpace_.Attach(item);
  else
    raySpace_.Detach();
}

bool S3DVRHandController::AddPanel(MGLSprite *sprite, const double origin[3], const double axisU[3],
                                   const double axisV[3]) {
  if (sprite == nullptr || panels_.size() >= kMaxPanels) return false;
  if (!Finite(origin, 3) || !Finite(axisU, 3) || !Finite(axisV, 3)) return false;
  double n[3];
  // Zero or parallel axes have no normal and are refused, since the plane test in FindPanelHit
  // divides by the area they span. The axes need not be of unit length or perpendicular. One step
  // along axisU is one unit of the point passed to the sprite.
  Cross(n, axisU, axisV);
  if (!Normalise(n)) return false;
  auto panel = std::make_unique<Panel>();
  panel->sprite.Attach(ObjectOf(sprite));
  std::memcpy(panel->origin, origin, sizeof panel->origin);
  std::memcpy(panel->axisU, axisU, sizeof panel->axisU);
  std::memcpy(panel->axisV, axisV, sizeof panel->axisV);
  panels_.push_back(std::move(panel));
  return true;
}

void S3DVRHandController::RemoveAllPanels() { panels_.clear(); }

MGLSprite *S3DVRHandController::GetHoveredSprite() const { return SpriteOf(hovered_.GetTarget()); }

void S3DVRHandController::PrepareFrame(S3DScene *scene, S3DSceneComposer::ItemSerializer *item, double /*elapsedMs*/) {
  MGLVRViewProducer *producer = producer_;
  if (producer == nullptr) return;
  // Kept before the word is overwritten, because changes are found by comparing the two.
  const uint64_t before = buttons_;
  producer->LockDevices();
  buttons_ = producer->GetControllerInput(input_).buttons;
  const MGLVRViewProducer::DevicePose pose = producer->GetDevicePose(device_);
  producer->UnlockDevices();

  auto *common = item != nullptr ? BSLCast<C::CommonSerializer>(static_cast<BSLObject *>(item)) : nullptr;
  if (common == nullptr) return;
  auto *model = BSLCast<S3DVRControllerModelSerializer>(static_cast<BSLObject *>(item));
  // A pose the runtime could not give as numbers is no pose.
  const bool finite = Finite(pose.pose, 12) && Finite(pose.position, 3);
  const bool rotationValid = finite && (pose.status & MGLVRViewProducer::poseRotationValid) != 0;
  const bool positionValid = finite && (pose.status & MGLVRViewProducer::posePositionValid) != 0;
  // Rotation and position are applied separately, so a controller that has lost only its position
  // still turns where it last was.
  if (rotationValid) {
    C::Matrix3 m;
    RotationOf(m.m, pose.pose);
    common->SetMatrixValue(C::CommonSerializer::indexRotation, m);
  }
  if (positionValid) {
    const C::Vector3 p{{pose.position[0], pose.position[1], pose.position[2]}};
    common->SetVectorValue(C::CommonSerializer::indexPosition, p);
  }

  // A ray needs both halves of the pose. Without them hover and button handling are skipped for
  // this frame, while the key assigns are still sent.
  const bool pointing = rayEnabled_ && rotationValid && positionValid;
  if (model != nullptr) model->SetRayShown(pointing);
  if (pointing) {
    C::Matrix3 R;
    C::Vector3 T;
    common->GetGlobalTransformation(R, T);
    // If the runtime gives no usable pointer frame or offset, the ray starts at the item's origin
    // with the item's own rotation.
    double L[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, o[3] = {0, 0, 0};
    MGLVRViewProducer::PointerInfo info;
    if (producer->GetPointerInfo(&info, input_) == 0) {
      if ((info.poseFlags & MGLVRViewProducer::pointerFrameGiven) != 0 && Finite(info.frame, 12))
        RotationOf(L, info.frame);
      if ((info.poseFlags & MGLVRViewProducer::pointerOffsetGiven) != 0 && Finite(info.offset, 3))
        for (int i = 0; i < 3; ++i) o[i] = info.offset[i];
    }
    double origin[3], direction[3], RL[9];
    // The start goes through rotation and translation, the direction through rotations only. With
    // R as identity, T = (1, 0, 0) and o = (0, 0, 0.1), the ray starts at (1, 0, 0.1).
    SceneApply(origin, R.m, o);
    for (int i = 0; i < 3; ++i) origin[i] += T.v[i];
    SceneMultiply(RL, R.m, L);
    SceneApply(direction, RL, rayDirection_);

    Hit hit;
    bool found = false;
    auto *sceneSprite =
        scene != nullptr ? BSLCast<S3DSceneSprite>(static_cast<BSLObject *>(static_cast<SSystem::SObject *>(scene)))
                         : nullptr;
    S3DSceneSprite::HitResult sceneHit;
    if (sceneSprite != nullptr && Finite(origin, 3) && Finite(direction, 3) &&
        // The listed item sprite itself is hovered, with the point in its own coordinates; it
        // hands the pointer on to its children as a mouse would.
        sceneSprite->HitTestInteractiveSprites(origin, direction, 0, &sceneHit)) {
      hit.sprite = sceneHit.sprite;
      hit.point[0] = sceneHit.point[0];
      hit.point[1] = sceneHit.point[1];
      hit.distance = sceneHit.depth;
      found = true;
    }
    // Covers the panel search and the ray length, and is released before ChangeHover, so the
    // sprites' handlers do not run under a lock taken here.
    const bool locked = scene != nullptr && scene->Lock(-1) == 0;
    const Hit panel = FindPanelHit(scene, origin, direction);
    // Ties keep the scene sprite's hit.
    if (panel.sprite != nullptr && (!found || panel.distance < hit.distance)) {
      hit = panel;
      found = true;
    }
    if (model != nullptr) {
      const float maximum = model->GetRayMaxLength();
      // Shortens the drawn ray to the hit but never beyond the maximum: with maximum 5, a hit at
      // 1.5 gives 1.5 and one at 8 gives 5. The farther sprite is still hovered, as the maximum
      // limits only the drawing.
      model->SetRayLength(found ? std::min(maximum, static_cast<float>(hit.distance)) : maximum);
    }
    if (locked) scene->Unlock();

    // Hover comes before the buttons, because ProcessButton sends to the hovered sprite at
    // hoverPoint_, both of which are set here. A press thus reaches what the ray meets in this
    // frame.
    ChangeHover(found ? hit.sprite : nullptr, hit.point);
    for (uint32_t i = 0; i < primaryCount_; ++i) ProcessButton(before, primaryBits_[i], sidePrimary, 1, hoverPoint_);
    for (uint32_t i = 0; i < secondaryCount_; ++i)
      ProcessButton(before, secondaryBits_[i], sideSecondary, 2, hoverPoint_);
  }
  SendKeyAssigns(before);
}

S3DVRHandController::Hit S3DVRHandController::FindPanelHit(S3DScene *scene, const double origin[3],
                                                           const double direction[3]) {
  Hit best;
  if (panels_.empty()) return best;
  double M[9], P[3];
  if (!PanelFrame(M, P, raySpace_.GetTarget(), scene)) return best;
  double o[3], d[3];
  // The ray is moved into the panels' frame, so each panel can be tested with its stored vectors.
  // P is taken off the origin only, and d is normalised so that t is a distance in that frame.
  SceneApply(o, M, origin);
  SceneApply(d, M, direction);
  for (int i = 0; i < 3; ++i) o[i] -= P[i];
  if (!Normalise(d) || !Finite(o, 3)) return best;
  bool any = false;
  for (const std::unique_ptr<Panel> &panel : panels_) {
    // A panel whose sprite is gone is passed over; its entry stays in the list.
    MGLSprite *sprite = SpriteOf(panel->sprite.GetTarget());
    if (sprite == nullptr) continue;
    double n[3];
    Cross(n, panel->axisU, panel->axisV);
    if (!Normalise(n)) continue;
    const double cosine = Dot(d, n);
    if (std::fabs(cosine) < 1e-8) continue;  // parallel to the plane
    const double toPlane[3] = {panel->origin[0] - o[0], panel->origin[1] - o[1], panel->origin[2] - o[2]};
    const double t = Dot(toPlane, n) / cosine;
    // Drops planes behind the start and a NaN t. A panel can be hit from either side, as the sign
    // of the cosine cancels in t. At equal distances the panel added later wins.
    if (!(t >= 0) || (any && t > best.distance)) continue;
    // w = a·U + b·V, solved in the plane with cross products.
    const double w[3] = {o[0] + t * d[0] - panel->origin[0], o[1] + t * d[1] - panel->origin[1],
                         o[2] + t * d[2] - panel->origin[2]};
    // Example: a ray from 0 along (0, 0, 1), panel origin (-1, -1, 2), U = (0.01, 0, 0) and V =
    // (0, 0.01, 0) give t = 2 and w = (1, 1, 0). The area is 0.0001 and both numerators are 0.01,
    // so the point is (100, 100).
    double uv[3], wv[3], uw[3];
    Cross(uv, panel->axisU, panel->axisV);
    Cross(wv, w, panel->axisV);
    Cross(uw, panel->axisU, w);
    const double area = Dot(uv, n);
    double point[2] = {Dot(wv, n) / area, Dot(uw, n) / area};
    // Converts the point in place, and a refusal counts as a miss. best is written only after
    // this, so a nearer panel the ray misses does not hide one behind it.
    if (!sprite->GlobalToLocal(point)) continue;
    best.sprite = sprite;
    best.point[0] = point[0];
    best.point[1] = point[1];
    best.distance = t;
    any = true;
  }
  return best;
}

void S3DVRHandController::ChangeHover(MGLSprite *sprite, const double point[2]) {
  const uint64_t word = pointerId_ | kPointerWord;
  // hovered_ changes only after the leave call, so during that call GetHoveredSprite still returns
  // the sprite being left.
  MGLSprite *previous = GetHoveredSprite();
  if (sprite != previous) {
    if (previous != nullptr) {
      // The leave handler (a script's) may let go of the sprite left, which is held for its
      // call, or of the panel the ray reaches now: one that went is reached no more.
      SSystem::SSyncReference reached(sprite != nullptr ? ObjectOf(sprite) : nullptr);
      {
        MGLObjectHold held(previous);
        previous->OnMouseLeave(word);
      }
      if (sprite != nullptr && reached.GetTarget() == nullptr) sprite = nullptr;
    }
    if (MGLSprite *parent = cursor_->GetParent()) parent->DetachChild(cursor_.get());
    if (sprite != nullptr && cursorAttach_) sprite->AddChild(cursor_.get());
    if (sprite != nullptr)
      hovered_.Attach(ObjectOf(sprite));
    else
      hovered_.Detach();
  }
  // Stored even without a sprite. With one, the cursor is placed and a move is sent in every
  // pointing frame, whether or not the point has changed.
  hoverPoint_[0] = point[0];
  hoverPoint_[1] = point[1];
  if (sprite == nullptr) return;
  cursor_->SetPosition(point[0], point[1]);
  // Held for its move, as a parent holds the child it hands the pointer to: a button's status
  // listener may let go of it before its own event is done.
  MGLObjectHold held(sprite);
  sprite->OnMouseMove(point[0], point[1], word);
}

void S3DVRHandController::ProcessButton(uint64_t before, uint32_t bit, uint32_t side, int64_t value,
                                        const double point[2]) {
  // Shifting a 64-bit value by 64 or more is undefined, so such bits are dropped here.
  if (bit >= 64) return;
  const uint64_t mask = uint64_t{1} << bit;
  // Acts on changes only: going from 0b0100 to 0b0110 is a press of bit 1, and bit 2, still held,
  // sends nothing.
  if (((before ^ buttons_) & mask) == 0) return;
  const bool pressed = (buttons_ & mask) != 0;
  const uint64_t word = (uint64_t{pointerId_} + kPointerWord) | (uint64_t{side} * 0x10000);
  // Looked up anew for each button, since the handler of an earlier one may have changed what is
  // hovered. Only an event the sprite does not handle goes on to the virtual input, as a mouse
  // key.
  if (MGLSprite *sprite = GetHoveredSprite()) {
    const bool handled =
        pressed ? sprite->OnButtonDown(point[0], point[1], word) : sprite->OnButtonUp(point[0], point[1], word);
    if (handled) return;
  }
  MGLVirtualInput *input = GetEventInput();
  if (input == nullptr) return;
  MGLVirtualInput::InputEvent event;
  event.typeDevice = MGLVirtualInput::deviceMouse;
  event.codeKey = value;
  if (pressed)
    input->PressInputEvent(event);
  else
    input->ReleaseInputEvent(event);
}

void S3DVRHandController::SendKeyAssigns(uint64_t before) {
  const uint64_t changed = before ^ buttons_;
  if (changed == 0) return;
  MGLVirtualInput *input = GetEventInput();
  if (input == nullptr) return;
  // The index is used as a shift, so kMaxKeyAssigns must not exceed 64.
  for (uint32_t i = 0; i < kMaxKeyAssigns; ++i) {
    if ((changed & (uint64_t{1} << i)) == 0) continue;
    MGLVirtualInput::InputEvent event;
    {
      // The lock is held just long enough to copy the event. It is released before the input is
      // called, so code reached from there can call SetKeyAssign without meeting a lock held here.
      SSystem::SCriticalSection::ScopedLock hold(&lock_);
      if (i >= keyAssigns_.size() || keyAssigns_[i] == nullptr) continue;
      event = *keyAssigns_[i];
    }
    if ((buttons_ & (uint64_t{1} << i)) != 0)
      input->PressInputEvent(event);
    else
      input->ReleaseInputEvent(event);
  }
}

}  // namespace MovenaGL
