/*
 * Integrates a rigid body over time and changes its motion when it touches something. Step records
 * the old placement, applies gravity and the medium's drag to the velocity, then moves and turns
 * the body. The collision pass uses the recorded placement to sweep the body's spheres, and
 * afterwards calls RespondToContact, which rewrites velocity, rotation axis and angular speed for
 * the next step. Both do nothing while parameters is null.
 */
#include "scene3d/scene/physics/s3d_physics_actor.h"

#include <cmath>

#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/scene/collision/s3d_collision_object.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DPhysicsScene::Actor, "MovenaGL::S3DPhysicsScene::Actor", S3DPhysicsScene::Object)

const S3DPhysicsScene::ActorParameters S3DPhysicsScene::Actor::kDefaultParameters = {0, 1.0f, 1.5f, 1.0f,
                                                                                       2.0f, 0.3f, 0.5f};

S3DPhysicsScene::Actor::Actor(S3DOPhysicsDynamicInstancingInterface *owner) : owner_(owner) {}

S3DPhysicsScene::Object *S3DPhysicsScene::Actor::GetPhysicsOwner() { return owner_; }

double *S3DPhysicsScene::Actor::GetGlobalPosition(double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = position[i];
  return out;
}

void S3DPhysicsScene::Actor::SetGlobalPosition(const double in[3]) {
  for (int i = 0; i < 3; ++i) position[i] = in[i];
}

float *S3DPhysicsScene::Actor::GetGlobalRotation(float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = rotation[i];
  return out;
}

void S3DPhysicsScene::Actor::SetGlobalRotation(const float in[4]) {
  for (int i = 0; i < 4; ++i) rotation[i] = in[i];
}

bool S3DPhysicsScene::Actor::AcceptCollider(S3DCollider::Result &query, S3DPhysicsScene::Object *,
                                            S3DCollider::ColliderObject *collider) {
  // The collider itself is tested first, then the chain it was reached through. A class word of
  // 0x04000000 shares no bit with 0x10400000 and does not count.
  if (collider != nullptr && (collider->classWord & kAcceptedClassBits) != 0) return true;
  for (const S3DCollider::HitFrameLink *link = query.frameLink; link != nullptr; link = link->previous) {
    if (link->object != nullptr && (link->object->classWord & kAcceptedClassBits) != 0) return true;
  }
  return false;
}

void S3DPhysicsScene::Actor::Step(const Environment &given, float dt) {
  if (parameters == nullptr) return;
  // ApplyEnvironment may alter this copy, so the caller's environment stays as given for other
  // actors.
  Environment environment = given;
  ApplyEnvironment(environment);
  // Saved before anything moves: the collision pass sweeps each sphere from this placement to the
  // new one.
  for (int i = 0; i < 3; ++i) previousPosition[i] = position[i];
  for (int i = 0; i < 3; ++i) previousVelocity[i] = velocity[i];
  for (int i = 0; i < 4; ++i) previousRotation[i] = rotation[i];

  for (int i = 0; i < 3; ++i) velocity[i] += environment.gravity[i] * dt;
  // The medium pulls the velocity toward its own by a per-second factor; a body without mass
  // or displaced medium is not damped.
  const float mass = parameters->mass;
  const float total = parameters->volume * environment.mediumDensity + mass;
  const float k = total > 0.0f ? mass / total : 1.0f;
  // The power makes the damping independent of the step length. With mass 1, volume 1 and density
  // 1, k is 0.5: one step of a second halves the velocity relative to the medium, and two steps of
  // half a second scale it by 0.707 each, again a half.
  const float c = std::pow(k, dt);
  for (int i = 0; i < 3; ++i) {
    const float m = environment.mediumVelocity[i];
    velocity[i] = m + c * (velocity[i] - m);
  }
  angularSpeed *= c;

  // The velocity has changed by now even for a body that may not move.
  if ((parameters->flags & physicsNoMove) == 0) {
    for (int i = 0; i < 3; ++i) position[i] += static_cast<double>(dt) * velocity[i];
  }
  if ((parameters->flags & physicsNoRotation) == 0) {
    // A quaternion holds half the turn: an angular speed of pi over dt = 0.5 gives pi / 4, which
    // is a quarter turn.
    const float half = angularSpeed * dt * 0.5f;
    float axis[3] = {rotationAxis[0], rotationAxis[1], rotationAxis[2]};
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (length > 0.0f) {
      for (float &a : axis) a /= length;
    }
    const float sine = std::sin(half);
    const float rw = std::cos(half), rx = axis[0] * sine, ry = axis[1] * sine, rz = axis[2] * sine;
    const float qw = rotation[0], qx = rotation[1], qy = rotation[2], qz = rotation[3];
    // r on the left: the new turn is applied after the body's current rotation.
    float turned[4] = {
        rw * qw - rx * qx - ry * qy - rz * qz,
        rw * qx + rx * qw + ry * qz - rz * qy,
        rw * qy - rx * qz + ry * qw + rz * qx,
        rw * qz + rx * qy - ry * qx + rz * qw,
    };
    const float norm =
        std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2] + turned[3] * turned[3]);
    // Renormalised on each step so that rounding does not build up; a length near zero is left
    // undivided.
    if (norm >= 1e-10f) {
      for (float &t : turned) t /= norm;
    }
    for (int i = 0; i < 4; ++i) rotation[i] = turned[i];
  }
}

namespace {

float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length3(const float a[3]) { return std::sqrt(Dot3(a, a)); }

}  // namespace

void S3DPhysicsScene::Actor::RespondToContact(const double point[3], const float n[3], const float u[3], float w) {
  if (parameters == nullptr) return;
  const ActorParameters &p = *parameters;
  const float m = p.mass, mu = p.staticFriction, k = p.resistance, e = p.elasticity;
  float rel[3];
  for (int i = 0; i < 3; ++i) rel[i] = velocity[i] - u[i];

  if ((p.flags & physicsNoRotation) != 0) {
    const float vn = Dot3(rel, n);
    // With the default parameters, w = 1, a still partner, normal (0, 1, 0) and velocity (1, -2,
    // 0), vn is -2, f is 0.3 and phi 0.7, so the result is (0.7, 1, 0): slowed along the surface
    // and rebounding at half speed.
    if (vn > 0) return;  // already separating
    const float f = std::min(-vn * m / mu, 1.0f) * k;
    const float phi = f > 0 ? 1 - std::min(f, 1.0f) : 1.0f;
    for (int i = 0; i < 3; ++i) velocity[i] = phi * (rel[i] - vn * n[i]) - (w * e * vn) * n[i];
    return;
  }

  float r[3];
  for (int i = 0; i < 3; ++i) r[i] = static_cast<float>(point[i] - position[i]);
  const float L = Length3(r);
  float r1[3] = {r[0], r[1], r[2]};
  if (L >= 1e-5f)
    for (float &x : r1) x /= L;
  // The contact point's velocity from the spin: its move under one degree, per degree.
  MGLMatrix3x4 turn;
  S3DMeshShaper::MakeAxisRotation(0.01745240643728351, 0.9998476951563913, turn, rotationAxis);
  float s[3];
  const float perDegree = angularSpeed * 180.0f / 3.14159265358979f;
  // For r = (1, 0, 0) turning about z at pi radians a second, perDegree is 180 and the speed along
  // y is 0.01745 * 180, about 3.1414.
  for (int i = 0; i < 3; ++i) {
    const float turned = turn.m[i][0] * r[0] + turn.m[i][1] * r[1] + turn.m[i][2] * r[2];
    s[i] = (turned - r[i]) * perDegree;
  }
  float qv[3];
  for (int i = 0; i < 3; ++i) qv[i] = rel[i] + s[i];
  const float vn = Dot3(qv, n);
  // Judged at the contact point, spin included, so a body whose centre is moving away can still be
  // answered when its spin drives the point inwards.
  if (vn >= 0) return;

  const float rho = p.rotationWeight;
  // The rotation weight shares the response between moving and turning: 1.5 gives F = 1 and G =
  // 0.667, while 0.5 gives F = 0.5 and G = 1. H is the rebound factor.
  const float F = std::min(rho, 1.0f), H = w * e, G = std::min(1.0f / rho, 1.0f);
  float push[3], M[3];
  for (int i = 0; i < 3; ++i) {
    push[i] = m * (F * s[i] + rel[i]);
    M[i] = push[i] * H;
  }
  float phi = std::min(-Dot3(push, n) / mu, 1.0f) * k;
  // phi is the share of sliding that friction removes, held between 0 and 1.
  phi = phi <= 0 ? 0.0f : std::min(phi, 1.0f);
  const float lin = Dot3(rel, n);
  float T[3];
  for (int i = 0; i < 3; ++i) T[i] = rel[i] - lin * n[i];
  float v2[3], s2[3];
  // J is negative here, so subtracting it along n pushes outwards. In the other branch the centre
  // is not approaching, and both velocities pass on unchanged to the friction step.
  if (lin < 0) {
    const float J = lin * H;
    const float sn = Dot3(s, n);
    for (int i = 0; i < 3; ++i) {
      v2[i] = u[i] - F * J * n[i] + (1 - phi) * T[i];
      s2[i] = sn * n[i] - G * J * n[i] - G * phi * T[i];
      M[i] -= J * n[i];
    }
  } else {
    for (int i = 0; i < 3; ++i) {
      v2[i] = velocity[i];
      s2[i] = s[i];
    }
  }
  float Et[3];
  for (int i = 0; i < 3; ++i) Et[i] = qv[i] - vn * n[i];
  const float Mn = Dot3(M, n);
  if (Mn < 0) {
    const float K = Length3(rel);
    float rh[3] = {rel[0], rel[1], rel[2]};
    if (K > 0)
      for (float &x : rh) x /= K;
    const float g = std::fabs(Dot3(rh, r1));
    // The root is the sine between the direction of approach and the arm, so a hit straight
    // through the centre adds nothing. The max keeps rounding from making it negative.
    const float beta = G * -Mn * std::sqrt(std::max(1 - g * g, 0.0f));
    for (int i = 0; i < 3; ++i) s2[i] += beta * n[i];
  }
  for (int i = 0; i < 3; ++i) velocity[i] = v2[i] - phi * Et[i];

  float c[3] = {r[1] * s2[2] - r[2] * s2[1], r[2] * s2[0] - r[0] * s2[2], r[0] * s2[1] - r[1] * s2[0]};
  // Spin about the arm itself does not move the contact point, so it is missing from s2 and is
  // carried over separately, scaled by H.
  const float omega = angularSpeed * H * std::fabs(Dot3(rotationAxis, r1));
  const float cl = Length3(c);
  float c1[3] = {1, 0, 0}, R = 0;
  // The cross product is zero when the arm is, so this test also keeps L from being a zero
  // divisor.
  if (cl > 1e-5f) {
    for (int i = 0; i < 3; ++i) c1[i] = c[i] / cl;
    R = Length3(s2) / L;
  }
  float W[3];
  for (int i = 0; i < 3; ++i) W[i] = rotationAxis[i] * omega + c1[i] * R;
  const float wl = Length3(W);
  if (wl > 1e-5f) {
    angularSpeed = wl;
    for (int i = 0; i < 3; ++i) rotationAxis[i] = W[i] / wl;
  } else {
    // Too little spin to have a direction: the axis goes back to x so that it stays a unit vector.
    angularSpeed = 0;
    rotationAxis[0] = 1;
    rotationAxis[1] = rotationAxis[2] = 0;
  }
}

}  // namespace MovenaGL
