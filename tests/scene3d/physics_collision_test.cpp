// The physics collision pass: contact responses with and without turning, the nearest-three
// contact set, the filters of the two tests, a body landing on a floor or leaving it, opposite
// contacts of one body, and pairs of bodies answered once and by mass.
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

// A body that may turn: the contact point's own speed from the spin joins the relative
// velocity, friction takes part of the sliding, and what the contact leaves becomes a new
// spin about the line across the contact. The figures follow the response step by step
// (the contact below the centre, y pointing down, a still floor, weight 1).
TEST_F(PhysicsCollision, BodyThatMayTurnAnswersWithSpin) {
  struct Row {
    const char *name;
    float mass, rotationWeight, resistance;
    float velocity[3], axis[3], speed;
    double point[3];
    float expectedVelocity[3], expectedAxis[3], expectedSpeed;
  } rows[] = {
      // phi = 0.15 of the sliding goes; the spin is |s'| / L about z.
      {"slides onto the floor", 1, 1, 0.3f, {1, 1, 0}, {1, 0, 0}, 0, {0, 0.5, 0}, {0.7f, -0.5f, 0}, {0, 0, 1},
       1.0440307f},
      // phi = 1.5 is held at 1.
      {"rough floor", 1, 1, 3, {1, 1, 0}, {1, 0, 0}, 0, {0, 0.5, 0}, {-1, -0.5f, 0}, {0, 0, 1}, 2.2360680f},
      // Mass 2: the push's normal part is left over and adds its turn along the normal.
      {"heavier", 2, 1, 0.3f, {1, 1, 0}, {1, 0, 0}, 0, {0, 0.5, 0}, {0.4f, -0.5f, 0}, {0, 0, 1}, 1.8094788f},
      {"spinning, hit off centre", 1, 0.5f, 0.3f, {0.5f, 1, 0}, {0, 0, 1}, 3, {0.3, 0.4, 0},
       {0.5450310f, -0.25f, 0}, {0, 0, 1}, 0.7322121f},
      // The spin's share along the contact direction is kept at half (weight x elasticity).
      {"spinning about a tilted axis", 1, 2, 0.3f, {0, 1, 0}, {0, 0.6f, 0.8f}, 3, {0, 0.5, 0},
       {0.1784830f, -0.5f, -0.0009346f}, {0, 0.6f, 0.8f}, 0.9f},
      {"tilted axis, hit off centre", 1, 2, 0.3f, {0, 1, 0}, {0, 0.6f, 0.8f}, 3, {0.3, 0.4, 0},
       {0.2487155f, -0.5f, 0.1374754f}, {0, 0.3178730f, 0.9481333f}, 1.3590332f},
  };
  for (const Row &row : rows) {
    const Parameters parameters = {0, row.mass, row.rotationWeight, 0, 2, row.resistance, 0.5f};
    Actor actor(nullptr);
    actor.parameters = &parameters;
    for (int i = 0; i < 3; ++i) {
      actor.velocity[i] = row.velocity[i];
      actor.rotationAxis[i] = row.axis[i];
    }
    actor.angularSpeed = row.speed;
    const float up[3] = {0, -1, 0}, still[3] = {0, 0, 0};
    actor.RespondToContact(row.point, up, still, 1.0f);
    const float *v = row.expectedVelocity, *a = row.expectedAxis;
    ExpectVector(actor.velocity, {v[0], v[1], v[2]}, 1e-5f, row.name);
    ExpectVector(actor.rotationAxis, {a[0], a[1], a[2]}, 1e-5f, row.name);
    EXPECT_NEAR(actor.angularSpeed, row.expectedSpeed, 1e-5f) << row.name;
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

// A shape of user class 5 is met only when the actor accepts it; the plain actor accepts
// shapes that also carry user class 1 or 7.
TEST_F(PhysicsCollision, ShapesOfTheAskingClassNeedTheActorsConsent) {
  struct Row {
    const char *name;
    uint32_t userClasses;  // bit k: user class k + 1
    bool caught;
  } rows[] = {
      {"user class 5 alone is refused", 0x10, false},
      {"user classes 5 and 1 are accepted", 0x11, true},
  };
  for (const Row &row : rows) {
    S3DScene::Item owner;
    S3DCollision floor;
    floor.AttachMeshUserData(static_cast<BSLObject *>(&owner));
    floor.SetUserClassesMask(row.userClasses);
    const float centre[3] = {0, 11, 0}, half[3] = {100, 1, 100};
    floor.AddSolidCube(centre, half, 1);
    S3DPhysicsScene world;
    for (float &g : world.GetEnvironment().gravity) g = 0;
    const Parameters parameters = {S3DPhysicsScene::physicsNoRotation, 1, 1.5f, 0, 2, 0, 0.5f};
    const float sphere[1][4] = {{0, 0, 0, 0.5f}};
    Actor actor(nullptr);
    actor.parameters = &parameters;
    actor.collisionPoints = sphere;
    actor.collisionPointCount = 1;
    actor.position[1] = 9.8;
    actor.velocity[1] = 5;  // down into the floor, whose top is at 10
    world.Actors().push_back(&actor);
    world.Step(&floor, {0.0001f, 0.001f}, 0.1f);
    if (row.caught) {
      EXPECT_LT(actor.velocity[1], 0.0f) << row.name;
    } else {
      EXPECT_NEAR(actor.position[1], 10.3, 1e-5) << row.name;
      EXPECT_EQ(actor.velocity[1], 5.0f) << row.name;
    }
  }
}

// Two spheres of one turning body swept into a floor and a ceiling at the same distance: the
// first found is the first contact, both push the body out, the opposite normals cancel and
// the first contact's normal answers, and the turn is held to the line through the contacts.
TEST_F(PhysicsCollision, OppositeContactsOfATurningBody) {
  S3DScene::Item owner;
  S3DCollision shapes;
  shapes.AttachMeshUserData(static_cast<BSLObject *>(&owner));
  const float floorCentre[3] = {2, 1.2f, 0}, ceilingCentre[3] = {-2, -1.2f, 0}, half[3] = {1.5f, 1, 10};
  shapes.AddSolidCube(floorCentre, half, 1);  // top face at y = 0.2 (y points down)
  shapes.AddSolidCube(ceilingCentre, half, 2);  // bottom face at y = -0.2
  S3DPhysicsScene world;
  const Parameters parameters = {S3DPhysicsScene::physicsNoRotation, 1, 1.5f, 0, 2, 0, 0.5f};
  const float spheres[2][4] = {{1, 0, 0, 0.1f}, {-1, 0, 0, 0.1f}};
  Actor actor(nullptr);
  actor.parameters = &parameters;
  actor.collisionPoints = spheres;
  actor.collisionPointCount = 2;
  // Turned by 0.5 radians about z since the last step: the first sphere swings down through the
  // floor's top, the second up through the ceiling's bottom.
  const float turned[4] = {std::cos(0.25f), 0, 0, std::sin(0.25f)}, before[4] = {1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    actor.rotation[i] = turned[i];
    actor.previousRotation[i] = before[i];
  }
  actor.velocity[1] = 2;
  actor.rotationAxis[0] = actor.rotationAxis[1] = 0;
  actor.rotationAxis[2] = 1;
  actor.angularSpeed = 3;
  world.Actors().push_back(&actor);
  Proc proc(&world, &shapes, {0.0001f, 0.001f}, 0.1f);
  proc.Process(&actor);
  // The response along the first contact's normal (0, -1, 0): vn = -2, elasticity 0.5.
  ExpectVector(actor.velocity, {0, -1, 0}, 1e-5f, "velocity");
  // Out of the floor by 0.1 + 0.4794 - 0.2, then out of the ceiling by what is left.
  const float s = std::sin(0.5f), c = std::cos(0.5f);
  EXPECT_NEAR(actor.position[1], -(0.1 + s - 0.2) + (0.1 - (-s - (0.1 + s - 0.2) + 0.2)), 1e-4);
  // The axis becomes the line between the two contact places, across the old axis: no spin.
  const float k[3] = {-2 * c, -2 * (s + 0.1f), 0};
  const float length = std::sqrt(k[0] * k[0] + k[1] * k[1]);
  ExpectVector(actor.rotationAxis, {k[0] / length, k[1] / length, 0}, 1e-5f, "axis");
  EXPECT_NEAR(actor.angularSpeed, 0.0f, 1e-6f);
}

// Two unit spheres head on at 10 each, weightless (only the pair's own motion counts), each
// shape placed where its body will be after the step and carrying the body as user data.
struct HeadOnPair {
  static constexpr float kSphere[1][4] = {{0, 0, 0, 1.0f}};
  Actor left{nullptr}, right{nullptr};

  HeadOnPair(const Parameters &leftParameters, const Parameters &rightParameters) {
    left.parameters = &leftParameters;
    right.parameters = &rightParameters;
    for (Actor *a : {&left, &right}) {
      a->collisionPoints = kSphere;
      a->collisionPointCount = 1;
    }
    S3DPhysicsScene world;
    for (float &g : world.GetEnvironment().gravity) g = 0;
    left.position[0] = -1.5;
    left.velocity[0] = 10;
    right.position[0] = 1.5;
    right.velocity[0] = -10;
    S3DCollision bodies;
    const float leftAt[3] = {-0.5f, 0, 0}, rightAt[3] = {0.5f, 0, 0};
    bodies.AttachMeshUserData(static_cast<BSLObject *>(&left));
    bodies.AddSolidSphere(leftAt, 1, 1.0f);
    bodies.AttachMeshUserData(static_cast<BSLObject *>(&right));
    bodies.AddSolidSphere(rightAt, 2, 1.0f);
    world.Actors() = {&left, &right};
    world.Step(&bodies, {0.0001f, 0.001f}, 0.1f);
  }
};

// The heavier body of a pair takes less of the exchange: with masses 1 and 3 (f = 1/4) and
// elasticity 0.5, head on at 10 each, the light body leaves at 7.5 and the heavy one at 2.5.
TEST_F(PhysicsCollision, PairResponseIsWeightedByMass) {
  const Parameters light = {S3DPhysicsScene::physicsNoRotation, 1, 1.5f, 0, 2, 0, 0.5f};
  const Parameters heavy = {S3DPhysicsScene::physicsNoRotation, 3, 1.5f, 0, 2, 0, 0.5f};
  const HeadOnPair pair(light, heavy);
  ExpectVector(pair.left.velocity, {-7.5f, 0, 0}, 1e-4f, "light body");
  ExpectVector(pair.right.velocity, {2.5f, 0, 0}, 1e-4f, "heavy body");
}

TEST_F(PhysicsCollision, TwoBodiesThatMeetAreAnsweredOnce) {
  const Parameters parameters = {S3DPhysicsScene::physicsNoRotation, 1, 1.5f, 0, 2, 0, 0.5f};
  const HeadOnPair pair(parameters, parameters);
  ASSERT_EQ(pair.left.touching.size(), 1u);
  ASSERT_EQ(pair.right.touching.size(), 1u);
  EXPECT_EQ(pair.left.touching[0], &pair.right);
  EXPECT_EQ(pair.right.touching[0], &pair.left);
  // The two met head on: both now move apart.
  EXPECT_LT(pair.left.velocity[0], 0.0f);
  EXPECT_GT(pair.right.velocity[0], 0.0f);
}

}  // namespace
