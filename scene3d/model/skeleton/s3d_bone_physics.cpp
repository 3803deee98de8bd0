// The bone physics step: each physics bone's handle tip moves with a velocity under gravity, the
// model's movement and the medium, springs back towards its target, keeps to its stretch and
// angle limits and is pushed out of colliders; the bone's orientation then follows the tip.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/skeleton/s3d_rotation_between_vectors.h"
#include "scene3d/model/skeleton/s3d_skeleton_math.h"
#include "scene3d/scene/collision/s3d_collider.h"
#include "scene3d/scene/collision/s3d_collision.h"

namespace MovenaGL {

namespace {

using namespace Skeleton;

// (a ⊗ b), w first.
void QuaternionProduct(const double a[4], const double b[4], double out[4]) {
  // The product is built in a local array because out may be one of the inputs: TargetHandle
  // passes q as both a and out.
  const double r[4] = {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
                       a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
                       a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
                       a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
  std::memcpy(out, r, sizeof(r));
}

void NormaliseQuaternion(double q[4]) {
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // A quaternion shorter than 1e-10 has no usable direction, so it is left as it is instead of
  // being divided by almost nothing.
  if (length >= 1e-10) {
    for (int i = 0; i < 4; ++i) q[i] /= length;
  }
}

// Running totals of one sphere query. The points are divided by count afterwards; the normals are
// not, since their sum is rescaled to unit length.
struct ContactSum {
  double point[3] = {0, 0, 0};
  double normal[3] = {0, 0, 0};
  uint64_t count = 0;
  double radius = 0;
};

// Takes every contact the query meets and lets it go on.
int AccumulateContact(S3DCollider::Result &result, const float point[3], const float normal[3],
                      S3DCollider::ColliderObject *object, uint64_t) {
  auto *sum = static_cast<ContactSum *>(result.filterContext);
  // A contact comes in the frame of the shape met; the sum is kept in the queried set's.
  S3DCollision::HitObjectFrame frame;
  S3DCollision::GetHitObjectFrame(frame, result, object);
  double p[3], n[3];
  for (int i = 0; i < 3; ++i) {
    const float *row = frame.frame + 4 * i;
    p[i] = row[0] * point[0] + row[1] * point[1] + row[2] * point[2] + frame.translation[i];
    n[i] = row[0] * normal[0] + row[1] * normal[1] + row[2] * normal[2];
  }
  // Unit length is restored after the frame's matrix so that the radius offset below is a true
  // distance. A zero normal stays zero and shifts the point by nothing.
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length > 0)
    for (double &c : n) c /= length;
  for (int i = 0; i < 3; ++i) {
    // Moves the contact out along its normal to where the sphere's centre would just touch: a
    // contact at height 0 with an upward normal and radius 2 adds height 2.
    sum->point[i] += p[i] + n[i] * sum->radius;
    sum->normal[i] += n[i];
  }
  ++sum->count;
  return 1;
}

// The rest direction the effective bones turn the handle towards.
void TargetHandle(S3DModelBoneSpace *bone, const double P[9], double H[3]) {
  std::memcpy(H, bone->boneHandle, sizeof(double) * 3);
  if (!(bone->boneFlags & S3DModelBoneSpace::bonePhysics) || bone->effectiveBones.empty() || !bone->modelBuffer) {
    return;
  }
  double q[4] = {1, 0, 0, 0};
  for (const auto &effective : bone->effectiveBones) {
    const std::wstring name(effective.name.GetText(), effective.name.GetText() + effective.name.GetLength());
    const auto *entry = bone->modelBuffer->boneIndex.FindEntry(name.c_str());
    S3DModelBoneSpace *other = entry != nullptr ? entry->object : nullptr;
    S3DModelBoneSpace *parent = other != nullptr ? other->GetParentBone() : nullptr;
    // A name that finds no bone, or a bone without a parent, adds no turn.
    if (parent == nullptr) continue;
    double Pe[9], pe[3];
    parent->CalcBoneTransformation(Pe, pe);
    double a[3], turned[3], b[3];
    // a is the other bone's handle without its own matrix and b the handle with it, both in model
    // orientation, so the step from a to b is what that bone currently does. The weight takes part
    // of it: 0 leaves the target at a and gives no turn, 1 takes the whole.
    Apply3(Pe, other->boneHandle, a);
    Apply3(other->GetMatrix(), other->boneHandle, turned);
    Apply3(Pe, turned, b);
    double target[3];
    for (int i = 0; i < 3; ++i) target[i] = a[i] + effective.weight * (b[i] - a[i]);
    double Q[9], qe[4];
    S3DMakeRotationBetweenVectors(Q, a, target);
    QuaternionOfMatrix(Q, qe);
    QuaternionProduct(q, qe, q);
  }
  NormaliseQuaternion(q);
  double R[9], Pinv[9], v[3];
  S3DQuaternionToMatrix(R, q);
  // The collected turn is in model orientation, so the handle goes out through P, is turned, and
  // comes back through the inverse of P.
  Inverse3(P, Pinv);
  Apply3(P, bone->boneHandle, v);
  Apply3(R, v, v);
  Apply3(Pinv, v, H);
}

}  // namespace

// Writes the bone's matrix from the turn between the two handles and the ratio of their lengths.
// At full weight the old matrix is replaced; below that it is blended with the old one and handle
// is overwritten with the blended tip. Callers pass physicsState.handle, so the next step then
// starts from the pose actually shown.
void S3DModelBoneSpace::ApplyHandle(double weight, const double restHandle[3], double handle[3]) {
  double Q[9];
  S3DMakeRotationBetweenVectors(Q, restHandle, handle);
  const double rest = Norm3(restHandle);
  // A rest handle of length 2 and a handle of length 3 give 1.5; a rest handle without length
  // gives no stretch.
  const double s = rest > 0 ? Norm3(handle) / rest : 1.0;
  double *M = SpaceInfo::matrix;
  if (weight >= 0.99999) {
    double stretch[9];
    S3DMakeStretchAlong(stretch, s, handle);
    Product3(Q, stretch, M);
    return;
  }
  // M still holds the old orientation here. Both the quaternion and the moved handle below must be
  // read from it before Product3 overwrites it.
  double qm[4], qq[4], q[4];
  QuaternionOfMatrix(M, qm);
  QuaternionOfMatrix(Q, qq);
  for (int i = 0; i < 4; ++i) q[i] = (1 - weight) * qm[i] + weight * qq[i];
  NormaliseQuaternion(q);
  double R[9], moved[3], direction[3], stretch[9];
  S3DQuaternionToMatrix(R, q);
  Apply3(M, restHandle, moved);
  for (int i = 0; i < 3; ++i) direction[i] = (1 - weight) * restHandle[i] + weight * moved[i];
  // The stretch fades with the weight as well: s = 1.5 at weight 0.5 gives 1.25.
  S3DMakeStretchAlong(stretch, s * weight + (1 - weight), direction);
  Product3(R, stretch, M);
  Apply3(M, restHandle, handle);
}

void S3DModelBoneSpace::ApplyHandles(S3DModelBoneSpace *bone, const double *) { ApplyHandlesAt(bone, 0); }

void S3DModelBoneSpace::ApplyHandlesAt(S3DModelBoneSpace *bone, uint32_t depth) {
  if (bone == nullptr || depth >= kMaxBoneDepth) return;
  // Only bonePhysics is tested, so a suspended bone also gets its stored handle applied here,
  // whereas StepPhysicsAt leaves the matrix of such a bone alone.
  if (bone->boneFlags & bonePhysics) bone->ApplyHandle(bone->physicsWeight, bone->boneHandle, bone->physicsState.handle);
  bone->ForEachChildBone([&](S3DModelBoneSpace *child) { ApplyHandlesAt(child, depth + 1); });
}

void S3DModelBoneSpace::StepPhysics(double dt, S3DModelBoneSpace *bone, const PhysicsFrame &frame,
                                    const S3DPhysMaterialParam &parameters, const double parentMatrix[9],
                                    const double parentPosition[3], const PhysicsCollisionContext *context) {
  // The step divides by dt, so a tiny, negative or NaN value only reapplies the stored handles.
  // Written as a negation so that NaN is caught too.
  if (!(dt > 1e-7)) {
    ApplyHandles(bone, parentMatrix);
    return;
  }
  StepPhysicsAt(dt, bone, frame, parameters, parentMatrix, parentPosition, context, 0);
}

void S3DModelBoneSpace::StepPhysicsAt(double dt, S3DModelBoneSpace *bone, const PhysicsFrame &frame,
                                      const S3DPhysMaterialParam &k, const double P[9], const double p[3],
                                      const PhysicsCollisionContext *context, uint32_t depth) {
  if (bone == nullptr || depth >= kMaxBoneDepth) return;
  PhysicsState &state = bone->physicsState;
  double B[9];
  // Taken from the matrix as it stands on entry. The conversions, the collision test and the
  // children all use this B, not the matrix ApplyHandle writes at the end.
  Product3(P, bone->GetMatrix(), B);
  double t[3];
  for (int i = 0; i < 3; ++i) t[i] = bone->SpaceInfo::position[i] + bone->boneOffset[i];
  double origin[3];  // the bone's model position
  Apply3(P, t, origin);
  for (int i = 0; i < 3; ++i) origin[i] += p[i];

  double H[3];
  TargetHandle(bone, P, H);

  if ((bone->boneFlags & (bonePhysics | bonePhysicsSuspended)) == bonePhysics) {
    double Binv[9];
    Inverse3(B, Binv);
    double *h = state.handle;
    double *v = state.velocity;

    // The parent's last and present positions, each carried through the model matrix of its own
    // frame, so movement of the whole model counts as well as movement inside it.
    double before[3], now[3];
    Apply3(frame.previousMatrix, state.parentPosition, before);
    Apply3(frame.currentMatrix, p, now);
    double change[3];
    for (int i = 0; i < 3; ++i) {
      const double moved = (before[i] + frame.previousPosition[i]) - (now[i] + frame.currentPosition[i]);
      // The parent's velocity, with its sign reversed, is smoothed by an eighth per step, and only
      // the change of the smoothed value reaches the tip. From rest, a move of 1 in dt = 0.1 gives
      // -10 raw and -1.25 smoothed; at a steady speed the change dies away and the tip stops
      // lagging.
      const double smoothed = 0.875 * state.movement[i] + 0.125 * moved / dt;
      change[i] = smoothed - state.movement[i];
      state.previousMovement[i] = state.movement[i];
      state.movement[i] = smoothed;
    }
    // Must follow the loop above, which needs the position of the last step.
    std::memcpy(state.parentMatrix, P, sizeof(state.parentMatrix));
    std::memcpy(state.parentPosition, p, sizeof(state.parentPosition));

    // Gravity is an acceleration and takes dt; change is already a difference of velocities and
    // does not.
    for (int i = 0; i < 3; ++i) v[i] += (frame.gravity[i] * dt + change[i]) * k.effect;

    const double L = Norm3(h);
    const double L0 = Norm3(H);
    // A collapsed handle borrows the target's direction so that the spring can open it again.
    double unit[3] = {0, 0, 0};
    if (L > 0) {
      for (int i = 0; i < 3; ++i) unit[i] = h[i] / L;
    } else if (L0 > 0) {
      for (int i = 0; i < 3; ++i) unit[i] = H[i] / L0;
    }
    const bool longer = L >= L0;
    // The factor 60 * dt is 1 at sixty steps a second, so the spring scales with the step length.
    const double spring = (longer ? k.elasticity : k.shrinkable) * 60 * dt;
    const double limit = (longer ? k.max_stretch : k.min_stretch) * L0;
    double f = spring * (L0 - L);
    // At or past the limit the handle is set onto it and the force is taken from there. With L0 =
    // 2 and max_stretch = 1.5 the limit is 3: a length of 3.4 becomes 3 and f is -1 times spring,
    // pulling inward.
    if (longer ? L >= limit : L <= limit) {
      for (int i = 0; i < 3; ++i) h[i] = unit[i] * limit;
      f = spring * (L0 - limit);
    }

    // Attenuation is the share of velocity lost per second: 0.75 over dt = 0.5 leaves 0.25^0.5 =
    // 0.5.
    const double damp = std::pow(1 - k.attenuation, dt);
    const double hardness = k.hardness > 0 ? std::min(k.hardness, 0.99) * 60 * dt * damp : 0;
    double u[3];
    Apply3(Binv, v, u);
    // Dividing by dt turns the hardness share of the gap to H into the velocity that closes that
    // share within this step.
    for (int i = 0; i < 3; ++i) u[i] += unit[i] * f - (h[i] - H[i]) * hardness / dt;
    Apply3(B, u, v);
    // Only the velocity relative to the medium decays, so the tip settles to the medium's speed:
    // 10 in a medium of 2 with damp 0.5 becomes 6.
    for (int i = 0; i < 3; ++i) v[i] = damp * (v[i] - frame.mediumVelocity[i]) + frame.mediumVelocity[i];

    double step[3], local[3];
    for (int i = 0; i < 3; ++i) step[i] = v[i] * dt;
    Apply3(Binv, step, local);
    for (int i = 0; i < 3; ++i) h[i] += local[i];
    const double length = Norm3(h);
    // std::clamp requires the lower bound not to exceed the upper, hence the std::max for
    // materials whose min_stretch is above max_stretch.
    const double clamped = std::clamp(length, k.min_stretch * L0, std::max(k.min_stretch, k.max_stretch) * L0);
    if (length > 0 && clamped != length) {
      for (int i = 0; i < 3; ++i) h[i] *= clamped / length;
    }

    // A contact sets the countdown to 4 and later steps run it down, while contactPush is non-zero
    // only in a step that has a contact.
    if (state.contactCountdown != 0) --state.contactCountdown;
    std::memset(state.contactPush, 0, sizeof(state.contactPush));

    if (!(bone->boneFlags & boneNoCollision) && context != nullptr && context->collider != nullptr) {
      double tip[3], inCollider[3];
      Apply3(B, h, tip);
      for (int i = 0; i < 3; ++i) tip[i] += origin[i];
      Apply3(context->matrix, tip, inCollider);
      for (int i = 0; i < 3; ++i) inCollider[i] += context->position[i];
      ContactSum sum;
      sum.radius = k.collision_radius;
      S3DCollider::Result result;
      result.Reset();
      // Sets the low 22 bits and puts the group above them: group 3 gives 0xFFFFFF. The casts to
      // 64 bits keep the shifted values from being cut off.
      result.includeClasses = (uint64_t{context->group} << 22) | ((uint64_t{1} << 22) - 1);
      if (k.ex_flags1 & 0x10000) result.includeClasses |= uint64_t{k.ex_flags1 & 0x3f} << 38;
      result.filter = AccumulateContact;
      result.filterContext = &sum;
      const bool hit = context->collider->HitTestSphere(inCollider, result, static_cast<float>(k.collision_radius));
      // A hit that never reached the filter is taken from the result itself as a single contact,
      // with the same radius offset.
      if (sum.count == 0 && hit) {
        for (int i = 0; i < 3; ++i) {
          sum.point[i] = result.worldPoint[i] + result.worldNormal[i] * k.collision_radius;
          sum.normal[i] = result.worldNormal[i];
        }
        sum.count = 1;
      }
      if (sum.count > 0) {
        // The contact changes only the handle's direction. The averaged centre is taken back from
        // collider to model to bone frame, and the old length is put on it, so the stretch limits
        // still hold.
        const double before[3] = {h[0], h[1], h[2]};
        const double beforeLength = Norm3(h);
        double average[3], model[3], relative[3], direction[3];
        for (int i = 0; i < 3; ++i) average[i] = sum.point[i] / static_cast<double>(sum.count) - context->position[i];
        Apply3(context->inverse, average, model);
        for (int i = 0; i < 3; ++i) relative[i] = model[i] - origin[i];
        Apply3(Binv, relative, direction);
        const double dl = Norm3(direction);
        if (dl > 0) {
          for (int i = 0; i < 3; ++i) h[i] = direction[i] / dl * beforeLength;
        }
        double n[3];
        Apply3(context->inverse, sum.normal, n);
        const double nl = Norm3(n);
        if (nl > 0) {
          for (double &c : n) c /= nl;
        }
        const double friction = std::pow(k.frictional_resistance, 60 * dt);
        const double into = std::max(Dot3(v, n), 0.0);
        for (int i = 0; i < 3; ++i) v[i] = (v[i] - into * n[i]) * friction;
        double moved[3], push[3];
        // The shift of the handle expressed as a velocity, so that the tip carries on from the
        // push in the next step.
        for (int i = 0; i < 3; ++i) moved[i] = (k.effect / dt) * friction * (h[i] - before[i]);
        Apply3(P, moved, push);
        for (int i = 0; i < 3; ++i) v[i] += push[i];
        std::memcpy(state.contactPush, push, sizeof(push));
        std::memcpy(state.contactNormal, n, sizeof(n));
        state.contactCountdown = 4;
      }
    }

    const double hl = Norm3(h);
    if (k.limited_angle > 0 && hl > 0 && L0 > 0) {
      const double wp = bone->previousPhysicsWeight;
      // The limit opens as the weight falls: limited_angle 120 allows 60 degrees at weight 1 but
      // 180 - 30 = 150 degrees at weight 0.5.
      const double maxAngle = (180.0 - k.limited_angle * wp * wp) * M_PI / 180.0;
      double hu[3], Hu[3];
      for (int i = 0; i < 3; ++i) {
        hu[i] = h[i] / hl;
        Hu[i] = H[i] / L0;
      }
      const double c = Dot3(hu, Hu);
      if (c < std::cos(maxAngle)) {
        double e[3];
        // e is the part of the handle's direction square to the target. The handle is laid back on
        // the limit cone in the same plane with its length kept; one pointing exactly opposite has
        // no such plane and stays.
        for (int i = 0; i < 3; ++i) e[i] = hu[i] - c * Hu[i];
        const double el = Norm3(e);
        if (el > 0) {
          for (int i = 0; i < 3; ++i) h[i] = hl * (std::cos(maxAngle) * Hu[i] + std::sin(maxAngle) * e[i] / el);
        }
      }
    }
    bone->ApplyHandle(bone->physicsWeight, bone->boneHandle, h);
  }

  // Recorded for bones that were not stepped too, so that a bone whose physics resumes measures
  // its movement from the last frame and not from an old place.
  std::memcpy(state.parentMatrix, P, sizeof(state.parentMatrix));
  std::memcpy(state.parentPosition, p, sizeof(state.parentPosition));
  bone->ForEachChildBone([&](S3DModelBoneSpace *child) {
    StepPhysicsAt(dt, child, frame, child->physics, B, origin, context, depth + 1);
  });
}

}  // namespace MovenaGL
