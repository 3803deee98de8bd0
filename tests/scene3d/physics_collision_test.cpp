// The physics collision pass: contact responses, the nearest-three contact set, a body
// landing on a floor and a pair of bodies answered once.
#include <gtest/gtest.h>

#include <cmath>

#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/physics/s3d_physics_actor.h"
#include "scene3d/scene/physics/s3d_physics_collision_pass.h"
#include "scene_test_support.h"
#include "system/platform/processor_count.h"

namespace {

using MovenaGL::S3DCollision;
using MovenaGL::S3DPhysicsScene;
using MovenaGL::S3DScene;
using Actor = S3DPhysicsScene::Actor;
using Parameters = S3DPhysicsScene::ActorParameters;
using Proc = S3DPhysicsScene::CollisionProc;

class PhysicsCollision : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    scene_test::SceneTest::SetUp();
    SSystem::SetLogicalProcessorCountForTesting(1);
  }
  void TearDown() override {
    SSystem::SetLogicalProcessorCountForTesting(0);
    scene_test::SceneTest::TearDown();
  }
};

void ExpectVector(const float *actual, std::initializer_list<float> expected, float tolerance, const char *name) {
  int i = 0;
  for (float e : expected) {
    EXPECT_NEAR(actual[i], e, tolerance) << name << " component " << i;
    ++i;
  }
}

TEST_F(PhysicsCollision, BodyWithoutRotationReboundsOffAStillSurface) {
  struct Row {
    const char *name;
    float resistance;
    float velocity[3];
    float expected[3];
  } rows[] = {
      {"falls onto the floor", 0, {0, 1, 0}, {0, -0.5f, 0}},
      // vn = -1, friction f = min(1 x 1 / 2, 1) x 0.3: the tangential part keeps 0.85.
      {"slides with friction", 0.3f, {1, 1, 0}, {0.85f, -0.5f, 0}},
      {"already leaving", 0.3f, {1, -1, 0}, {1, -1, 0}},
  };
  for (const Row &row : rows) {
    const Parameters parameters = {S3DPhysicsScene::physicsNoRotation, 1, 1.5f, 0, 2, row.resistance, 0.5f};
    Actor actor(nullptr);
    actor.parameters = &parameters;
    for (int i = 0; i < 3; ++i) actor.velocity[i] = row.velocity[i];
    const double point[3] = {0, 0.5, 0};
    const float up[3] = {0, -1, 0}, still[3] = {0, 0, 0};
    actor.RespondToContact(point, up, still, 1.0f);
    ExpectVector(actor.velocity, {row.expected[0], row.expected[1], row.expected[2]}, 1e-6f, row.name);
  }
}

TEST_F(PhysicsCollision, ContactSetKeepsTheNearestThreeInOrderOfArrival) {
  struct Row {
    const char *name;
    std::vector<float> distances;  // added in this order; each contact's point index is its position
    std::vector<uint64_t> kept;
  } rows[] = {
      {"sorted", {3, 1, 2}, {1, 2, 0}},
      {"a fourth and farther is dropped", {1, 2, 3, 4}, {0, 1, 2}},
      {"a nearer fourth pushes the farthest out", {1, 2, 3, 0.5f}, {3, 0, 1}},
      {"equal distances keep the first in front", {2, 2, 2, 2}, {0, 1, 2}},
  };
  for (const Row &row : rows) {
    Proc::ContactSet set;
    for (size_t i = 0; i < row.distances.size(); ++i) {
      Proc::Contact contact{};
      contact.distance = row.distances[i];
      contact.pointIndex = i;
      set.Add(contact);
    }
    ASSERT_EQ(set.count, row.kept.size()) << row.name;
    for (size_t i = 0; i < row.kept.size(); ++i) EXPECT_EQ(set.contacts[i].pointIndex, row.kept[i]) << row.name;
  }
}

// A floor whose top face lies at y = 10 (y points down), owned by a plain item.
struct Floor {
  S3DScene::Item owner;
  S3DCollision set;
  Floor() {
    const float centre[3] = {0, 11, 0}, half[3] = {100, 1, 100};
    set.AttachMeshUserData(static_cast<BSLObject *>(&owner));
    set.AddSolidCube(centre, half, 1);
  }
};

TEST_F(PhysicsCollision, FallingBodyIsPushedOutOfTheFloorAndRebounds) {
  Floor floor;
  S3DPhysicsScene world;
  const Parameters parameters = {S3DPhysicsScene::physicsNoRotation, 1, 1.5f, 0, 2, 0, 0.5f};
  const float sphere[1][4] = {{0, 0, 0, 0.5f}};
  Actor actor(nullptr);
  actor.parameters = &parameters;
  actor.collisionPoints = sphere;
  actor.collisionPointCount = 1;
  actor.position[1] = 9.4;
  actor.velocity[1] = 5;
  world.Actors().push_back(&actor);
  world.Step(&floor.set, {0.0001f, 0.001f}, 0.1f);
  // Moved to 9.998, into the floor; a solid cube reports the sphere's centre as the contact
  // point, so the body is pushed one radius up from there.
  EXPECT_NEAR(actor.position[1], 9.498, 1e-5);
  ExpectVector(actor.velocity, {0, -0.5f * 5.98f, 0}, 1e-4f, "rebound");
}

// A body on its way out of a surface is not held by it: the swept test passes over a face
// that does not face the motion, the overlap test over one that the velocity leaves.
TEST_F(PhysicsCollision, BodyLeavingTheFloorIsNotHeldBack) {
  struct Row {
    const char *name;
    double start;    // centre height; the floor's top is at 10, the body's radius 0.5
    float velocity;  // upwards (y points down), over a step of 0.1 s
    double expected;
  } rows[] = {
      {"centre crosses the top face from inside", 10.2, -5, 9.7},
      // The segment stays inside the solid: only the contact test meets the floor.
      {"centre still inside the floor", 10.4, -1, 10.3},
  };
  for (const Row &row : rows) {
    Floor floor;
    S3DPhysicsScene world;
    for (float &g : world.GetEnvironment().gravity) g = 0;
    const Parameters parameters = {S3DPhysicsScene::physicsNoRotation, 1, 1.5f, 0, 2, 0, 0.5f};
    const float sphere[1][4] = {{0, 0, 0, 0.5f}};
    Actor actor(nullptr);
    actor.parameters = &parameters;
    actor.collisionPoints = sphere;
    actor.collisionPointCount = 1;
    actor.position[1] = row.start;
    actor.velocity[1] = row.velocity;
    world.Actors().push_back(&actor);
    world.Step(&floor.set, {0.0001f, 0.001f}, 0.1f);
    EXPECT_NEAR(actor.position[1], row.expected, 1e-5) << row.name;
    ExpectVector(actor.velocity, {0, row.velocity, 0}, 1e-5f, row.name);
  }
}

TEST_F(PhysicsCollision, TwoBodiesThatMeetAreAnsweredOnce) {
  const Parameters parameters = {S3DPhysicsScene::physicsNoRotation, 1, 1.5f, 0, 2, 0, 0.5f};
  const float sphere[1][4] = {{0, 0, 0, 1.0f}};
  Actor left(nullptr), right(nullptr);
  for (Actor *a : {&left, &right}) {
    a->parameters = &parameters;
    a->collisionPoints = sphere;
    a->collisionPointCount = 1;
  }
  // Weightless: only the pair's own motion counts.
  S3DPhysicsScene world;
  for (float &g : world.GetEnvironment().gravity) g = 0;
  left.position[0] = -1.5;
  left.velocity[0] = 10;
  right.position[0] = 1.5;
  right.velocity[0] = -10;
  // Each body's shape where it will be after the step, carrying the body as user data.
  S3DCollision bodies;
  const float leftAt[3] = {-0.5f, 0, 0}, rightAt[3] = {0.5f, 0, 0};
  bodies.AttachMeshUserData(static_cast<BSLObject *>(&left));
  bodies.AddSolidSphere(leftAt, 1, 1.0f);
  bodies.AttachMeshUserData(static_cast<BSLObject *>(&right));
  bodies.AddSolidSphere(rightAt, 2, 1.0f);
  world.Actors() = {&left, &right};
  world.Step(&bodies, {0.0001f, 0.001f}, 0.1f);
  ASSERT_EQ(left.touching.size(), 1u);
  ASSERT_EQ(right.touching.size(), 1u);
  EXPECT_EQ(left.touching[0], &right);
  EXPECT_EQ(right.touching[0], &left);
  // The two met head on: both now move apart.
  EXPECT_LT(left.velocity[0], 0.0f);
  EXPECT_GT(right.velocity[0], 0.0f);
}

}  // namespace
