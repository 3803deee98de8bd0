// Bone physics: a bone space with physics on swings its tip against the motion of the frame it
// hangs in, within its limits, off what it hits, and shows the rotation onto the tip.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/skeleton/s3d_bone_physics_step.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "scene3d/scene/collision/s3d_collider.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_tasks.h"
#include "system/thread/thread_number.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DBoneSerializer;
using MovenaGL::S3DSceneComposer;
using B = MovenaGL::S3DBoneSerializer;

constexpr double kPi = 3.14159265358979323846;

// Answers the next `hits` sphere queries with its contact and records what was asked.
class RecordingCollider : public MovenaGL::S3DCollider {
 public:
  int hits = 0;
  float point[3] = {0, 0, 0};
  float normal[3] = {0, 0, 1};
  int queries = 0;
  uint64_t excluded = ~uint64_t{0};
  float radius = -1;

  bool GetBoundingSphere(double *, double &) override { return false; }
  bool IsHitSphere(const double *, Result &, float) override { return false; }
  bool HitTestSegment(const double *, const double *, Result &, float) override { return false; }
  bool HitTestSphere(const double *, Result &result, float r) override {
    ++queries;
    excluded = result.excludeClasses;
    radius = r;
    if (hits <= 0) return false;
    --hits;
    for (int i = 0; i < 3; ++i) {
      result.point[i] = result.worldPoint[i] = point[i];
      result.normal[i] = result.worldNormal[i] = normal[i];
    }
    return true;
  }
};

double AngleFromRest(const S3DBoneSerializer &bone, const double *tip) {
  const double *h = bone.GetBoneHandle();
  const double dot = h[0] * tip[0] + h[1] * tip[1] + h[2] * tip[2];
  const double lengths = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) *
                         std::sqrt(tip[0] * tip[0] + tip[1] * tip[1] + tip[2] * tip[2]);
  return std::acos(std::fmin(1.0, dot / lengths)) * 180 / kPi;
}

class BonePhysics : public items_test::ComposedItems {
 protected:
  // A physics bone in a plain space that the tests move.
  S3DBoneSerializer *Bone(const std::string &body) {
    composition = Build(
        "<space id=\"carrier\"><children><bone_space id=\"b\"><enable_physics value=\"true\"/>"
        "<pose_weight value=\"0.5\"/>" +
        body + "</bone_space></children></space>");
    if (composition == nullptr) return nullptr;
    carrier = Find<S3DSceneComposer::SpaceSerializer>(*composition, L"carrier");
    return Find<S3DBoneSerializer>(*composition, L"b");
  }
  void MoveCarrier(double x) { carrier->SetVectorValue(0, S3DSceneComposer::Vector3{{x, 0, 0}}); }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
  S3DSceneComposer::SpaceSerializer *carrier = nullptr;
};

// Springs, damping and limits off: only the frame's push changes the tip's velocity.
const char *const kFreeTip =
    "<attenuation value=\"0\"/><shrinkable value=\"0\"/><elasticity value=\"0\"/><hardness value=\"0\"/>"
    "<min_stretch value=\"0\"/><max_stretch value=\"100\"/><limited_angle value=\"0\"/>";

TEST_F(BonePhysics, AStillFrameKeepsTheTipAtTheHandleAndShowsNoTurn) {
  S3DBoneSerializer *bone = Bone("<bone_handle value=\"0 2 0\"/>");
  ASSERT_NE(bone, nullptr);
  for (int i = 0; i < 10; ++i) bone->Update(nullptr, 16);
  ASSERT_TRUE(bone->GetPhysicsState().physicsReady);
  scene_test::ExpectNear3(bone->GetPhysicsState().tipPosition, {0, 2, 0}, 1e-12);
  EXPECT_NEAR(bone->GetPhysicsRotation().w, 1, 1e-12);
  const double *m = bone->MovenaGL::S3DScene::Space::GetMatrix();
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], i % 4 == 0 ? 1 : 0, 1e-12) << i;
}

TEST_F(BonePhysics, ThePoseWeightDecidesWhetherTheBoneStepsAndWhichRotationShows) {
  const struct {
    const char *weight;
    uint32_t elapsed;
    bool steps;
    bool posed;  // else the simulated (here: no) turn shows
  } rows[] = {
      {"0.5", 16, true, false},
      {"0.5", 0, false, false},
      {"0.99995", 16, false, false},
      {"1", 16, false, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << row.weight << ", " << row.elapsed << " ms");
    S3DBoneSerializer *bone = Bone(std::string("<pose_weight value=\"") + row.weight + "\"/>");
    ASSERT_NE(bone, nullptr);
    S3DSceneComposer::Matrix3 quarter;  // 90 degrees about Z
    quarter.m[0] = 0, quarter.m[1] = -1, quarter.m[3] = 1, quarter.m[4] = 0;
    bone->SetMatrixValue(1, quarter);
    bone->Update(nullptr, row.elapsed);
    EXPECT_EQ(bone->GetPhysicsState().physicsReady, row.steps);
    const double *m = bone->MovenaGL::S3DScene::Space::GetMatrix();
    EXPECT_NEAR(m[1], row.posed ? -1 : 0, 1e-12);
    EXPECT_NEAR(m[0], row.posed ? 0 : 1, 1e-12);
  }
}

TEST_F(BonePhysics, OnlyAChangeOfTheFrameVelocityReachesTheTip) {
  S3DBoneSerializer *bone = Bone(kFreeTip);
  ASSERT_NE(bone, nullptr);
  // 0.1 per 16 ms is 6.25 per second; half of each change reaches the tip ("effect" 0.5).
  const struct {
    double x;
    double velocity;
  } steps[] = {{0, 0}, {0.1, -3.125}, {0.2, -3.125}, {0.3, -3.125}, {0.3, 0}, {0.3, 0}, {0.2, 3.125}};
  int n = 0;
  for (const auto &step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << n++);
    MoveCarrier(step.x);
    bone->Update(nullptr, 16);
    scene_test::ExpectNear3(bone->GetPhysicsState().tipVelocity, {step.velocity, 0, 0}, 1e-9);
  }
}

// One step on a bone hanging at rest along +Y in a still frame at the origin, every force but
// the one a row names switched off: the stretch spring with its limits, the stretch limits after
// the move, and a contact that takes away only the velocity into the surface.
TEST(BonePhysicsStep, SpringsAndLimitsActOnTheirOwnSideOfTheRestLength) {
  struct Row {
    const char *name;
    double tip;       // the tip's distance along +Y before the step
    double velocity;  // its velocity along the axis `axis`
    int axis;
    double shrinkable, elasticity, minStretch, maxStretch;
    bool hit;  // a contact below the tip, its normal +Z
    double tipAfter, velocityAfter;  // along +Y, and along `axis`
  };
  const double k = 60 * 0.016;
  const Row rows[] = {
      // Stretched past the longest: cut back to it and pulled by the spring from there.
      {"stretched past the limit", 3, 0, 1, 0, 1, 0, 2, false, 2 - k * 0.016, -k},
      // Compressed: the shrink constant pulls the tip out, the stretch constant plays no part.
      {"compressed", 0.5, 0, 1, 2, 0, 0.1, 2, false, 0.5 + 2 * k * 0.5 * 0.016, 2 * k * 0.5},
      // Moved below the shortest, or past the longest: put back on the limit.
      {"moved below the shortest", 1, -100, 1, 0, 0, 0.8, 2, false, -0.8, -100},
      {"moved past the longest", 1, 100, 1, 0, 0, 0, 1.5, false, 1.5, 100},
      // Moving out of the surface keeps its speed.
      {"moving away from a contact", 1, 5, 2, 0, 0, 0, 100, true, 1, 5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MovenaGL::S3DPhysMaterialParam m;
    m.attenuation = 0, m.hardness = 0, m.effect = 0, m.limited_angle = 0, m.frictional_resistance = 1;
    m.shrinkable = row.shrinkable, m.elasticity = row.elasticity;
    m.min_stretch = row.minStretch, m.max_stretch = row.maxStretch;
    MovenaGL::S3DBonePhysicsState state;
    state.physicsReady = true;
    state.tipPosition[0] = 0, state.tipPosition[1] = row.tip, state.tipPosition[2] = 0;
    state.tipVelocity[row.axis] = row.velocity;
    const double handle[3] = {0, 1, 0};
    const MovenaGL::S3DBonePhysicsFrame frame{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    RecordingCollider collider;
    collider.hits = row.hit ? 1 : 0;
    // The contact sits where the tip will be, so the push-out leaves the tip's length alone.
    const double moved = row.tip + (row.axis == 1 ? row.velocity * 0.016 : 0);
    collider.point[1] = static_cast<float>(moved);
    collider.point[2] = static_cast<float>(row.axis == 2 ? row.velocity * 0.016 : 0);
    MovenaGL::S3DStepBonePhysics(state, m, handle, frame, 0.016, row.hit ? &collider : nullptr, nullptr);
    EXPECT_NEAR(state.tipPosition[1], row.tipAfter, 1e-9);
    EXPECT_NEAR(state.tipVelocity[row.axis], row.velocityAfter, 1e-9);
  }
}

TEST_F(BonePhysics, TheLimitedAngleBoundsTheBendFromTheRestDirection) {
  const struct {
    const char *angle;
    double most;   // degrees the tip may bend at most
    double least;  // and at least, after the push
  } rows[] = {{"180", 1e-9, 0}, {"150", 30 + 1e-9, 1}, {"0", 180, 5}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.angle);
    S3DBoneSerializer *bone = Bone(std::string("<effect value=\"1\"/><limited_angle value=\"") + row.angle + "\"/>");
    ASSERT_NE(bone, nullptr);
    bone->Update(nullptr, 16);
    MoveCarrier(1);
    double largest = 0;
    for (int i = 0; i < 6; ++i) {
      bone->Update(nullptr, 16);
      const double angle = AngleFromRest(*bone, bone->GetPhysicsState().tipPosition);
      EXPECT_LE(angle, row.most) << "step " << i;
      largest = std::fmax(largest, angle);
    }
    EXPECT_GE(largest, row.least);
  }
}

TEST_F(BonePhysics, HardnessAboveItsBoundActsAsTheBound) {
  // Each pair of hardness values swings alike; the bound itself swings otherwise than none.
  const struct {
    const char *given, *acts;
    bool same;
  } rows[] = {{"5", "0.99", true}, {"-1", "0", true}, {"0.99", "0", false}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.given);
    double tips[2][3];
    for (int run = 0; run < 2; ++run) {
      S3DBoneSerializer *bone =
          Bone(std::string("<hardness value=\"") + (run == 0 ? row.given : row.acts) + "\"/>");
      ASSERT_NE(bone, nullptr);
      for (int i = 0; i < 8; ++i) {
        MoveCarrier(i == 1 ? 0.2 : 0);
        bone->Update(nullptr, 16);
      }
      std::memcpy(tips[run], bone->GetPhysicsState().tipPosition, sizeof tips[run]);
    }
    if (row.same) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(tips[0][i], tips[1][i]) << i;
    } else {
      EXPECT_NE(tips[0][0], tips[1][0]);
    }
  }
}

TEST_F(BonePhysics, AHitPushesTheTipOutAndCountsAsTouchingForFourSteps) {
  S3DBoneSerializer *bone = Bone("<collision_radius value=\"0.1\"/>");
  ASSERT_NE(bone, nullptr);
  RecordingCollider collider;
  bone->StepPhysics(0.016, &collider);
  EXPECT_EQ(bone->GetPhysicsState().contactFrames, 0u);
  collider.hits = 1;
  collider.point[0] = 0.5f, collider.point[2] = 0.8f;
  collider.normal[0] = 2, collider.normal[2] = 0;  // normalised by the step
  bone->StepPhysics(0.016, &collider);
  EXPECT_FLOAT_EQ(collider.radius, 0.1f);
  EXPECT_EQ(bone->GetPhysicsState().contactFrames, 4u);
  scene_test::ExpectNear3(bone->GetPhysicsState().contactNormal, {1, 0, 0});
  // Out to the contact plus the radius, at the tip's length.
  scene_test::ExpectNear3(bone->GetPhysicsState().tipPosition, {0.6, 0, 0.8}, 1e-6);
  EXPECT_GT(bone->GetPhysicsRotation().y, 0.1);  // turned towards +X about Y
  for (uint64_t left : {3u, 2u, 1u, 0u, 0u}) {
    bone->StepPhysics(0.016, &collider);
    EXPECT_EQ(bone->GetPhysicsState().contactFrames, left);
  }
  EXPECT_EQ(collider.queries, 7);
}

// A contact found in a placed object is carried out to the scene: the push uses the scene's
// point and normal, not the ones in the object's own terms.
TEST_F(BonePhysics, AHitOnAPlacedObjectPushesTheTipInTheScenesTerms) {
  S3DBoneSerializer *bone = Bone("<collision_radius value=\"0.1\"/>");
  ASSERT_NE(bone, nullptr);
  MovenaGL::S3DCollision scene;
  // The tip at (0, 0, 1) lies in the box half a unit from its centre along x: the contact is the
  // tip itself, facing +x; in the box's own terms it is (0.5, 0, 0).
  const float centre[3] = {-0.5f, 0, 1}, half[3] = {1, 1, 1};
  ASSERT_EQ(scene.AddSolidCube(centre, half, 1), 0);
  bone->StepPhysics(0.016, &scene);
  EXPECT_EQ(bone->GetPhysicsState().contactFrames, 4u);
  scene_test::ExpectNear3(bone->GetPhysicsState().contactNormal, {1, 0, 0});
  const double length = std::sqrt(1.01);
  scene_test::ExpectNear3(bone->GetPhysicsState().tipPosition, {0.1 / length, 0, 1 / length}, 1e-5);
}

TEST_F(BonePhysics, TheCollisionMaskExcludesUserClassesAboveTheSceneClasses) {
  const struct {
    const char *mask;
    uint64_t excluded;
  } rows[] = {{"0", 0}, {"3", uint64_t{0x10003} << 22}, {"65535", uint64_t{0x1FFFF} << 22}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.mask);
    S3DBoneSerializer *bone = Bone(std::string("<phys_ex_flags1 value=\"") + row.mask + "\"/>");
    ASSERT_NE(bone, nullptr);
    RecordingCollider collider;
    bone->StepPhysics(0.016, &collider);
    EXPECT_EQ(collider.excluded, row.excluded);
  }
}

TEST_F(BonePhysics, RatesOutsideZeroToOneFromAFileKeepTheBoneFinite) {
  for (const char *rate : {"<attenuation value=\"1.5\"/>", "<frictional_resistance value=\"-0.5\"/>",
                           "<frictional_resistance value=\"1.5\"/>"}) {
    SCOPED_TRACE(rate);
    S3DBoneSerializer *bone = Bone(rate);
    ASSERT_NE(bone, nullptr);
    RecordingCollider collider;
    collider.hits = 100;
    collider.point[0] = 0.3f, collider.point[2] = 0.9f;
    collider.normal[0] = 1, collider.normal[2] = 0;
    for (int i = 0; i < 5; ++i) {
      MoveCarrier(0.1 * i * i);
      bone->StepPhysics(0.016, &collider);
    }
    const auto &state = bone->GetPhysicsState();
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isfinite(state.tipPosition[i])) << i;
      EXPECT_TRUE(std::isfinite(state.tipVelocity[i])) << i;
    }
    EXPECT_TRUE(std::isfinite(bone->GetPhysicsRotation().w));
  }
}

TEST_F(BonePhysics, AStretchedChildPullsItsParentBoneLessWhileTheParentTouches) {
  const struct {
    uint64_t parentContact;
    double factor;
  } rows[] = {{0, 1}, {4, std::pow(0.5, 0.96)}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.parentContact);
    composition = Build(
        "<bone_space id=\"p\"><children><bone_space id=\"c\"><enable_physics value=\"true\"/>"
        "<frictional_resistance value=\"0.5\"/></bone_space></children></bone_space>");
    ASSERT_NE(composition, nullptr);
    auto *parent = Find<S3DBoneSerializer>(*composition, L"p");
    auto *child = Find<S3DBoneSerializer>(*composition, L"c");
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->GetParentBone(), parent);
    child->StepPhysics(0.016, nullptr);
    scene_test::ExpectNear3(parent->GetPhysicsState().tipVelocity, {0, 0, 0});
    parent->GetPhysicsState().contactFrames = row.parentContact;
    child->GetPhysicsState().tipPosition[2] = 1.02;
    child->StepPhysics(0.016, nullptr);
    // The spring 0.9 x 0.96 x (1 - 1.02) along Z; half of it, times "effect" 0.5, pushes back.
    const double pull = -0.25 * (0.9 * 0.96 * -0.02) * row.factor;
    scene_test::ExpectNear3(parent->GetPhysicsState().tipVelocity, {0, 0, pull}, 1e-12);
  }
}

TEST_F(BonePhysics, ReplayingAFrameOrSwitchingPhysicsOnStartsFromRest) {
  S3DBoneSerializer *bone = Bone("");
  ASSERT_NE(bone, nullptr);
  auto ready = [&] { return bone->GetPhysicsState().physicsReady; };
  bone->Update(nullptr, 16);
  ASSERT_TRUE(ready());
  bone->ProgressFrame(1, 0);
  EXPECT_TRUE(ready());
  bone->ProgressFrame(3, 0);
  EXPECT_FALSE(ready());
  bone->Update(nullptr, 16);
  bone->SetBooleanValue(B::indexEnablePhysics, true);  // on already: kept
  EXPECT_TRUE(ready());
  bone->SetBooleanValue(B::indexEnablePhysics, false);
  EXPECT_TRUE(ready());
  bone->GetPhysicsState().physicsReady = true;
  bone->SetBooleanValue(B::indexEnablePhysics, false);  // off already: reset
  EXPECT_FALSE(ready());
}

}  // namespace

namespace {

// Notes the thread that updates it.
class ThreadNotingItem : public MovenaGL::S3DScene::Item {
 public:
  ThreadNotingItem() { SetItemFlags(MovenaGL::sceneItemUpdate); }
  void UpdateInScene(MovenaGL::S3DScene *, double) override { thread = SSystem::ThreadNumber(); }
  std::atomic<int32_t> thread{0};
};

TEST_F(BonePhysics, ASkeletonUpdatesOnTheThreadOfItsRootWhileWorkersServeThePass) {
  MovenaGL::S3DScene scene;
  scene.GetTasks().SetWorkerLimit(7);
  S3DBoneSerializer root;
  std::vector<std::unique_ptr<S3DBoneSerializer>> bones;
  std::vector<std::unique_ptr<ThreadNotingItem>> items;
  for (int i = 0; i < 32; ++i) {
    bones.push_back(std::make_unique<S3DBoneSerializer>());
    (i < 8 ? root : *bones[i - 8]).AddChildSpace(bones.back().get());
    items.push_back(std::make_unique<ThreadNotingItem>());
    bones.back()->AddItem(items.back().get());
  }
  scene.BeginPass();
  root.Update(&scene, 16);
  // Done before the pass waits for its tasks, and here: no bone was left to a worker.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->thread.load(), SSystem::ThreadNumber()) << "bone " << i;
  scene.EndPass();
  for (auto &bone : bones) {
    bone->UnlinkItems();
    bone->UnlinkChildSpaces();
  }
  root.UnlinkChildSpaces();
}

}  // namespace
