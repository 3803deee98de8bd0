// The dynamic model item on its own: the physics clock and step, the warm-up after a reset, and
// how advancing the animators reports them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene3d/model/animator/s3d_dynamic_model_item.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_marker_info.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "tests/scene3d/scene_test_support.h"

namespace {

using MovenaGL::S3DDynamicModelItem;
using MovenaGL::S3DModelBuffer;

class LoggingAnimator : public S3DDynamicModelItem::PoseAnimator {
 public:
  LoggingAnimator(std::vector<std::string> *log, const char *name, int32_t level) : name_(name), log_(log) {
    priority = level;
  }
  bool Advance(S3DDynamicModelItem *, uint32_t) override { return false; }
  void Apply(S3DModelBuffer *) override { log_->push_back(name_); }
  std::string name_;

 private:
  std::vector<std::string> *log_;
};

// Counts the physics steps and the time each covered.
class CountedPhysicsItem : public S3DDynamicModelItem {
 public:
  void StepPhysics(S3DModelBuffer *model) override {
    steps.push_back(accumulatedTime);
    S3DDynamicModelItem::StepPhysics(model);
  }
  std::vector<uint32_t> steps;
};

// The item alone, on a model whose bones move by physics.
class DynamicModelPhysics : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    model.hasPhysicsBones = 1;
    item.SetModel(&model);
    item.physicsFlags = 0;  // no sway: the movement is the item's
  }
  void Move(double x) {
    const double p[3] = {x, 0, 0};
    item.SetPosition(p);
  }
  S3DModelBuffer model;
  CountedPhysicsItem item;
};

TEST_F(DynamicModelPhysics, AShortFrameStillStepsATenthOfASecond) {
  struct Row {
    uint32_t elapsed;
    double step;
    double medium;  // inertia 0.25 over a movement of 1 along x
  } const rows[] = {{16, 0.1, -2.5}, {100, 0.1, -2.5}, {250, 0.25, -1.0}, {2000, 2.0, -0.125}};
  for (const Row &row : rows) {
    Move(0);
    item.PrepareInScene(nullptr);
    Move(1);
    item.UpdateInScene(nullptr, row.elapsed);
    item.PrepareInScene(nullptr);
    EXPECT_DOUBLE_EQ(item.lastPhysicsStep, row.step) << row.elapsed;
    EXPECT_NEAR(item.lastPhysicsFrame.mediumVelocity[0], row.medium, 1e-12) << row.elapsed;
    EXPECT_EQ(item.accumulatedTime, 0u);
  }
  // No time gathered: the item's own medium velocity is used.
  item.mediumVelocity[2] = 7;
  item.PrepareInScene(nullptr);
  scene_test::ExpectNear3(item.lastPhysicsFrame.mediumVelocity, {0, 0, 7});
  EXPECT_NE(model.boneMatricesDirty, 0);
}

TEST_F(DynamicModelPhysics, AFrameThatIsNoNumberStepsFromTheOrigin) {
  const double nowhere[3] = {NAN, 0, INFINITY};
  item.physicsFlags = S3DDynamicModelItem::physicsSway;
  item.SetPosition(nowhere);
  item.UpdateInScene(nullptr, 16);
  item.PrepareInScene(nullptr);
  Move(1);
  item.UpdateInScene(nullptr, 16);
  item.PrepareInScene(nullptr);
  for (double v : item.lastPhysicsFrame.mediumVelocity) EXPECT_TRUE(std::isfinite(v));
  for (double v : item.lastPhysicsFrame.previousPosition) EXPECT_EQ(v, 0);
  EXPECT_TRUE(std::isfinite(item.distanceTravelled));
}

TEST_F(DynamicModelPhysics, IgnoringTheOrientationLeavesTheMediumInTheModelsAxes) {
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // a quarter turn about z
  item.SetMatrix(quarter);
  item.physicsFlags = S3DDynamicModelItem::physicsIgnoreOrientation;
  Move(0);
  item.PrepareInScene(nullptr);
  Move(1);
  item.UpdateInScene(nullptr, 16);
  item.PrepareInScene(nullptr);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(item.lastPhysicsFrame.currentMatrix[i], identity[i]) << i;
  scene_test::ExpectNear3(item.lastPhysicsFrame.mediumVelocity, {0, 2.5, 0}, 1e-12);
  EXPECT_EQ(item.currentMatrix[1], -1);  // the item's own record keeps the real frame
}

TEST_F(DynamicModelPhysics, WarmUpStepsRunOnceAfterAReset) {
  struct Row {
    int64_t count;
    double length;
    std::vector<uint32_t> steps;
  } const rows[] = {{0, 0.033, {40}},
                    {3, 0.033, {40, 33, 33, 33}},
                    {2, 0.0001, {40, 1, 1}},  // a step is at least a millisecond
                    {-5, 0.033, {40}}};
  for (const Row &row : rows) {
    item.steps.clear();
    item.warmUpPending = 1;
    item.warmUpSteps = row.count;
    item.warmUpStepLength = row.length;
    item.accumulatedTime = 40;
    item.PrepareInScene(nullptr);
    EXPECT_EQ(item.steps, row.steps) << row.count;
    EXPECT_EQ(item.warmUpPending, 0);
    item.steps.clear();
    item.PrepareInScene(nullptr);
    EXPECT_EQ(item.steps, (std::vector<uint32_t>{0})) << row.count;
  }
  model.hasPhysicsBones = 0;
  item.steps.clear();
  item.PrepareInScene(nullptr);
  EXPECT_TRUE(item.steps.empty());
}

class PoseUpdateCounter : public S3DDynamicModelItem::EventListener {
 public:
  void OnPoseUpdated(S3DDynamicModelItem *) override { ++updates; }
  void OnAnimatorStarted(S3DDynamicModelItem *, S3DDynamicModelItem::PoseAnimator *) override {}
  void OnAnimatorEnded(S3DDynamicModelItem *, S3DDynamicModelItem::PoseAnimator *, int32_t reason) override {
    ended.push_back(reason);
  }
  int updates = 0;
  std::vector<int32_t> ended;
};

TEST_F(DynamicModelPhysics, AdvancingTellsThePoseChangedOnlyWhenSomethingMovesIt) {
  PoseUpdateCounter listener;
  item.eventListener = &listener;
  model.hasPhysicsBones = 0;
  item.UpdateInScene(nullptr, 16);
  EXPECT_EQ(listener.updates, 0);
  model.hasPhysicsBones = 1;
  item.UpdateInScene(nullptr, 16);
  EXPECT_EQ(listener.updates, 1);
  EXPECT_EQ(item.accumulatedTime, 32u);

  // A finished animator is reported and dropped, the others keep their order; the rest are
  // reported as removed when the item lets go.
  std::vector<std::string> log;
  item.animators = {new LoggingAnimator(&log, "kept", 2), new S3DDynamicModelItem::PoseAnimator,
                    new LoggingAnimator(&log, "also", 1)};
  item.UpdateInScene(nullptr, 16);
  ASSERT_EQ(item.animators.size(), 2u);
  EXPECT_EQ(static_cast<LoggingAnimator *>(item.animators[0])->name_, "kept");
  item.RemoveAllAnimators();
  EXPECT_EQ(listener.ended, (std::vector<int32_t>{0, 3, 3}));
  EXPECT_TRUE(item.animators.empty());
  item.UpdateInScene(nullptr, NAN);
  item.UpdateInScene(nullptr, -5);
  item.UpdateInScene(nullptr, 1e300);
  EXPECT_EQ(item.accumulatedTime, 0xFFFFFFFFu);  // held, not wrapped
}

TEST_F(DynamicModelPhysics, BoneCollidersJoinTheSceneCollisionOnlyWhenAsked) {
  auto *marker = new MovenaGL::S3DModelData::MarkerInfo;
  marker->kind = MovenaGL::S3DModelData::MarkerInfo::kindBoneCollider;
  marker->colliderIndex = 2;
  model.InsertMarker(L"elbow_guard", marker);
  auto *other = new MovenaGL::S3DModelData::MarkerInfo;
  other->kind = MovenaGL::S3DModelData::MarkerInfo::kindCollider;
  model.InsertMarker(L"body", other);
  struct Row {
    uint32_t flags;
    uint64_t added;
  } const rows[] = {{0, 0}, {S3DDynamicModelItem::physicsSceneColliders, 1}};
  for (const Row &row : rows) {
    item.physicsFlags = row.flags;
    MovenaGL::S3DCollision set;
    // A user class past the 32-bit mask (bit 63 of the word) comes back after the bones join.
    const uint64_t classes = (uint64_t{1} << 41) | 0x5;
    set.SetUserClassesWord(classes);
    item.AddToCollision(nullptr, &set);
    EXPECT_EQ(set.GetObjectCount(), row.added) << row.flags;
    EXPECT_EQ(set.GetClassWord() >> 22, classes) << row.flags;
    // The bones' own colliders are the bone-collider markers alone, either way.
    EXPECT_EQ(item.physicsCollision.GetObjectCount(), row.added) << row.flags;
  }
  // Without the flag the physics step gathers them for the bones instead.
  item.physicsFlags = 0;
  item.PrepareInScene(nullptr);
  EXPECT_EQ(item.physicsCollision.GetObjectCount(), 1u);
}

}  // namespace
