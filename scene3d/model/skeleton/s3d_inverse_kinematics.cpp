// Inverse kinematics on a chain of bones, joint by joint from the tip upward: each joint and its
// parent are placed as a two-bone limb by the law of cosines, within bend limits and towards a
// preferred bend side, and the tip bone is turned towards the target rotation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/skeleton/s3d_gimbal_twist.h"
#include "scene3d/model/skeleton/s3d_rotation_between_vectors.h"
#include "scene3d/model/skeleton/s3d_skeleton_math.h"

namespace MovenaGL {

namespace {

using namespace Skeleton;

// The twist measure of an orientation in the frame's first two axes.
void TwistOf(const double x[9], const double e1[3], const double e2[3], double z[2]) {
  // A turn about the frame's third axis rotates z by the same angle and keeps its length, so the
  // angle between two such measures is the twist between the orientations. With e1 = y and e2 = x
  // the identity gives (0, 2).
  const double c0[3] = {x[0], x[3], x[6]};
  const double c1[3] = {x[1], x[4], x[7]};
  z[0] = Dot3(c0, e1) - Dot3(c1, e2);
  z[1] = Dot3(c0, e2) + Dot3(c1, e1);
}

// The tip point, the offset carried by the tip's model frame.
void TipPoint(S3DModelBoneSpace *tip, const double offset[3], double point[3]) {
  double m[9], p[3];
  tip->CalcBoneTransformation(m, p);
  Apply3(m, offset, point);
  for (int i = 0; i < 3; ++i) point[i] += p[i];
}

}  // namespace

void S3DApplyGimbalTwist(double out[9], double weight, const double targetRotation[9], const double m[9],
                         const double axis[3]) {
  double M[9];
  // The copy lets out and m be the same array, and out already holds the answer for the early
  // returns.
  std::memcpy(M, m, sizeof(M));
  std::memcpy(out, M, sizeof(M));
  if (weight <= 0.01) return;
  double e1[3] = {0, 1, 0}, e2[3] = {1, 0, 0}, e3[3] = {0, 0, 1};
  const double length = Norm3(axis);
  if (length > 1e-10) {
    for (int i = 0; i < 3; ++i) e3[i] = axis[i] / length;
    const double horizontal = std::hypot(axis[0], axis[2]);
    if (horizontal > 1e-10) {
      // e2 is horizontal and square to the axis, e1 is square to both. The axis (0, 0, 2) gives e2
      // = (1, 0, 0) and e1 = (0, 1, 0), the same frame a zero axis falls back to.
      e2[0] = axis[2] / horizontal;
      e2[1] = 0;
      e2[2] = -axis[0] / horizontal;
      e1[0] = -axis[1] * axis[0] / (length * horizontal);
      e1[1] = (axis[0] * axis[0] + axis[2] * axis[2]) / (length * horizontal);
      e1[2] = -axis[1] * axis[2] / (length * horizontal);
    } else {
      // Straight up or down: e1 completes the frame (e3 × e2).
      e1[0] = e3[1] * e2[2] - e3[2] * e2[1];
      e1[1] = e3[2] * e2[0] - e3[0] * e2[2];
      e1[2] = e3[0] * e2[1] - e3[1] * e2[0];
    }
  }
  double zm[2], zr[2];
  TwistOf(M, e1, e2, zm);
  TwistOf(targetRotation, e1, e2, zr);
  const double lm = std::hypot(zm[0], zm[1]);
  const double lr = std::hypot(zr[0], zr[1]);
  // The measures are at most 2 long for rotations; a short one has no dependable angle, so no
  // twist is added.
  if (lm < 0.25 || lr < 0.25) return;
  const double cm = zm[0] / lm, sm = zm[1] / lm, cr = zr[0] / lr, sr = zr[1] / lr;
  // Cosine and sine of the angle of m's twist minus the target's.
  double cosine = cm * cr + sm * sr;
  double sine = sm * cr - cm * sr;
  if (weight < 1) {
    const bool negative = sine < 0;
    // The weight blends the cosine, not the angle: a twist of 90 degrees at weight 0.5 gives
    // cosine 0.5, which is 60 degrees. The sine is rebuilt to fit, with its sign kept, and
    // std::max absorbs rounding below zero.
    cosine = 1 - (1 - cosine) * weight;
    sine = std::sqrt(std::max(0.0, 1 - cosine * cosine));
    if (negative) sine = -sine;
  }
  // K = F·T·Fᵀ with F's columns e1, e2, e3. That frame is left-handed (e1 × e2 = −e3), so the
  // turn in it is taken the way that brings the twist onto the target's.
  const double F[9] = {e1[0], e2[0], e3[0], e1[1], e2[1], e3[1], e1[2], e2[2], e3[2]};
  const double Ft[9] = {e1[0], e1[1], e1[2], e2[0], e2[1], e2[2], e3[0], e3[1], e3[2]};
  const double T[9] = {cosine, sine, 0, -sine, cosine, 0, 0, 0, 1};
  double K[9];
  Product3(F, T, K);
  Product3(K, Ft, K);
  Product3(K, M, out);
}

double S3DModelBoneSpace::LimitCosine() const {
  // A limit of 60 degrees gives 0.5. Without the flag, -1 lets every bend pass.
  return (ik.flags & ikMaxBent) ? std::cos(ik.maxBent * M_PI / 180.0) : -1.0;
}

// Stores a model orientation as the bone's local matrix and answers whether it kept within the
// bend limit. The bend is the angle between the handle and the handle turned by the local matrix;
// beyond the limit the whole local rotation is scaled back.
bool S3DModelBoneSpace::SetModelOrientationLimited(double limitCosine, const double modelOrientation[9]) {
  double L[9];
  if (S3DModelBoneSpace *parent = GetParentBone()) {
    double pm[9], pp[3], inverse[9];
    parent->CalcBoneTransformation(pm, pp);
    Inverse3(pm, inverse);
    Product3(inverse, modelOrientation, L);
  } else {
    std::memcpy(L, modelOrientation, sizeof(L));
  }
  std::memcpy(SpaceInfo::matrix, L, sizeof(L));
  double h[3] = {boneHandle[0], boneHandle[1], boneHandle[2]};
  const double hl = Norm3(h);
  if (hl > 0) {
    for (double &c : h) c /= hl;
  }
  double turned[3];
  Apply3(L, h, turned);
  const double tl = Norm3(turned);
  if (tl > 0) {
    for (double &c : turned) c /= tl;
  }
  const double d = Dot3(h, turned);
  // The unlimited matrix is already stored. The second test also lets a nearly straight bone
  // through, whose tiny angle would otherwise be a divisor below.
  if (d >= limitCosine || d >= 0.99999) return true;
  double q[4];
  QuaternionOfMatrix(L, q);
  // The share of the rotation to keep, limit angle over actual angle: 60 against 90 degrees keeps
  // two thirds, measured from the identity.
  const double t = std::acos(std::clamp(limitCosine, -1.0, 1.0)) / std::acos(std::clamp(d, -1.0, 1.0));
  const double identity[4] = {1, 0, 0, 0};
  double scaled[4];
  S3DQuaternionSlerp(scaled, identity, q, t);
  S3DQuaternionToMatrix(SpaceInfo::matrix, scaled);
  return false;
}

bool S3DModelBoneSpace::RotateToward(double limitCosine, double gimbalWeight, const double from[3],
                                     const double to[3], const double targetRotation[9]) {
  double M[9], p[3];
  CalcBoneTransformation(M, p);
  // Only directions from the bone's own position count, so from and to may lie at different
  // distances.
  const double a[3] = {from[0] - p[0], from[1] - p[1], from[2] - p[2]};
  const double b[3] = {to[0] - p[0], to[1] - p[1], to[2] - p[2]};
  double Q[9], QM[9], O[9];
  S3DMakeRotationBetweenVectors(Q, a, b);
  Product3(Q, M, QM);
  // The twist turns about b, the direction just aimed at, so it does not disturb the aim. The bend
  // limit comes last and may.
  S3DApplyGimbalTwist(O, gimbalWeight, targetRotation, QM, b);
  return SetModelOrientationLimited(limitCosine, O);
}

void S3DModelBoneSpace::OperateInverseKinematics(const double T[3], const double R[9], const double o[3],
                                                 int64_t n, double wIK, double wG, double wTip) {
  // n is the number of joints to work on: 0 skips the chain and leaves only the tip's turn, and a
  // negative n never matches the count, so the chain runs to a terminating bone or the root.
  if (n != 0) {
    S3DModelBoneSpace *child = this;
    S3DModelBoneSpace *parent = GetParentBone();
    for (int64_t count = 1; parent != nullptr && count <= kMaxBoneDepth; ++count) {
      const float *bend = child->ik.bendDirection;
      const double bendLength2 = double{bend[0]} * bend[0] + double{bend[1]} * bend[1] + double{bend[2]} * bend[2];
      if ((child->ik.flags & ikParentAxis) && bendLength2 > 1e-7) {
        const double l = std::sqrt(bendLength2);
        const double a[3] = {bend[0] / l, bend[1] / l, bend[2] / l};
        double Mp[9], pp[3], P[3], target[3];
        parent->CalcBoneTransformation(Mp, pp);
        TipPoint(this, o, P);
        for (int i = 0; i < 3; ++i) {
          P[i] -= pp[i];
          target[i] = T[i] - pp[i];
        }
        // Removing the parts along the axis leaves both vectors in the plane square to it, so the
        // turn between them is a turn about that axis, like a hinge.
        const double pa = Dot3(P, a), ta = Dot3(target, a);
        for (int i = 0; i < 3; ++i) {
          P[i] -= pa * a[i];
          target[i] -= ta * a[i];
        }
        double Q[9], G[9];
        S3DMakeRotationBetweenVectors(Q, P, target);
        Product3(Q, Mp, G);
        parent->SetModelOrientationLimited(parent->LimitCosine(), G);
      }
      if ((parent->ik.flags & ikTerminate) || count == n) break;
      child = parent;
      parent = parent->GetParentBone();
    }

    bool finished = false;
    // When no joint settles the target, a second run starts again next to the tip with full
    // weights, from the pose the first run left.
    for (int run = 0; run < 2 && !finished; ++run) {
      double wg = wG, wk = wIK;
      int64_t counter = 0;
      S3DModelBoneSpace *J = GetParentBone();
      for (uint32_t steps = 0; J != nullptr && !(J->boneFlags & boneTrackPosition) && steps < kMaxBoneDepth;
           ++steps) {
        double P[3];
        TipPoint(this, o, P);
        const double cJ = J->LimitCosine();
        S3DModelBoneSpace *A = J->GetParentBone();
        if (A == nullptr) {
          // The handle's tip in model space: the joint's own frame carries it.
          double Mj[9], pj[3], from[3];
          J->CalcBoneTransformation(Mj, pj);
          Apply3(Mj, J->boneHandle, from);
          for (int i = 0; i < 3; ++i) from[i] += pj[i];
          // A joint without a parent has no limb to form, so it is simply aimed at the target, and
          // this ends the search even if the limit cut the turn short.
          J->RotateToward(cJ, wg, from, T, R);
          finished = true;
          break;
        }
        double Ma[9], pa[3], Mj[9], pj[3];
        A->CalcBoneTransformation(Ma, pa);
        J->CalcTransformationFrom(A, Ma, pa, Mj, pj);
        const double cA = A->LimitCosine();
        double toTip[3], upper[3], reach[3];
        for (int i = 0; i < 3; ++i) {
          toTip[i] = P[i] - pj[i];
          upper[i] = pj[i] - pa[i];
          reach[i] = T[i] - pa[i];
        }
        const double a = Norm3(toTip), b = Norm3(upper), d = Norm3(reach);
        // The target is out of the limb's reach, so both bones are aimed at it. The parent turns
        // first because that moves the joint and the tip, whose position is then read afresh.
        if (a + b <= d) {
          A->RotateToward(cA, 0, pj, T, R);
          double tm[9], tipPosition[3];
          CalcBoneTransformation(tm, tipPosition);
          J->RotateToward(cJ, wg, tipPosition, T, R);
        } else {
          const double k = 1 - 2 * (J->ik.weight * wk);
          // Distance from the parent to the foot of the joint on the line to the target, by the
          // law of cosines. Lengths a = 3, b = 4, d = 5 give x = 3.2 and a height h of 2.4.
          double x = (b * b + d * d - a * a) / (2 * d);
          const double m = std::min(a, b);
          // k bounds how far the limb may fold when a bone is longer than the reach. With a = b =
          // 2, d = 1 and k = 0.5, x = 0.5 is below b * k = 1, so x becomes 1. The tip then misses
          // the target, and ok sends the work on to the next joint.
          const bool ok = std::max(a, b) <= d || b * k <= x;
          if (!ok) x = k * m;
          const double h = std::sqrt(std::max(0.0, b * b - x * x));
          double u[3];
          for (int i = 0; i < 3; ++i) u[i] = d > 0 ? reach[i] / d : reach[i];
          double N[3];
          const float *bend = J->ik.bendDirection;
          const double bendLength2 =
              double{bend[0]} * bend[0] + double{bend[1]} * bend[1] + double{bend[2]} * bend[2];
          if ((J->ik.flags & ikBendDirection) && bendLength2 > 1e-7) {
            for (int i = 0; i < 3; ++i) N[i] = bend[i];
          } else {
            const double along = Dot3(upper, u);
            double side[3];
            // Without a given bend direction the joint keeps to the side it is on: D below
            // subtracts h * N, so N points away from that side. A straight limb has no side and
            // takes a column of the parent's matrix instead.
            for (int i = 0; i < 3; ++i) side[i] = upper[i] - along * u[i];
            if (Dot3(side, side) >= 1e-8) {
              for (int i = 0; i < 3; ++i) N[i] = -side[i];
            } else {
              for (int i = 0; i < 3; ++i) N[i] = -Ma[i * 3 + 2];
            }
          }
          double G[9];
          S3DApplyGimbalTwist(G, wg, R, Ma, reach);
          Apply3(G, N, N);
          // N must be square to the line to the target, or the joint's new place would not lie at
          // distance b from the parent: 3.2 along and 2.4 aside give 4.
          const double nu = Dot3(N, u);
          for (int i = 0; i < 3; ++i) N[i] -= nu * u[i];
          const double nl = Norm3(N);
          if (nl > 0) {
            for (double &c : N) c /= nl;
          }
          double D[3];
          for (int i = 0; i < 3; ++i) D[i] = pa[i] + x * u[i] - h * N[i];
          const bool r1 = A->RotateToward(cA, 0, pj, D, R);
          double Ma2[9], pa2[3], inverse[9], local[3], carried[3];
          A->CalcBoneTransformation(Ma2, pa2);
          // The parent has just turned and carried the tip along. The old tip P is expressed in
          // the parent's former frame Ma and put back through the new one, so Ma must still be the
          // matrix from before the turn.
          Inverse3(Ma, inverse);
          const double fromA[3] = {P[0] - pa[0], P[1] - pa[1], P[2] - pa[2]};
          Apply3(inverse, fromA, local);
          Apply3(Ma2, local, carried);
          for (int i = 0; i < 3; ++i) carried[i] += pa2[i];
          const bool r2 = J->RotateToward(cJ, wg, carried, T, R);
          // Done only when the triangle fits and neither bone met its bend limit; otherwise the
          // next joint up makes up the rest.
          if (ok && r1 && r2) {
            finished = true;
            break;
          }
        }
        if (J->ik.flags & ikTerminate) break;
        if (++counter == n) break;
        // The weights shrink with each joint: a wG of 0.5 acts as 0.5, 0.25, 0.125 up the chain.
        // The parent then becomes the joint of the next limb.
        wg *= wG;
        wk *= wIK;
        J = A;
      }
    }
  }

  // The tip's turn follows the chain because it needs the parent's final orientation to express R
  // locally.
  if (!(wTip > 0)) return;
  double Rl[9];
  if (S3DModelBoneSpace *parent = GetParentBone()) {
    double pm[9], pp[3], inverse[9];
    parent->CalcBoneTransformation(pm, pp);
    Inverse3(pm, inverse);
    Product3(inverse, R, Rl);
  } else {
    std::memcpy(Rl, R, sizeof(Rl));
  }
  double q0[4], q1[4], q[4];
  QuaternionOfMatrix(SpaceInfo::matrix, q0);
  QuaternionOfMatrix(Rl, q1);
  const double c = q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3];
  // Almost equal orientations would divide by a sine near zero, so the present one is kept.
  if (c * c < 0.9999999999) {
    const double theta = std::acos(std::min(std::fabs(c), 1.0));
    double s0 = std::sin((1 - wTip) * theta) / std::sin(theta);
    // A quaternion and its negative are the same rotation; flipping q0 when c is negative takes
    // the shorter way round.
    if (c < 0) s0 = -s0;
    const double s1 = std::sin(wTip * theta) / std::sin(theta);
    double length = 0;
    for (int i = 0; i < 4; ++i) {
      q[i] = s0 * q0[i] + s1 * q1[i];
      length += q[i] * q[i];
    }
    length = std::sqrt(length);
    if (length >= 1e-10) {
      for (double &v : q) v /= length;
    }
  } else {
    std::memcpy(q, q0, sizeof(q));
  }
  S3DQuaternionToMatrix(SpaceInfo::matrix, q);
}

}  // namespace MovenaGL
