// The update pass and the per-frame rebuild: nested updates, when the rebuild and the
// physics step run, the collision sets built from the tree, and the physics world's actors.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/physics/s3d_physics_actor.h"
#include "scene3d/scene/physics/s3d_physics_scene_item.h"
#include "scene_frame_support.h"
#include "scene_test_support.h"
#include "system/platform/processor_count.h"

namespace {

using MovenaGL::S3DCollision;
using MovenaGL::S3DPhysicsScene;
using MovenaGL::S3DScene;

class SceneUpdate : public scene_test::SceneTest {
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

// Updates the scene again from inside its own update.
class ReenteringItem : public S3DScene::Item {
 public:
  ReenteringItem() { SetItemFlags(MovenaGL::sceneItemUpdate); }
  void UpdateInScene(S3DScene *scene, double) override {
    ++updates;
    scene->Update(5);
  }
  int updates = 0;
};

// Adds a sphere to whatever collision set it is built into; optionally hands the physics
// world an actor as it does.
class ShapeItem : public S3DScene::Item {
 public:
  explicit ShapeItem(int32_t phase) {
    SetRenderClass(phase);
    SetItemFlags(MovenaGL::sceneItemRender | MovenaGL::sceneItemPreRender);
  }
  void AddToCollision(S3DScene *scene, MovenaGL::S3DRenderBufferInterface *buffer) override {
    ++built;
    const float centre[3] = {0, 0, 0};
    if (auto *set = dynamic_cast<S3DCollision *>(buffer)) set->AddSolidSphere(centre, 1, 1.0f);
    if (actor != nullptr) scene->GetPhysicsWorld().Actors().push_back(actor);
  }
  int built = 0;
  S3DPhysicsScene::Actor *actor = nullptr;
};

TEST_F(SceneUpdate, NestedUpdateDoesNothing) {
  S3DScene scene;
  ReenteringItem item;
  scene.GetRootSpace().AddItem(&item);
  scene.Update(10);
  scene.Update(10);
  EXPECT_EQ(item.updates, 2);
  EXPECT_EQ(scene.GetLockCount(), 0);
  scene.GetRootSpace().DetachItem(&item);
}

TEST_F(SceneUpdate, PhysicsStepsOncePerFrameOverTheBankedTime) {
  S3DScene scene;
  ShapeItem moving(12);  // counts the rebuilds of the dynamic set
  scene.GetRootSpace().AddItem(&moving);
  scene.Update(100);  // no frame yet: rebuilds, but nothing is banked
  EXPECT_EQ(scene.GetPhysicsStepCount(), 0u);
  scene.Update(100);  // no draw since the last update: rebuilds and steps
  EXPECT_EQ(scene.GetPhysicsStepCount(), 1u);
  scene.RebuildCollisionAndStepPhysics();  // what a draw ends with
  EXPECT_EQ(scene.GetPhysicsStepCount(), 2u);
  EXPECT_EQ(moving.built, 3);
  scene.Update(100);  // right after a draw: no rebuild
  EXPECT_EQ(moving.built, 3);
  EXPECT_EQ(scene.GetPhysicsStepCount(), 2u);
  EXPECT_NEAR(scene.physicsTimePending_, 0.1f, 1e-6f);
  scene.GetRootSpace().DetachItem(&moving);

  struct Row {
    const char *name;
    bool paused;
    uint32_t ticks[2];
    uint64_t steps;
  } rows[] = {
      {"0.001 s banked never steps", false, {1, 0}, 0},
      {"0.002 s steps", false, {1, 1}, 1},
      {"paused banks nothing", true, {100, 100}, 0},
  };
  for (const Row &row : rows) {
    S3DScene fresh;
    fresh.physicsPaused_ = row.paused;
    fresh.Update(row.ticks[0]);
    fresh.Update(row.ticks[1]);
    fresh.RebuildCollisionAndStepPhysics();
    EXPECT_EQ(fresh.GetPhysicsStepCount(), row.steps) << row.name;
  }
}

TEST_F(SceneUpdate, StaticSetIsBuiltWhenDirtyAndTheDynamicSetEveryFrame) {
  S3DScene scene;
  ShapeItem fixed(9), moving(12), drawnOnly(12);
  drawnOnly.SetItemFlags(0);  // neither drawn nor pre-rendered: contributes nothing
  for (ShapeItem *item : {&fixed, &moving, &drawnOnly}) scene.GetRootSpace().AddItem(item);
  scene.RebuildCollisionAndStepPhysics();
  scene.RebuildCollisionAndStepPhysics();
  EXPECT_EQ(fixed.built, 1);
  EXPECT_EQ(moving.built, 2);
  EXPECT_EQ(drawnOnly.built, 0);
  EXPECT_FALSE(scene.staticCollisionDirty_);
  double centre[3], radius;
  EXPECT_TRUE(scene.GetStaticCollision().GetBoundingSphere(centre, radius));
  EXPECT_TRUE(scene.GetDynamicCollision().GetBoundingSphere(centre, radius));
  // The sets are stamped with their phases alone: the initial user class does not stay.
  EXPECT_EQ(scene.GetStaticCollision().GetClassWord(), 0x700u);
  EXPECT_EQ(scene.GetDynamicCollision().GetClassWord(), 0x1FF800u);
  EXPECT_EQ(scene.GetPhysicsWorld().GetCollision().GetUserClassesMask(), 0x41u);
  EXPECT_EQ(scene.GetRootSpace().effectivePhaseMask_, (1u << 9) | (1u << 12));

  // Marked dirty again, with nothing left in its phases: emptied and clean.
  scene.GetRootSpace().DetachItem(&fixed);
  scene.staticCollisionDirty_ = true;
  scene.RebuildCollisionAndStepPhysics();
  EXPECT_FALSE(scene.GetStaticCollision().GetBoundingSphere(centre, radius));
  EXPECT_FALSE(scene.staticCollisionDirty_);
  for (ShapeItem *item : {&moving, &drawnOnly}) scene.GetRootSpace().DetachItem(item);
}

TEST_F(SceneUpdate, TheMasksOfTheTreeLeaveOutWhatIsExcludedOrNotDrawn) {
  // Below the root: one child space (with its own phase mask 0x4 and one item of phase 12).
  struct Row {
    const char *name;
    uint32_t childOwnFlags;
    uint32_t itemFlags;
    uint32_t rootFlags;   // the root's effective flags
    uint32_t rootPhases;  // the root's effective phase mask
  } rows[] = {
      {"drawn", 0, MovenaGL::sceneItemRender, MovenaGL::sceneItemRender, 0x4 | (1u << 12)},
      {"pre-rendered", 0, MovenaGL::sceneItemPreRender, MovenaGL::sceneItemPreRender, 0x4 | (1u << 12)},
      {"neither drawn nor pre-rendered", 0, MovenaGL::sceneItemUpdate, 0, 0x4},
      {"hidden child: its own mask, not its items", MovenaGL::sceneItemHidden, MovenaGL::sceneItemRender, 0, 0x4},
      {"excluded child: nothing", MovenaGL::sceneItemExcluded, MovenaGL::sceneItemRender, 0, 0},
      {"the child's culling bits stay its own", 0x200 | 0x400, MovenaGL::sceneItemRender, MovenaGL::sceneItemRender,
       0x4 | (1u << 12)},
  };
  for (const Row &row : rows) {
    S3DScene scene;
    S3DScene::Space child;
    child.ownFlags_ = row.childOwnFlags;
    child.phaseMask_ = 0x4;
    ShapeItem item(12);
    item.SetItemFlags(row.itemFlags);
    child.AddItem(&item);
    scene.GetRootSpace().AddChildSpace(&child);
    scene.RebuildCollisionAndStepPhysics();
    EXPECT_EQ(scene.GetRootSpace().effectiveFlags_ & ~scene.GetRootSpace().ownFlags_, row.rootFlags) << row.name;
    EXPECT_EQ(scene.GetRootSpace().effectivePhaseMask_, row.rootPhases) << row.name;
    scene.GetRootSpace().DetachChildSpace(&child);
    child.DetachItem(&item);
  }
}

TEST_F(SceneUpdate, ASceneHitNamesTheItemThatRecordedTheShape) {
  S3DScene scene;
  ShapeItem fixed(9), moving(12);
  for (ShapeItem *item : {&fixed, &moving}) scene.GetRootSpace().AddItem(item);
  scene.RebuildCollisionAndStepPhysics();
  for (auto [set, item] : {std::pair{&scene.GetStaticCollision(), &fixed}, std::pair{&scene.GetDynamicCollision(), &moving}}) {
    S3DCollision::Result result;
    result.Reset();
    const double at[3] = {0, 0, 0};
    ASSERT_TRUE(set->HitTestSphere(at, result, 0.5f));
    EXPECT_EQ(result.object->userData, static_cast<SSystem::SObject *>(item));
  }
  for (ShapeItem *item : {&fixed, &moving}) scene.GetRootSpace().DetachItem(item);
}

TEST_F(SceneUpdate, OnlyActorsAppendedDuringTheWalksAreStepped) {
  S3DScene scene;
  S3DPhysicsScene::Actor left(nullptr), appended(nullptr);
  ShapeItem controller(12);
  controller.actor = &appended;
  scene.GetRootSpace().AddItem(&controller);
  scene.GetPhysicsWorld().Actors().push_back(&left);
  scene.physicsTimePending_ = 0.1f;
  scene.RebuildCollisionAndStepPhysics();
  EXPECT_EQ(scene.GetPhysicsWorld().Actors().size(), 1u);
  EXPECT_EQ(left.velocity[1], 0.0f);  // dropped, neither stepped nor destroyed
  EXPECT_GT(appended.velocity[1], 0.9f);
  scene.GetRootSpace().DetachItem(&controller);
}

// A layered effector that notes its ticks.
class TickingLayered : public S3DScene::LayeredEffector {
 public:
  std::vector<uint32_t> ticks;
  void UpdateInScene(S3DScene *, uint32_t elapsed) override { ticks.push_back(elapsed); }
  int32_t Apply(S3DScene *, MovenaGL::S3DRenderContextInterface *, MovenaGL::MGLImageObject *const *, uint32_t,
                MovenaGL::MGLImageObject *) override {
    return 0;
  }
};

TEST_F(SceneUpdate, EveryEffectorIsTickedWithTheElapsedTime) {
  S3DScene scene;
  std::vector<int32_t> log;
  scene_test::NotingEffector first(1, 0, &log), second(2, 0, &log);
  TickingLayered layered16, layered17;
  scene.AddEffector(0, &first);
  scene.AddEffector(1, &second);
  scene.SetLayeredEffector(0, &layered16);
  scene.SetLayeredEffector(1, &layered17);
  scene.Update(16);
  scene.Update(17);
  const std::vector<uint32_t> expected = {16, 17};
  EXPECT_EQ(first.ticks, expected);
  EXPECT_EQ(second.ticks, expected);
  EXPECT_EQ(layered16.ticks, expected);
  EXPECT_EQ(layered17.ticks, expected);
  scene.RemoveEffector(0, &first);
  scene.RemoveEffector(1, &second);
  scene.SetLayeredEffector(0, nullptr);
  scene.SetLayeredEffector(1, nullptr);
}

}  // namespace
