/*
 * Three camera controllers act from ModifyCamera. The wiggle and the offset edit the camera's live
 * eye, target and up vectors in place, so a later call starts from what an earlier one left. The
 * wiggle splits its work: PrepareFrame advances time and phases and drops ended pulses, then
 * ModifyCamera sums the angles and turns the view by them. The offset passes its stored parameters
 * to ApplyCameraOffset. The relation controller leaves the camera as it is: it keeps a link to a
 * space, looked up from an id text, and tells that space to follow.
 */
#include "scene3d/items/cameras/s3d_camera_controllers.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/context/s3d_camera.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/cameras/s3d_camera_relative_space.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/s3d_scene_math.h"
#include "system/platform/local_time.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// The cast fixes Controller as the path by which the new object becomes a BSLObject; the two
// factories below do the same.
BSLObject *CreateWiggle() { return static_cast<C::Controller *>(new S3DCameraWiggleController); }
BSLObject *CreateOffset() { return static_cast<C::Controller *>(new S3DCameraOffsetController); }
BSLObject *CreateRelation() { return static_cast<C::Controller *>(new S3DCameraRelationController); }

// Rows stand in the order of the Index enum, which counts from 0 and selects the member in
// GetRealValue and SetRealValue; keep the two in step.
const C::ParameterDescriptor kWiggleEntries[] = {
    {L"amplitude_x", C::typeScalar, C::attrUIScalarSlider, L"水平振幅", L"水平方向の振幅[deg]", 0, 10},
    {L"frequency_x", C::typeScalar, C::attrUIScalarSlider, L"水平振動数", L"水平方向の振動周波数[Hz]", 0, 100},
    {L"amplitude_y", C::typeScalar, C::attrUIScalarSlider, L"垂直振幅", L"垂直方向の振幅[deg]", 0, 10},
    {L"frequency_y", C::typeScalar, C::attrUIScalarSlider, L"垂直振動数", L"垂直方向の振動周波数[Hz]", 0, 100},
};

const C::ParameterDescriptor kOffsetEntries[] = {
    {L"offset_rotation", C::typeRotation, 0, L"回転", L"カメラ座標系での視線の回転", 0, 0},
    {L"offset_position", C::typePosition, 0, L"移動", L"カメラ座標系での視点の移動", 0, 0},
    {L"offset_level", C::typeBoolean, 0, L"水平基準", L"移動を水平な視線の座標系で行います", 0, 0},
};

const C::ParameterDescriptor kRelationEntry = {L"rel_camera_space", C::typeSelector, C::attrStringEnumeration,
                                               L"連動空間", nullptr, 0, 0};

// Phases only feed cosines: kept within one turn so that long runs keep their precision.
double WrapPhase(double phase) { return std::isfinite(phase) ? std::fmod(phase, kTwoPi) : 0.0; }

// Mixes the date, the time of day and the performance counter into the generator's first state, so
// that controllers made moments apart normally draw different sequences. The fields are added from
// bits 0, 8 and 16 upwards and may carry into one another; the unsigned sums simply wrap.
uint32_t WiggleSeed() {
  SSystem::DateTime date{};
  SSystem::CurrentLocalDate(&date);
  const uint64_t t = SDL_GetPerformanceCounter();
  const uint32_t h = static_cast<uint32_t>(t) ^ static_cast<uint32_t>(t >> 32);
  uint32_t s = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(date.year)) + date.month + date.day);
  s += static_cast<uint32_t>(date.hour + date.minute) << 8;
  s += static_cast<uint32_t>(date.second + date.milliSecond) << 16;
  s += h;
  return (s * 15813251u + 0xA394A567u) ^ static_cast<uint32_t>(t);
}

// Yields the camera's angle matrix with its inverse, the pair needed to carry a vector into the
// view frame and back. The position that the library call also fills is dropped.
void ViewBasis(double matrix[9], double inverse[9], const double eye[3], const double target[3], const double up[3]) {
  double position[3];
  mglMakeCameraAngleVector(position, matrix, target, eye, up);
  SceneInverse(inverse, matrix);
}

// A turn about an axis; a camera without a usable axis (zero or not finite) is not turned.
void TurnAbout(double m[9], const double axis[3], double s, double c) {
  const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  // The negated comparison also catches a NaN length, which a test for length <= 0 would let
  // through.
  if (!(length > 0) || !std::isfinite(length)) {
    SceneIdentity(m);
    return;
  }
  S3DMakeDirectionMatrix(m, axis, s, c);
}

}  // namespace

// The turn is a change of basis: W = Finv * R * F takes a vector into the chosen frame, turns it
// there and brings it back. The target is rebuilt as the moved eye plus the turned line of sight,
// so an offset without a rotation shifts both points equally and the camera keeps looking the same
// way.
void ApplyCameraOffset(double e[3], double t[3], double u[3], const double R[9], const double T[3],
                       bool levelRotation, bool levelOffset) {
  double view[9], inverse[9], level[9], levelInverse[9];
  ViewBasis(view, inverse, e, t, u);
  // The level target takes the eye's height: an eye at (0, 10, 0) looking at (0, 0, 10) gets (0,
  // 10, 10), a horizontal line of sight.
  const double levelTarget[3] = {t[0], e[1], t[2]};
  const double levelUp[3] = {0, -1, 0};
  // Without either flag the level matrices stay unset; the selections below pick them only under
  // the same flags.
  if (levelRotation || levelOffset) ViewBasis(level, levelInverse, e, levelTarget, levelUp);
  const double *F = levelRotation ? level : view;
  const double *Finv = levelRotation ? levelInverse : inverse;
  // The offset is given in frame coordinates already, so it needs only the way back out, while the
  // rotation needs both directions.
  const double *G = levelOffset ? levelInverse : inverse;
  // A level rotation also discards the view's tilt and roll. This must come before d is taken,
  // which then runs to the level target.
  if (levelRotation) {
    std::memcpy(t, levelTarget, sizeof levelTarget);
    std::memcpy(u, levelUp, sizeof levelUp);
  }
  double W[9], shift[3];
  SceneMultiply(W, R, F);
  SceneMultiply(W, Finv, W);
  SceneApply(shift, G, T);
  // Taken before the eye moves; afterwards the difference would contain the shift.
  const double d[3] = {t[0] - e[0], t[1] - e[1], t[2] - e[2]};
  double turned[3];
  SceneApply(turned, W, d);
  for (int i = 0; i < 3; ++i) {
    e[i] += shift[i];
    t[i] = e[i] + turned[i];
  }
  // Up is a direction, so it is turned but not shifted.
  SceneApply(u, W, u);
}

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCameraWiggleController, "MovenaGL::S3DCameraWiggleController", CreateWiggle,
                              S3DDynamicCamera::CameraController)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DCameraOffsetController, "MovenaGL::S3DCameraOffsetController", CreateOffset,
                              S3DDynamicCamera::CameraController)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DCameraRelationController, "MovenaGL::S3DCameraRelationController", CreateRelation,
                              S3DDynamicCamera::CameraController)

S3DCameraWiggleController::S3DCameraWiggleController() : CameraController(L"camera_wiggle"), random_(WiggleSeed()) {
  for (const C::ParameterDescriptor &entry : kWiggleEntries) AppendParameter(entry);
  flags_ |= 0x20;
}

double S3DCameraWiggleController::GetRealValue(int64_t index) {
  switch (index) {
    case indexAmplitudeX: return amplitudeX_;
    case indexFrequencyX: return frequencyX_;
    case indexAmplitudeY: return amplitudeY_;
    case indexFrequencyY: return frequencyY_;
    default: return 0;
  }
}

void S3DCameraWiggleController::SetRealValue(int64_t index, double value) {
  // A file's non-finite value would turn every later view into NaN.
  if (!std::isfinite(value)) value = 0;
  // Slider ranges are not applied here: an amplitude of 50 is stored as given. An unknown index
  // changes nothing.
  switch (index) {
    case indexAmplitudeX: amplitudeX_ = value; break;
    case indexFrequencyX: frequencyX_ = value; break;
    case indexAmplitudeY: amplitudeY_ = value; break;
    case indexFrequencyY: frequencyY_ = value; break;
    default: break;
  }
}

bool S3DCameraWiggleController::AddPulse(const Pulse &pulse) {
  const bool finite = std::isfinite(pulse.amplitudeX) && std::isfinite(pulse.amplitudeY) &&
                      std::isfinite(pulse.frequencyX) && std::isfinite(pulse.frequencyY) &&
                      std::isfinite(pulse.phaseX) && std::isfinite(pulse.phaseY) && std::isfinite(pulse.elapsed);
  // The negated test refuses zero and negative durations, which keeps the division by duration in
  // ModifyCamera defined. Exactly 3600 seconds is still accepted, and so is the pulse that brings
  // the count to 256.
  if (!finite || !(pulse.duration > 0) || pulse.duration > kMaxPulseSeconds || pulses_.size() >= kMaxPulses)
    return false;
  pulses_.push_back(std::make_unique<Pulse>(pulse));
  return true;
}

// A linear congruential step modulo 2^32, read as a signed number and scaled by 2^31. State 1
// becomes 251 + 9685387 = 9685638, which gives about 0.0045; state 0x80000000 gives exactly -1.
double S3DCameraWiggleController::NextRandom() {
  random_ = random_ * 251u + 9685387u;
  return static_cast<int32_t>(random_) * (1.0 / 2147483648.0);
}

void S3DCameraWiggleController::PrepareFrame(S3DScene *scene, S3DSceneComposer::ItemSerializer * /*item*/,
                                             double elapsedMs) {
  // A frame time that is not finite counts as no time passed, so it cannot spoil the stored
  // phases.
  const double dt = std::isfinite(elapsedMs) ? elapsedMs * 0.001 : 0.0;
  // The angle covered by a 1 Hz oscillation in this frame. For 16 ms it is about 0.1005 radians,
  // so a 10 Hz shake advances by about 1.005.
  const double step = dt * kTwoPi;
  // A fading pulse changes the view every frame, and so does the one that has just ended.
  const bool hadPulses = !pulses_.empty();
  for (std::unique_ptr<Pulse> &pulse : pulses_) {
    pulse->elapsed += dt;
    if (pulse->elapsed < pulse->duration) {
      // Pulses with this flag are stepped in ModifyCamera instead; stepping them here too would
      // advance them twice.
      if ((pulse->flags & pulseStepPerModify) == 0) {
        pulse->phaseX = static_cast<float>(WrapPhase(pulse->phaseX + pulse->frequencyX * static_cast<float>(step)));
        pulse->phaseY = static_cast<float>(WrapPhase(pulse->phaseY + pulse->frequencyY * static_cast<float>(step)));
      }
    } else {
      pulse.reset();
    }
  }
  // Ended pulses were only nulled during the loop. They have to leave the list here, because
  // ModifyCamera dereferences its entries without a null test.
  pulses_.erase(std::remove(pulses_.begin(), pulses_.end(), nullptr), pulses_.end());
  phaseX_ = WrapPhase(phaseX_ + frequencyX_ * step);
  phaseY_ = WrapPhase(phaseY_ + frequencyY_ * step);
  if (hadPulses && scene != nullptr) scene->OnFrameChanged();
}

// Adds up the pulses and the steady oscillation as two angles in degrees, then turns the target
// and up about the eye, which stays put. Each call also advances the per-call phases and the
// random state, so calling it twice in a frame gives two different views when such pulses exist.
void S3DCameraWiggleController::ModifyCamera(S3DScene * /*scene*/, S3DDynamicCamera *camera) {
  float h = 0, v = 0;
  for (std::unique_ptr<Pulse> &pulse : pulses_) {
    // Here frequency counts half turns per call, not cycles per second: 1 flips the sign of the
    // cosine every call, 0.5 moves it a quarter turn.
    if ((pulse->flags & pulseStepPerModify) != 0) {
      pulse->phaseX = static_cast<float>(WrapPhase(pulse->phaseX + kPi * pulse->frequencyX));
      pulse->phaseY = static_cast<float>(WrapPhase(pulse->phaseY + kPi * pulse->frequencyY));
    }
    // Falls linearly from 1 at the start to 0 at the end: a 2 second pulse after 0.5 seconds still
    // has 0.75 of its amplitude.
    const float fade = static_cast<float>(1 - pulse->elapsed / pulse->duration);
    // Horizontal is drawn before vertical; swapping the two would change the shake obtained from a
    // given state.
    const float x = (pulse->flags & pulseRandomHorizontal) != 0 ? static_cast<float>(NextRandom())
                                                                : std::cos(pulse->phaseX);
    h += pulse->amplitudeX * fade * x;
    const float y = (pulse->flags & pulseRandomVertical) != 0 ? static_cast<float>(NextRandom())
                                                              : std::cos(pulse->phaseY);
    v += pulse->amplitudeY * fade * y;
  }
  h = static_cast<float>(std::cos(phaseX_) * amplitudeX_) + h;
  v = static_cast<float>(std::cos(phaseY_) * amplitudeY_) + v;
  // Below a thousandth of a degree on both axes the view is left untouched, so an idle controller
  // adds no rounding drift.
  if (std::fabs(h) <= 0.001f && std::fabs(v) <= 0.001f) return;
  // NaN fails the comparisons above and arrives here, where it is stopped before reaching the
  // camera.
  if (!std::isfinite(h) || !std::isfinite(v)) return;
  const double *e = camera->LivePosition();
  double *t = camera->LiveTarget();
  double *u = camera->LiveTop();
  const double d[3] = {t[0] - e[0], t[1] - e[1], t[2] - e[2]};
  // The cross product of the line of sight and up: the sideways axis for the pitch. It is zero
  // when the two are parallel; TurnAbout then gives the identity and only the yaw remains.
  const double a[3] = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
  const double pitch = v * kPi / 180, yaw = h * kPi / 180;
  double P[9], Y[9], M[9], turned[3];
  TurnAbout(P, a, std::sin(pitch), std::cos(pitch));
  TurnAbout(Y, u, std::sin(yaw), std::cos(yaw));
  SceneMultiply(M, P, Y);
  SceneApply(turned, M, d);
  for (int i = 0; i < 3; ++i) t[i] = e[i] + turned[i];
  SceneApply(u, M, u);
}

S3DCameraOffsetController::S3DCameraOffsetController() : CameraController(L"camera_offset") {
  for (const C::ParameterDescriptor &entry : kOffsetEntries) AppendParameter(entry);
}

S3DSceneComposer::Matrix3 S3DCameraOffsetController::GetMatrixValue(int64_t index) {
  if (index != indexRotation) return CameraController::GetMatrixValue(index);
  S3DSceneComposer::Matrix3 value{};
  std::memcpy(value.m, rotation_, sizeof rotation_);
  return value;
}

void S3DCameraOffsetController::SetMatrixValue(int64_t index, const S3DSceneComposer::Matrix3 &value) {
  if (index != indexRotation) {
    CameraController::SetMatrixValue(index, value);
    return;
  }
  // A value that is not finite would leave every later view NaN: it is not taken.
  for (double m : value.m)
    if (!std::isfinite(m)) return;
  // Reached only when all nine numbers are finite, so a refused matrix leaves the old rotation
  // whole.
  std::memcpy(rotation_, value.m, sizeof rotation_);
}

S3DSceneComposer::Vector3 S3DCameraOffsetController::GetVectorValue(int64_t index) {
  if (index != indexOffset) return CameraController::GetVectorValue(index);
  S3DSceneComposer::Vector3 value{};
  std::memcpy(value.v, offset_, sizeof offset_);
  return value;
}

void S3DCameraOffsetController::SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) {
  if (index != indexOffset) {
    CameraController::SetVectorValue(index, value);
    return;
  }
  // All components are tested before any is copied, so one bad component keeps the entire old
  // offset.
  for (double v : value.v)
    if (!std::isfinite(v)) return;
  std::memcpy(offset_, value.v, sizeof offset_);
}

bool S3DCameraOffsetController::GetBooleanValue(int64_t index) {
  if (index != indexLevelOffset) return CameraController::GetBooleanValue(index);
  return (modeFlags_ & kLevelOffset) != 0;
}

void S3DCameraOffsetController::SetBooleanValue(int64_t index, bool value) {
  if (index != indexLevelOffset) {
    CameraController::SetBooleanValue(index, value);
    return;
  }
  modeFlags_ = value ? modeFlags_ | kLevelOffset : modeFlags_ & ~kLevelOffset;
}

// The rotation is always read in the view's own frame; the level flag affects the offset alone.
void S3DCameraOffsetController::ModifyCamera(S3DScene * /*scene*/, S3DDynamicCamera *camera) {
  ApplyCameraOffset(camera->LivePosition(), camera->LiveTarget(), camera->LiveTop(), rotation_, offset_, false,
                    (modeFlags_ & kLevelOffset) != 0);
}

S3DCameraRelationController::S3DCameraRelationController() : CameraController(L"camera_passive_relation") {
  AppendParameter(kRelationEntry);
}

S3DCameraRelationController::~S3DCameraRelationController() { space_.Detach(); }

// The downcast from SObject relies on both writers of space_, LinkSpace and Resolve, storing an
// MGLObject or null.
S3DCameraRelativeSpace *S3DCameraRelationController::GetLinkedSpace() const {
  SSystem::SObject *target = space_.GetTarget();
  return target != nullptr ? BSLCast<S3DCameraRelativeSpace>(static_cast<BSLObject *>(target)) : nullptr;
}

void S3DCameraRelationController::LinkSpace(S3DCameraRelativeSpace *space) {
  MGLObject *target = space != nullptr ? static_cast<MGLObject *>(static_cast<S3DScene::Space *>(space)) : nullptr;
  ScenePointReference(space_, target);
}

// Rewrites the link on every call, also with null when the owner, the composition or a matching
// space is absent. A link set through LinkSpace is therefore replaced too.
bool S3DCameraRelationController::Resolve() {
  S3DSceneComposer::ItemSerializer *owner = GetOwner();
  S3DSceneComposer::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr;
  S3DCameraRelativeSpace *found = nullptr;
  if (composition != nullptr && !spaceId_.IsEmpty()) {
    BSLObject *item = composition->FindItemByPath(spaceId_.GetWideCharArray());
    if (item != nullptr) found = BSLCast<S3DCameraRelativeSpace>(item);
  }
  ScenePointReference(space_, found != nullptr ? static_cast<MGLObject *>(static_cast<S3DScene::Space *>(found)) : nullptr);
  return found != nullptr;
}

const wchar_t *S3DCameraRelationController::GetStringValue(int64_t index) {
  if (index == indexRelCameraSpace) return spaceId_.GetWideCharArray();
  return CameraController::GetStringValue(index);
}

void S3DCameraRelationController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexRelCameraSpace) {
    CameraController::SetStringValue(index, text);
    return;
  }
  spaceId_ = text != nullptr ? SSystem::SString(text) : SSystem::SString();
  // The result is ignored: the id is kept even if nothing bears it yet, and CollectSequenceFlags
  // can look it up again later.
  Resolve();
}

// True means that the parameter offers choices; without an owner or composition the list is simply
// left as it came.
bool S3DCameraRelationController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexRelCameraSpace) return false;
  S3DSceneComposer::ItemSerializer *owner = GetOwner();
  if (S3DSceneComposer::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr)
    composition->ListItemIDs(choices, &S3DCameraRelativeSpace::kClassRecord, nullptr);
  return true;
}

uint32_t S3DCameraRelationController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  uint32_t flags = CameraController::CollectSequenceFlags(frame, item, request);
  // Resolves again only when bit 2 is requested, and reports the same bit if the id finds no
  // space. The test for an empty id comes first so that a link made by LinkSpace survives this
  // call.
  if ((request & 2) != 0 && !spaceId_.IsEmpty() && !Resolve()) flags |= 2;
  return flags;
}

// Does nothing while no space is linked.
void S3DCameraRelationController::ModifyCamera(S3DScene * /*scene*/, S3DDynamicCamera * /*camera*/) {
  if (S3DCameraRelativeSpace *space = GetLinkedSpace()) space->FollowReferenceCamera();
}

}  // namespace MovenaGL
