/*
 * Advances the simulated tip of one bone by a time step and returns the rotation that turns its
 * rest vector onto the tip. Position is kept in the link frame and velocity in world axes, so
 * values pass through the frame's matrix or its inverse between the stages. Frame motion and
 * springs change the velocity, the velocity moves the tip, and then length limits, collision and
 * the bend limit correct the result. State carries over between calls, and a step may also push
 * the parent's velocity.
 */
#include "scene3d/mesh_editor/skeleton/s3d_bone_physics_step.h"

#include <cmath>
#include <cstring>

#include "scene3d/model/skeleton/s3d_rotation_between_vectors.h"
#include "scene3d/model/skeleton/s3d_skeleton_math.h"
#include "scene3d/scene/collision/s3d_collider.h"

namespace MovenaGL {

namespace {

using Skeleton::Apply3;
using Skeleton::Dot3;
using Skeleton::Norm3;

constexpr double kPi = 3.14159265358979323846;

// A rate read from a scene file outside 0..1 (or not a number) would make its powers NaN for
// the rest of the bone's life.
double Rate(double value) { return value > 1 ? 1 : (value >= 0 ? value : 0); }

// G·(p + T) + P: the tip in world terms.
void WorldTip(const double G[9], const double P[3], const double p[3], const double T[3], double out[3]) {
  const double local[3] = {p[0] + T[0], p[1] + T[1], p[2] + T[2]};
  Apply3(G, local, out);
  for (int i = 0; i < 3; ++i) out[i] += P[i];
}

// Starts at rest on h. Storing the present frame as the last one makes the first step see no frame
// motion, so the tip does not jump.
void Initialise(S3DBonePhysicsState &s, const double h[3], const S3DBonePhysicsFrame &frame) {
  std::memcpy(s.tipPosition, h, sizeof s.tipPosition);
  std::memset(s.tipVelocity, 0, sizeof s.tipVelocity);
  std::memset(s.frameMotion, 0, sizeof s.frameMotion);
  std::memcpy(s.lastLinkMatrix, frame.matrix, sizeof s.lastLinkMatrix);
  std::memcpy(s.lastLinkPosition, frame.position, sizeof s.lastLinkPosition);
  s.contactFrames = 0;
  s.contactNormal[0] = s.contactNormal[1] = 0;
  s.contactNormal[2] = 1;
  s.physicsReady = true;
}

}  // namespace

// The caller has to pass a dt above 0, since several terms divide by it. With a null parent no
// reaction is passed on, and with a null collider no contact is tested.
S3DQuaternion S3DStepBonePhysics(S3DBonePhysicsState &s, const S3DPhysMaterialParam &m, const double h[3],
                                 const S3DBonePhysicsFrame &frame, double dt, S3DCollider *collider,
                                 S3DBonePhysicsState *parent) {
  const double *G = frame.matrix;
  const double *P = frame.position;
  const double *p = frame.ownPosition;
  double Ginv[9];
  Skeleton::Inverse3(G, Ginv);
  const double L = Norm3(h);
  // The step counted in sixtieths of a second: 1 at dt = 1/60 and 2 at 1/30.
  const double k = 60 * dt;
  const double A = Rate(m.attenuation);
  const double F = Rate(m.frictional_resistance);
  const double E = m.effect;
  double *T = s.tipPosition;
  double *V = s.tipVelocity;

  if (!s.physicsReady) Initialise(s, h, frame);

  // Only a change of the frame's velocity reaches the tip: an accelerating frame drags it.
  {
    double before[3], now[3], motion[3];
    WorldTip(s.lastLinkMatrix, s.lastLinkPosition, p, T, before);
    WorldTip(G, P, p, T, now);
    for (int i = 0; i < 3; ++i) {
      // The same tip is placed by the old and the new frame, giving the frame's velocity reversed.
      // A frame moving 1 per step at dt = 0.5 gives -2 each time, and the difference of 0 adds
      // nothing once it moves evenly.
      motion[i] = (before[i] - now[i]) / dt;
      V[i] += E * (motion[i] - s.frameMotion[i]);
    }
    std::memcpy(s.frameMotion, motion, sizeof motion);
    std::memcpy(s.lastLinkMatrix, G, sizeof s.lastLinkMatrix);
    std::memcpy(s.lastLinkPosition, P, sizeof s.lastLinkPosition);
  }

  // The stretch spring.
  double spring[3];
  {
    const double D = Norm3(T);
    double n[3];
    // A tip at the origin has no direction, so the rest direction stands in for it.
    for (int i = 0; i < 3; ++i) n[i] = D > 0 ? T[i] / D : (L > 0 ? h[i] / L : h[i]);
    const bool stretched = L <= D;
    const double c = (stretched ? m.elasticity : m.shrinkable) * k;
    const double limit = (stretched ? m.max_stretch : m.min_stretch) * L;
    double force;
    // With L = 10, elasticity 0.5, k = 1 and max_stretch 1.5, a length of 12 gives 0.5 · (10 - 12)
    // = -1, a pull inwards. A length of 20 is cut to 15 and gives -2.5, so the force is bounded
    // too.
    if (stretched ? D >= limit : D <= limit) {
      for (int i = 0; i < 3; ++i) T[i] = n[i] * limit;
      force = c * (L - limit);
    } else {
      force = c * (L - D);
    }
    for (int i = 0; i < 3; ++i) spring[i] = n[i] * force;
  }

  if (parent != nullptr) {
    double reaction[3];
    // The spring is in link axes and the parent's velocity in world axes, so it is turned first.
    // The parent gets half of it, reversed, and less while it is in contact.
    Apply3(G, spring, reaction);
    double share = 0.5 * E;
    if (parent->contactFrames != 0) share *= std::pow(F, k);
    for (int i = 0; i < 3; ++i) parent->tipVelocity[i] -= share * reaction[i];
  }

  // Bend spring and damping, in link-frame axes.
  {
    // The loss is stated per second, so it does not depend on the step size: attenuation 0.5
    // leaves half the speed after one second.
    const double decay = std::pow(1 - A, dt);
    double b = m.hardness > 0 ? (m.hardness < 0.99 ? m.hardness : 0.99) : 0;
    b *= k * decay;
    double v[3];
    Apply3(Ginv, V, v);
    // Dividing the offset from rest by dt makes b the share of it that this velocity takes back
    // within one step.
    for (int i = 0; i < 3; ++i) v[i] += spring[i] - b * (T[i] - h[i]) / dt;
    Apply3(G, v, V);
    for (int i = 0; i < 3; ++i) V[i] *= decay;
  }

  {
    double step[3] = {V[0] * dt, V[1] * dt, V[2] * dt}, local[3];
    Apply3(Ginv, step, local);
    for (int i = 0; i < 3; ++i) T[i] += local[i];
  }

  {
    // The move may have left the allowed lengths again, so the tip is brought back before it is
    // tested against the scene.
    const double D = Norm3(T);
    const double shortest = m.min_stretch * L, longest = m.max_stretch * L;
    if (shortest > D) {
      const double f = D != 0 ? shortest / D : shortest;
      for (int i = 0; i < 3; ++i) T[i] *= f;
    }
    if (longest < D) {
      for (int i = 0; i < 3; ++i) T[i] *= longest / D;
    }
  }

  // Counted down before the test, so a hit in this step leaves the full count for the next one.
  if (s.contactFrames != 0) --s.contactFrames;

  if (collider != nullptr) {
    double W[3];
    WorldTip(G, P, p, T, W);
    S3DCollider::Result result;
    result.Reset();
    result.excludeClasses = BonePhysicsExcludedClasses(m.ex_flags1);
    const float r = static_cast<float>(m.collision_radius);
    if (collider->HitTestSphere(W, result, r)) {
      // The world copies: the plain point and normal are in the hit object's own terms.
      double N[3] = {result.worldNormal[0], result.worldNormal[1], result.worldNormal[2]};
      const double nl = Norm3(N);
      if (nl > 0) {
        for (double &c : N) c /= nl;
      }
      double target[3], offset[3], pushed[3];
      // The sphere's centre belongs one radius off the surface, along the unit normal; taking P
      // and later p away turns that into a tip vector.
      for (int i = 0; i < 3; ++i) offset[i] = result.worldPoint[i] + r * N[i] - P[i];
      Apply3(Ginv, offset, target);
      for (int i = 0; i < 3; ++i) pushed[i] = target[i] - p[i];
      const double before = Norm3(T), after = Norm3(pushed);
      if (after > 0) {
        // Scaled back to the length before the hit, so contact swings the bone and does not
        // stretch it.
        for (double &c : pushed) c *= before / after;
      }
      double delta[3];
      for (int i = 0; i < 3; ++i) {
        delta[i] = pushed[i] - T[i];
        T[i] = pushed[i];
      }
      const double friction = std::pow(F, k);
      double into = -Dot3(N, V);
      // Only motion into the surface is cancelled: with N = (0, 0, 1), V = (1, 0, -2) becomes (1,
      // 0, 0) times friction, while a tip already leaving keeps its outward part.
      if (into <= 0) into = 0;
      for (int i = 0; i < 3; ++i) V[i] = friction * (V[i] + into * N[i]);
      double push[3];
      Apply3(G, delta, push);
      // The correction counts as motion as well: its distance over dt, scaled by effect and
      // friction, joins the velocity.
      for (int i = 0; i < 3; ++i) V[i] += E / dt * friction * push[i];
      s.contactFrames = kBoneContactFrames;
      std::memcpy(s.contactNormal, N, sizeof N);
    }
  }

  // The bend limit: at most 180 − θ degrees from the rest direction.
  const double theta = m.limited_angle;
  const double D = Norm3(T);
  // A limit of 0 or less switches this off. At 120 the tip may turn 60 degrees from rest; at 180
  // it may not turn at all.
  if (theta > 0 && D > 0) {
    double a[3], u[3], w[3];
    for (int i = 0; i < 3; ++i) {
      a[i] = L > 0 ? h[i] / L : h[i];
      u[i] = T[i] / D;
    }
    const double phi = (180 - theta) * kPi / 180;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double along = Dot3(a, u);
    if (along < cosPhi) {
      for (int i = 0; i < 3; ++i) w[i] = u[i] - along * a[i];
      const double wl = Norm3(w);
      if (wl > 0) {
        for (double &c : w) c /= wl;
      }
      // Puts the tip on the edge of the cone, in the plane it had bent in; a and w are square unit
      // vectors, so the length stays D.
      for (int i = 0; i < 3; ++i) T[i] = D * (cosPhi * a[i] + sinPhi * w[i]);
    }
  }

  double R[9];
  // Taken last, so the rotation includes the corrections above; the tip's change of length is not
  // part of it.
  S3DMakeRotationBetweenVectors(R, h, T);
  S3DQuaternion q{1, 0, 0, 0};
  S3DQuaternion::FromMatrix(&q, R);
  return q;
}

}  // namespace MovenaGL
