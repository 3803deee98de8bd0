#include "scene3d/scene/physics/s3d_physics_actor.h"

#include <cmath>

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
  if (collider != nullptr && (collider->classWord & kAcceptedClassBits) != 0) return true;
  for (const S3DCollider::HitFrameLink *link = query.frameLink; link != nullptr; link = link->previous) {
    if (link->object != nullptr && (link->object->classWord & kAcceptedClassBits) != 0) return true;
  }
  return false;
}

void S3DPhysicsScene::Actor::Step(const Environment &given, float dt) {
  if (parameters == nullptr) return;
  Environment environment = given;
  ApplyEnvironment(environment);
  for (int i = 0; i < 3; ++i) previousPosition[i] = position[i];
  for (int i = 0; i < 3; ++i) previousVelocity[i] = velocity[i];
  for (int i = 0; i < 4; ++i) previousRotation[i] = rotation[i];

  for (int i = 0; i < 3; ++i) velocity[i] += environment.gravity[i] * dt;
  // The medium pulls the velocity toward its own by a per-second factor; a body without mass
  // or displaced medium is not damped.
  const float mass = parameters->mass;
  const float total = parameters->volume * environment.mediumDensity + mass;
  const float k = total > 0.0f ? mass / total : 1.0f;
  const float c = std::pow(k, dt);
  for (int i = 0; i < 3; ++i) {
    const float m = environment.mediumVelocity[i];
    velocity[i] = m + c * (velocity[i] - m);
  }
  angularSpeed *= c;

  if ((parameters->flags & physicsNoMove) == 0) {
    for (int i = 0; i < 3; ++i) position[i] += static_cast<double>(dt) * velocity[i];
  }
  if ((parameters->flags & physicsNoRotation) == 0) {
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
    if (norm >= 1e-10f) {
      for (float &t : turned) t /= norm;
    }
    for (int i = 0; i < 4; ++i) rotation[i] = turned[i];
  }
}

}  // namespace MovenaGL
