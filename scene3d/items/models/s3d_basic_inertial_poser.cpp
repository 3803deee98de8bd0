/*
 * Makes bones trail behind their pose by simulating a tip for each one and turning the bone
 * towards it. BindBones has to run first, since the stepping loops visit just the bones it found.
 * Step then captures, replays or integrates according to resetRequest and elapsed, and sets
 * elapsed back to zero. What carries over between frames is the BoneState: tip direction,
 * velocity, smoothed carried motion and the bone's last frame. The new pose must be on the bones
 * before Step, because the swing is multiplied onto their current local matrices.
 */
#include "scene3d/items/models/s3d_basic_inertial_poser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/skeleton/s3d_rotation_between_vectors.h"
#include "scene3d/scene/graph/s3d_frame.h"

namespace MovenaGL {

namespace {

constexpr double kPoserPi = 3.14159265358979323846;

double PoserLength(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
double PoserDot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool PoserFinite(const double *v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// M (b + B v), without the frame position.
void PoserTip(double out[3], const double m[9], const double b[3], const double B[9], const double v[3]) {
  double local[3];
  // B and b take the bone-space vector to model space first; M then turns the sum into global
  // axes.
  SceneApply(local, B, v);
  for (int i = 0; i < 3; ++i) local[i] += b[i];
  SceneApply(out, m, local);
}

// A setting from a file as the step may use it: no number falls back to the default.
double PoserSetting(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

void S3DBasicInertialPoser::BindBones() {
  if (boneNames.size() > kMaxBones) boneNames.resize(kMaxBones);
  // Clearing first drops pointers from an earlier binding. Entries with an empty name, or with no
  // model set, stay null and are skipped later.
  bones.assign(boneNames.size(), nullptr);
  if (states.size() != boneNames.size()) states.resize(boneNames.size(), BoneState{});
  if (model == nullptr) return;
  for (size_t i = 0; i < boneNames.size(); ++i) {
    if (boneNames[i].IsEmpty()) continue;
    SSystem::SString name(boneNames[i]);
    bones[i] = model->FindBone(name.GetWideCharArray());
  }
}

// Zeroing elapsed here sends the calling Step into its no-time branch, which writes back the local
// matrices stored below, so a reset frame shows the plain pose.
void S3DBasicInertialPoser::Capture(const double frameMatrix[9], const double framePosition[3]) {
  resetRequest = false;
  elapsed = 0;
  std::memcpy(currentMatrix, frameMatrix, sizeof currentMatrix);
  std::memcpy(currentPosition, framePosition, sizeof currentPosition);
  std::memcpy(previousMatrix, currentMatrix, sizeof currentMatrix);
  std::memcpy(previousPosition, currentPosition, sizeof currentPosition);
  std::fill(std::begin(spare), std::end(spare), 0.0);
  if (states.size() != boneNames.size()) states.resize(boneNames.size(), BoneState{});
  for (size_t i = 0; i < bones.size() && i < states.size(); ++i) {
    S3DModelBoneSpace *bone = bones[i];
    if (bone == nullptr) continue;
    BoneState &state = states[i];
    bone->CalcBoneTransformation(state.matrix, state.position);
    std::memcpy(state.direction, bone->boneHandle, sizeof state.direction);
    std::fill(std::begin(state.velocity), std::end(state.velocity), 0.0);
    std::fill(std::begin(state.unused6), std::end(state.unused6), 0.0);
    std::fill(std::begin(state.carried), std::end(state.carried), 0.0);
    std::fill(state.unused24, state.unused24 + 4, 0.0);
    std::memcpy(state.local, bone->GetMatrix(), sizeof state.local);
  }
}

void S3DBasicInertialPoser::Step(const double frameMatrix[9], const double framePosition[3], S3DModelBuffer *target) {
  if (resetRequest) Capture(frameMatrix, framePosition);
  const double dt = elapsed;
  // Written as a negated comparison so that a NaN time lands here too.
  if (!(dt >= 1e-7)) {
    // No time passed: the last result goes back over this frame's pose.
    for (size_t i = 0; i < bones.size() && i < states.size(); ++i)
      if (bones[i] != nullptr) bones[i]->SetMatrix(states[i].local);
    elapsed = 0;
    return;
  }
  // The old frame must be saved before it is overwritten: StepBone compares the two to find how
  // fast the motion carries a tip.
  std::memcpy(previousMatrix, currentMatrix, sizeof currentMatrix);
  std::memcpy(previousPosition, currentPosition, sizeof currentPosition);
  std::memcpy(currentMatrix, frameMatrix, sizeof currentMatrix);
  std::memcpy(currentPosition, framePosition, sizeof currentPosition);
  if (target != nullptr) {
    const double *base = target->rootTransform.GetPosition();
    const double offset[3] = {base[0] + target->rootTransform.boneOffset[0],
                              base[1] + target->rootTransform.boneOffset[1],
                              base[2] + target->rootTransform.boneOffset[2]};
    double moved[3];
    // The offset is turned by the frame alone, so this has to precede multiplying the root's own
    // rotation into currentMatrix.
    SceneApply(moved, currentMatrix, offset);
    for (int i = 0; i < 3; ++i) currentPosition[i] += moved[i];
    SceneMultiply(currentMatrix, currentMatrix, target->rootTransform.GetMatrix());
  }
  for (size_t i = 0; i < bones.size() && i < states.size(); ++i)
    if (bones[i] != nullptr) StepBone(bones[i], states[i], dt);
  elapsed = 0;
}

void S3DBasicInertialPoser::StepBone(S3DModelBoneSpace *bone, BoneState &state, double dt) {
  const double k = PoserSetting(hardness, 0.05) * 60;
  // Clamped to 0..1 so the damping power below can neither grow the velocity nor take a negative
  // base.
  const double a = std::clamp(1 - PoserSetting(attenuation, 0.2), 0.0, 1.0);
  const double push = PoserSetting(effect, 0.3);
  const double angle = PoserSetting(freeAngle, 5.0) * kPoserPi / 180;
  const double c0 = std::cos(angle), s0 = std::sin(angle);
  const double *M = currentMatrix;
  const double *t0 = bone->boneHandle;

  double B[9], b[3];
  bone->CalcBoneTransformation(B, b);
  double G[9];
  SceneMultiply(G, M, B);
  double X[3], X0[3];
  PoserTip(X, M, b, B, state.direction);
  PoserTip(X0, M, b, B, t0);

  double D[3] = {0, 0, 0};
  if (dt > 1e-5) {
    double before[3];
    // The same simulated direction is placed in the previous frame, so the difference from X is
    // motion of the carrier and not of the swing.
    PoserTip(before, previousMatrix, state.position, state.matrix, state.direction);
    // Longer steps weigh the new velocity more, up to one half from 0.025 s on. At dt = 1/60 the
    // weight is 1/3: with carried 0 and u = 3, carried becomes 1 and D is -2, a push against the
    // sudden motion. Under steady motion D fades to zero.
    const double w = std::min(dt / 0.05, 0.5);
    for (int i = 0; i < 3; ++i) {
      const double u = (X[i] - before[i]) / dt;
      state.carried[i] = w * u + (1 - w) * state.carried[i];
      D[i] = state.carried[i] - u;
    }
  }
  // The exponent makes decay independent of frame rate: with a = 0.8, one step of 1/30 s gives
  // 0.64, the same as two of 1/60 s.
  const double damping = std::pow(a, 60 * dt);
  double moved[3];
  for (int i = 0; i < 3; ++i) {
    // The tip moves with the velocity of the previous step; the new pull and push show from the
    // next step on.
    moved[i] = X[i] + state.velocity[i] * dt;
    state.velocity[i] = damping * (state.velocity[i] + k * (X0[i] - X[i]) + push * D[i]);
  }
  double inverse[9], Mb[3], relative[3], L[3];
  // Undoes G to bring the moved tip, taken relative to the bone's origin, back into the bone's
  // frame, where the cone is tested.
  SceneInverse(inverse, G);
  SceneApply(Mb, M, b);
  for (int i = 0; i < 3; ++i) relative[i] = moved[i] - Mb[i];
  SceneApply(L, inverse, relative);

  const double length = PoserLength(L);
  const double handle = PoserLength(t0);
  if (length > 0 && std::isfinite(length)) {
    double t[3] = {t0[0], t0[1], t0[2]};
    if (handle > 0)
      for (double &c : t) c /= handle;
    const double c = PoserDot(t, L) / length;
    // A smaller cosine means a wider angle. With the default 5 degrees c0 is about 0.996, so a tip
    // 10 degrees off (0.985) is pulled back to the cone's edge, in the same plane and at the same
    // length.
    if (c < c0) {
      double P[3];
      for (int i = 0; i < 3; ++i) P[i] = L[i] / length - c * t[i];
      const double pl = PoserLength(P);
      if (pl > 0)
        for (double &p : P) p /= pl;
      for (int i = 0; i < 3; ++i) L[i] = length * (c0 * t[i] + s0 * P[i]);
      double tip[3], away[3];
      PoserTip(tip, M, b, B, L);
      for (int i = 0; i < 3; ++i) away[i] = tip[i] - X0[i];
      const double al = PoserLength(away);
      if (al > 0) {
        for (double &e : away) e /= al;
        const double along = PoserDot(state.velocity, away);
        // Removes the velocity along the line from the posed tip to the clamped one, so speed does
        // not build up against the cone while sliding around it remains.
        for (int i = 0; i < 3; ++i) state.velocity[i] -= along * away[i];
      }
    }
    // Rescaled to the handle's length: the bone swings but does not stretch.
    for (int i = 0; i < 3; ++i) state.direction[i] = L[i] * handle / length;
  }
  // A singular frame or a wild setting must not leave numbers that spread: start the tip over.
  if (!PoserFinite(state.direction, 3) || !PoserFinite(state.velocity, 3) || !PoserFinite(state.carried, 3)) {
    std::memcpy(state.direction, t0, sizeof state.direction);
    std::fill(std::begin(state.velocity), std::end(state.velocity), 0.0);
    std::fill(std::begin(state.carried), std::end(state.carried), 0.0);
  }
  // Stored after the carried velocity was measured, as that still needed the previous step's
  // frame.
  std::memcpy(state.matrix, B, sizeof B);
  std::memcpy(state.position, b, sizeof b);

  double R[9];
  S3DMakeRotationBetweenVectors(R, t0, state.direction);
  double local[9];
  // R stands on the right, so it turns the handle within the bone's own frame before the posed
  // rotation applies.
  SceneMultiply(local, bone->GetMatrix(), R);
  // On a non-finite result the bone keeps its pose and state.local its last good value.
  if (!PoserFinite(local, 9)) return;
  std::memcpy(state.local, local, sizeof local);
  bone->SetMatrix(local);
}

}  // namespace MovenaGL
