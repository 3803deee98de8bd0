// The physics world: an actor's integration under gravity and the medium, its spin, and the
// world's step over its actor array.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/scene/collision/s3d_collision_object.h"
#include "scene3d/scene/physics/s3d_physics_actor.h"
#include "scene3d/scene/physics/s3d_physics_scene_item.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DPhysicsScene;
using MovenaGL::S3DScene;
using Actor = S3DPhysicsScene::Actor;
using Parameters = S3DPhysicsScene::ActorParameters;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class PhysicsScene : public scene_test::SceneTest {};

// The list is positional: flags, mass, rotation weight, volume, static friction, resistance,
// elasticity. The fixed values equal the defaults checked in NewActorAndWorldHoldTheirDefaults, so
// Body(0, 1, 1) describes the same body as a new actor's parameters.
Parameters Body(uint32_t flags, float mass, float volume) { return {flags, mass, 1.5f, volume, 2.0f, 0.3f, 0.5f}; }

// Gravity and the medium change the velocity first, and the position then moves by the new
// velocity times the step. In the falling row 9.8 x 0.1 gives 0.98, and 0.98 x 0.1 gives 0.098;
// moving by the old velocity would leave the body at 0.
TEST_F(PhysicsScene, ActorStepsUnderGravityAndTheMedium) {
  // Damping for the rows with mass 1, volume 1 and a step of 0.5: mass / (mass + volume x density)
  // = 1 / (1 + 1 x 0.01), raised to the step, about 0.99504. What decays is the difference from
  // the medium's velocity, so a still body in a medium moving at 4 reaches 4 - 4 x 0.99504, about
  // 0.0199. The negative row below has a total of -2 + 100 x 0.01 = -1.
  const float decay = std::pow(1.0f / 1.01f, 0.5f);
  struct Row {
    const char *name;
    Parameters parameters;
    float gravityY;
    float mediumX;
    float velocity[3];
    float dt;
    float expectedVelocity[3];
    double expectedPosition[3];
  } rows[] = {
      {"falls without displaced medium", Body(0, 1, 0), 9.8f, 0, {0, 0, 0}, 0.1f, {0, 0.98f, 0}, {0, 0.098, 0}},
      {"decays toward the medium", Body(0, 1, 1), 0, 0, {2, 0, 0}, 0.5f, {2 * decay, 0, 0}, {decay, 0, 0}},
      {"drifts with the medium", Body(0, 1, 1), 0, 4, {0, 0, 0}, 0.5f, {4 - 4 * decay, 0, 0}, {2 - 2 * decay, 0, 0}},
      {"no movement still accelerates", Body(S3DPhysicsScene::physicsNoMove, 1, 0), 9.8f, 0, {0, 0, 0}, 0.1f,
       {0, 0.98f, 0}, {0, 0, 0}},
      // A total of mass and displaced medium at or below 0 leaves the velocity undamped.
      {"no mass is not damped", Body(0, 0, 0), 0, 0, {3, 0, 0}, 1.0f, {3, 0, 0}, {3, 0, 0}},
      {"negative total is not damped", Body(0, -2, 100), 0, 0, {3, 0, 0}, 1.0f, {3, 0, 0}, {3, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Actor actor(nullptr);
    actor.parameters = &row.parameters;
    for (int i = 0; i < 3; ++i) actor.velocity[i] = row.velocity[i];
    // Only gravity along y and the medium's velocity along x are replaced; the density keeps its
    // default of 0.01, on which the decay factor above rests. The rows without gravity need their
    // explicit 0, since the default is 9.8.
    S3DPhysicsScene::Environment environment;
    environment.gravity[1] = row.gravityY;
    environment.mediumVelocity[0] = row.mediumX;
    actor.Step(environment, row.dt);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(actor.velocity[i], row.expectedVelocity[i], 1e-5f) << "velocity " << i;
      EXPECT_NEAR(actor.position[i], row.expectedPosition[i], 1e-5) << "position " << i;
      // The state before the step is stored as it was, hence exact comparison here and a tolerance
      // for the computed values. It is stored in the row that forbids movement too.
      EXPECT_EQ(actor.previousVelocity[i], row.velocity[i]);
      EXPECT_EQ(actor.previousPosition[i], 0.0);
    }
  }
}

// The step lasts 1 second, so the speed is also the angle turned. Rotations are quaternions with
// the scalar first: a half turn about z is (cos 90°, 0, 0, sin 90°) = (0, 0, 0, 1). The row after
// a turn fixes the order of the product: z times x gives +y, while x times z would give -y.
TEST_F(PhysicsScene, ActorTurnsAboutItsAxisBySpeedTimesStep) {
  const float pi = 3.14159265f;
  struct Row {
    const char *name;
    uint32_t flags;
    float axis[3];
    float speed;
    float start[4];
    float expected[4];
  } rows[] = {
      {"half turn about z", 0, {0, 0, 1}, pi, {1, 0, 0, 0}, {0, 0, 0, 1}},
      // The axis is normalised before use.
      {"quarter turn about a long x", 0, {5, 0, 0}, pi / 2, {1, 0, 0, 0}, {0.7071068f, 0.7071068f, 0, 0}},
      // The new turn multiplies from the left: about z after a half turn about x.
      {"after a turn", 0, {0, 0, 1}, pi, {0, 1, 0, 0}, {0, 0, 1, 0}},
      {"zero axis leaves the rotation", 0, {0, 0, 0}, 1.0f, {0, 1, 0, 0}, {0, 1, 0, 0}},
      {"no rotation flag", S3DPhysicsScene::physicsNoRotation, {0, 0, 1}, pi, {1, 0, 0, 0}, {1, 0, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Parameters parameters = Body(row.flags, 1, 0);
    Actor actor(nullptr);
    actor.parameters = &parameters;
    for (int i = 0; i < 3; ++i) actor.rotationAxis[i] = row.axis[i];
    actor.angularSpeed = row.speed;
    for (int i = 0; i < 4; ++i) actor.rotation[i] = row.start[i];
    actor.Step(S3DPhysicsScene::Environment{}, 1.0f);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(actor.rotation[i], row.expected[i], 1e-6f) << "component " << i;
      // The starting rotation is saved in the rows that do not turn as well, so the previous
      // rotation is valid after every step.
      EXPECT_EQ(actor.previousRotation[i], row.start[i]);
    }
    EXPECT_FLOAT_EQ(actor.angularSpeed, row.speed);  // volume 0: the spin is not damped
  }
}

// Records how the world called it; doubles gravity in the copy it is given.
class CountingActor : public Actor {
 public:
  // The parameters point to a static object, which outlives each actor that uses it.
  CountingActor() : Actor(nullptr) { parameters = &kUndamped; }
  // Volume 0 displaces no medium, which makes the damping factor 1 and lets the velocity be worked
  // out from gravity alone.
  static constexpr Parameters kUndamped = {0, 1, 1.5f, 0, 2, 0.3f, 0.5f};
  void ApplyEnvironment(S3DPhysicsScene::Environment &environment) override {
    for (float &g : environment.gravity) g *= 2;
  }
  // Counts the call and then hands over to the real integration, so a test can check both the
  // number of steps and their effect.
  void Step(const S3DPhysicsScene::Environment &environment, float dt) override {
    ++steps;
    Actor::Step(environment, dt);
  }
  int steps = 0;
};

// Covers an array that also holds a null entry and an actor without parameters; the world has to
// get past both and still step the actors around them.
TEST_F(PhysicsScene, WorldStepsEveryActorAfterClearingWhatItTouched) {
  S3DPhysicsScene world;
  CountingActor first, second;
  Actor still(nullptr);
  still.parameters = nullptr;
  // A contact put in by hand, to show which calls to Step clear the list.
  first.touching.push_back(&second);
  world.Actors() = {&first, nullptr, &second, &still};

  // A step as short as 1e-5 is refused before anything is touched: no actor is stepped and the old
  // contact list stays.
  world.Step(nullptr, {0.0001f, 0.001f}, 1e-5f);
  EXPECT_EQ(first.steps, 0);
  EXPECT_EQ(first.touching.size(), 1u);
  // NaN compares false with every number, so a guard that only asks whether the step is below a
  // limit would let it through.
  world.Step(nullptr, {0.0001f, 0.001f}, std::nanf(""));
  EXPECT_EQ(first.steps, 0);

  // The first step that counts. Each CountingActor doubles gravity to 19.6 in its copy, and 19.6 x
  // 0.1 gives the 1.96 expected below. Had the copy been shared between actors, the second one
  // would have doubled it again.
  world.Step(nullptr, {0.0001f, 0.001f}, 0.1f);
  EXPECT_EQ(first.steps, 1);
  EXPECT_EQ(second.steps, 1);
  EXPECT_TRUE(first.touching.empty());
  // The actor's hook changed its own copy of the environment, not the world's.
  EXPECT_NEAR(first.velocity[1], 1.96f, 1e-5f);
  EXPECT_FLOAT_EQ(world.GetEnvironment().gravity[1], 9.8f);
  // Without parameters an actor is left as it was.
  EXPECT_EQ(still.velocity[1], 0.0f);
  EXPECT_EQ(still.position[1], 0.0);
}

TEST_F(PhysicsScene, NewActorAndWorldHoldTheirDefaults) {
  Actor actor(nullptr);
  // The actor was built from a null pointer and still has parameters; one without any, as in the
  // test above, has had them taken away explicitly.
  ASSERT_NE(actor.parameters, nullptr);
  const Parameters &p = *actor.parameters;
  EXPECT_EQ(p.flags, 0u);
  EXPECT_EQ(p.mass, 1.0f);
  EXPECT_EQ(p.rotationWeight, 1.5f);
  EXPECT_EQ(p.volume, 1.0f);
  EXPECT_EQ(p.staticFriction, 2.0f);
  EXPECT_EQ(p.resistance, 0.3f);
  EXPECT_EQ(p.elasticity, 0.5f);
  EXPECT_EQ(actor.GetPhysicsActor(), &actor);
  EXPECT_STREQ(actor.GetClassName(), "MovenaGL::S3DPhysicsScene::Actor");

  MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(L"MovenaGL::S3DScene::PhysicsSceneItem");
  ASSERT_NE(factory, nullptr);
  // The factory hands over a new object that the caller owns. The pointer from the cast below only
  // borrows it, so made has to stay alive while item is used.
  std::unique_ptr<BSLObject> made(factory());
  auto *item = BSLCast<S3DScene::PhysicsSceneItem>(made.get());
  ASSERT_NE(item, nullptr);
  const S3DPhysicsScene::Environment &e = item->GetEnvironment();
  EXPECT_EQ(e.gravity[1], 9.8f);
  EXPECT_EQ(e.mediumDensity, 0.01f);
  EXPECT_EQ(e.spare, 0.5f);
  EXPECT_TRUE(item->Actors().empty());
  EXPECT_EQ(item->GetRenderClass(), 9);
  // The world's item answers null where an actor answers itself, so the call tells the two apart.
  EXPECT_EQ(item->GetPhysicsActor(), nullptr);
}

// User class n is bit 21 + n of a class word.
TEST_F(PhysicsScene, ActorAcceptsCollidersOfUserClassOneOrSeven) {
  // By the rule above, 0x400000 (bit 22) is user class 1, 0x800000 (bit 23) class 2, 0x04000000
  // (bit 26) class 5 and 0x10000000 (bit 28) class 7. In the fourth row the collider's own class 2
  // is not enough; the class 7 of the object on the frame chain gets it accepted.
  struct Row {
    uint64_t colliderClass;
    uint64_t chainClass;
    bool accepted;
  } rows[] = {
      {0x400000, 0, true},  // the class every collision object starts with
      {0x800000, 0, false},
      {0x10000000, 0, true},
      {0x800000, 0x10000000, true},
      {0x04000000, 0x04000000, false},  // the class that asks is not itself accepted
  };
  for (const Row &row : rows) {
    MovenaGL::S3DCollisionObject collider{}, outer{};
    collider.classWord = row.colliderClass;
    outer.classWord = row.chainClass;
    MovenaGL::S3DCollider::HitFrameLink link{nullptr, &outer};
    MovenaGL::S3DCollider::Result query;
    // Reset comes before the link is set, so that nothing it writes can undo the chain.
    query.Reset();
    query.frameLink = &link;
    Actor actor(nullptr);
    EXPECT_EQ(actor.AcceptCollider(query, nullptr, &collider), row.accepted)
        << std::hex << row.colliderClass << " in " << row.chainClass;
  }
}

}  // namespace
