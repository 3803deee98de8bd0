// Drawing the views of a prepared frame: which target and eye a view gets, the additional
// targets that are made active, when the post effects run, and what a view leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/window/mgl_window_view_framework.h"
#include "scene3d/scene/effectors/s3d_scene_effector.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene_frame_support.h"
#include "scene_test_support.h"
#include "system/thread/s_thread.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLImageObject;
using MovenaGL::S3DScene;
using scene_test::FrameContext;
using scene_test::LookingItem;

// Each test first calls scene.Draw to prepare the frame and then DrawSecondaryViews to draw one
// view of it; the FrameContext records the targets, positions and screens it was given, and the
// checks read those records back.
class SceneView : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Kept as a bare pointer just for reading the records back; the fixture itself never deletes
    // it.
    context = new FrameContext;
    scene.GetMainContext().AttachContext(context);
    scene_test::MakeImage(target, 64, 48);
    scene_test::MakeImage(zBuffer, 64, 48);
    scene.targetImage_ = &target;
    scene.zBuffer_ = &zBuffer;
    scene.viewPort_ = {0, 0, 64, 48};
    // The eye lies on the z axis and looks along +z, so an x position that a view reports is its
    // eye offset alone.
    const double eye[3] = {0, 0, -10}, at[3] = {0, 0, 0};
    camera.SetCameraPosition(eye);
    camera.SetCameraTarget(at);
  }
  void TearDown() override {
    // An ASSERT that fails leaves a test early with its items still linked, so the root is emptied
    // here as well.
    scene.GetRootSpace().UnlinkItems();
    // A producer is a local of its test and is gone by now; without this reset the thread's slot
    // would keep pointing at it during the next test.
    SSystem::SThread::SetLocalStorage(L"MGLSecondaryViewProducer::Current", nullptr);
    SceneTest::TearDown();
  }
  // The camera position the view handed its context.
  double ViewCameraX(int32_t view) {
    // Needs a preceding scene.Draw. The context keeps the position it was given last, so the value
    // belongs to this view and to no earlier one.
    scene.DrawSecondaryViews(nullptr, view);
    return context->position[0];
  }

  S3DScene scene;
  FrameContext *context = nullptr;
  MGLImage target, zBuffer;
  S3DScene::Camera camera;
};

TEST_F(SceneView, TheLeftEyeWithoutItsOwnTargetDrawsTheRightEyeIntoTheMainOne) {
  scene.SetParallax(10, 1, 0);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  const double right = ViewCameraX(0);
  const double left = ViewCameraX(1);
  EXPECT_EQ(context->targets.back(), target.GetImageObject());
  EXPECT_DOUBLE_EQ(left, right);

  MGLImage second;
  scene_test::MakeImage(second, 64, 48);
  scene.secondTargetImage_ = &second;
  const double own = ViewCameraX(1);
  EXPECT_EQ(context->targets.back(), second.GetImageObject());
  EXPECT_NE(own, right);
  // A negative product means opposite signs, which checks the two sides without fixing which eye
  // is positive.
  EXPECT_LT(own * right, 0) << "the eyes sit on either side";
  EXPECT_DOUBLE_EQ(ViewCameraX(-1), 0) << "the automatic view is the mono camera";
}

TEST_F(SceneView, ExplicitEyeRecordsWinOverTheComputedOnes) {
  S3DScene::ParallaxParam right, left;
  right.eyeOffset[0] = 3;
  left.eyeOffset[0] = -7;
  right.screenShift[0] = 5;
  scene.SetParallax(10, 1, 0);
  // The computed eyes stay switched on, so 3 and -7 can show up only if the explicit records take
  // precedence.
  scene.SetParallaxParam(right, left);
  scene.Draw(&camera, 0);
  EXPECT_DOUBLE_EQ(ViewCameraX(0), 3);
  // The centre lies at x = 320 by default, not in the middle of the 64 pixel view port, so a shift
  // of 5 gives 325.
  EXPECT_FLOAT_EQ(context->screen[0], 325) << "the shift moves the projection centre";
  MGLImage second;
  scene_test::MakeImage(second, 64, 48);
  scene.secondTargetImage_ = &second;
  EXPECT_DOUBLE_EQ(ViewCameraX(1), -7);
}

TEST_F(SceneView, TheRequiredTargetsAndAllBelowThemAreMadeActive) {
  MGLImage extra[3];
  for (MGLImage &image : extra) scene_test::MakeImage(image, 8, 8);
  MovenaGL::MGLImage *list[3] = {&extra[0], &extra[1], &extra[2]};
  scene.SetMultiTargetImages(list, 3, nullptr);
  // Only bit 2 is required, yet the active mask becomes 0x7, bits 0 to 2. Those three bits bring
  // in two additional images, extra[0] and extra[1]; the third slot of the list is handed over as
  // null.
  scene.requiredTargetMask_ = 0x4;
  scene.Draw(&camera, 0);
  scene.DrawSecondaryViews(nullptr, -1);
  EXPECT_EQ(scene.activeTargetMask_, 0x7u);
  // The context was given targets 0 and 1 for the view, and its own (none) back afterwards.
  ASSERT_GE(context->multiTargets.size(), 2u);
  const std::vector<MGLImageObject *> active = {&extra[0], &extra[1], nullptr};
  EXPECT_EQ(context->multiTargets.front(), active);
  EXPECT_TRUE(context->multiTargets.back().empty());
}

TEST_F(SceneView, PostEffectsNeedAWorkColourImage) {
  std::vector<int32_t> applied;
  scene_test::NotingEffector effector(20, 0, &applied);
  scene.AddEffector(0, &effector);
  scene.Draw(&camera, 0);
  scene.DrawSecondaryViews(nullptr, -1);
  EXPECT_TRUE(applied.empty());

  MGLImage work;
  scene_test::MakeImage(work, 64, 48);
  scene.workColorImage_ = &work;
  scene.alternateImage_ = &work;
  // No second Draw is needed: the prepared frame can be drawn again, and the work image is looked
  // at when the view is drawn, not when the frame is prepared.
  scene.DrawSecondaryViews(nullptr, -1);
  EXPECT_EQ(applied, std::vector<int32_t>{20});
  // The scene is a fixture member and outlives this local effector, so it has to let go of it
  // first.
  scene.RemoveEffector(0, &effector);
}

// A layered effector that notes what it is given.
class ShowingLayered : public S3DScene::LayeredEffector {
 public:
  int applied = 0;
  int32_t Apply(S3DScene *, MovenaGL::S3DRenderContextInterface *, MGLImageObject *const *images, uint32_t count,
                MGLImageObject *) override {
    ++applied;
    EXPECT_GE(count, 1u);
    EXPECT_NE(images[0], nullptr);
    return 0;
  }
};

TEST_F(SceneView, TheFirstLayeredPhaseIsShownOverTheViewUnlessAnEffectorTakesIt) {
  MGLImage work;
  scene_test::MakeImage(work, 64, 48);
  scene.workColorImage_ = &work;
  scene.alternateImage_ = &work;
  auto *layered = new LookingItem(16);
  scene.GetRootSpace().AddItem(layered);
  scene.Draw(&camera, 0);
  scene.DrawSecondaryViews(nullptr, -1);
  EXPECT_EQ(layered->draws, 1);
  ASSERT_EQ(context->drawn.size(), 1u) << "the phase's result is drawn over the view";

  ShowingLayered effector;
  scene.SetLayeredEffector(0, &effector);
  scene.DrawSecondaryViews(nullptr, -1);
  EXPECT_EQ(effector.applied, 1);
  // The count is still the 1 from the first pass, so the second pass drew nothing over the view
  // itself.
  EXPECT_EQ(context->drawn.size(), 1u) << "the effector decides";
  scene.GetRootSpace().UnlinkItems();
  delete layered;
}

// A work context that notes the image bound last on the first environment channel.
class ScreenNotingContext : public FrameContext {
 public:
  MGLImageObject *firstChannel = nullptr;
  int32_t SetEnvironmentMappingImage(MGLImageObject *image, uint32_t flags) override {
    // Flags with either bit of 0x300 set address another channel and are passed on unnoted. A null
    // image is noted like any other, so an unbinding shows as null.
    if ((flags & 0x300) == 0) firstChannel = image;
    return FrameContext::SetEnvironmentMappingImage(image, flags);
  }
};

// An item of the field phase that notes, each time the work context draws it, what that
// context reads as its screen texture.
class ScreenReadingItem : public LookingItem {
 public:
  ScreenReadingItem(S3DScene &scene, ScreenNotingContext *work) : LookingItem(8), scene_(scene), work_(work) {}
  std::vector<MGLImageObject *> seen;
  void Render(S3DScene *scene, MovenaGL::S3DRenderContextInterface *context, uint64_t flags) override {
    // Draws through other contexts are left out, so seen holds one entry per draw by the work
    // context. The binding is read at the moment of the draw, because a later space may change it.
    if (context == &scene_.GetWorkContext()) seen.push_back(work_->firstChannel);
    LookingItem::Render(scene, context, flags);
  }

 private:
  S3DScene &scene_;
  ScreenNotingContext *work_;
};

// A space without screen-texture modes of its own draws with the scene's modes for layered
// spaces, not with those of the space drawn before it.
TEST_F(SceneView, ALayeredSpaceWithoutModesOfItsOwnTakesTheScenesModes) {
  MGLImage work;
  scene_test::MakeImage(work, 64, 48);
  scene.workColorImage_ = &work;
  scene.alternateImage_ = &work;
  auto *recorder = new ScreenNotingContext;
  scene.GetWorkContext().AttachContext(recorder);
  S3DScene::Space reading, plain;
  for (S3DScene::Space *space : {&reading, &plain}) {
    space->phaseMask_ = 0x8000;
    // Bit 8 is the phase of the items themselves, while the space's own mask 0x8000 is bit 15. The
    // size checks below confirm that the work context still draws each item exactly once.
    space->excludedPhases_ = 1u << 8;
    scene.GetRootSpace().AddChildSpace(space);
  }
  // The higher order goes first, 9 before 5. The order matters to the test: a mode left over from
  // this space could only show in one drawn after it.
  reading.layerOrder_ = 9;  // drawn first
  plain.layerOrder_ = 5;
  reading.screenColorMode_ = 1;  // the view's colour as its screen texture
  auto *first = new ScreenReadingItem(scene, recorder);
  auto *second = new ScreenReadingItem(scene, recorder);
  reading.AddItem(first);
  plain.AddItem(second);
  scene.Draw(&camera, 0);
  scene.DrawSecondaryViews(nullptr, -1);
  ASSERT_EQ(first->seen.size(), 1u);
  ASSERT_EQ(second->seen.size(), 1u);
  EXPECT_EQ(first->seen[0], target.GetImageObject()) << "the first space reads the view";
  // Had the first space's mode stayed in force, this would be the view's target image as well.
  EXPECT_EQ(second->seen[0], nullptr) << "the second is back on the scene's modes, which bind no view";
  // The spaces are locals and the items are deleted by hand, so every link is undone before either
  // goes away.
  reading.UnlinkItems();
  plain.UnlinkItems();
  scene.GetRootSpace().UnlinkChildSpaces();
  delete first;
  delete second;
}

TEST_F(SceneView, AViewLeavesTheBaseProjectionAndNoViewBehind) {
  camera.cameraFlags_ = 1;  // fixed field of view
  camera.horizontalFov_ = 90;
  scene.SetParallax(10, 1, 4);
  scene.Draw(&camera, 0);
  for (int32_t view : {-1, 0, 1}) {
    SCOPED_TRACE(view);
    scene.DrawSecondaryViews(nullptr, view);
    // Half of 90 degrees is 45, whose tangent is 1, so the distance is (64 / 2) / 1 = 32, the same
    // for all three views.
    EXPECT_FLOAT_EQ(context->screen[2], 32) << "half the view port's width over tan 45";
    // Both records start zeroed because memcmp compares every byte, including any that the getters
    // leave untouched.
    S3DScene::ProjectionScreen current{}, base{};
    scene.GetCurrentProjectionScreen(&current);
    scene.GetProjectionScreen(&base);
    EXPECT_EQ(std::memcmp(&current, &base, sizeof base), 0);
    EXPECT_EQ(scene.currentView_, -1);
  }
}

// A producer that notes the projections it is told of.
class NotedProducer : public MovenaGL::MGLSecondaryViewProducer {
 public:
  std::vector<int32_t> views;
  void *GetViewRenderContext(MovenaGL::MGLAbstractWindow *) override { return nullptr; }
  void PresentView(MovenaGL::MGLAbstractWindow *, void *) override {}
  void NotifyProjection(int32_t view, const float *) override { views.push_back(view); }
};

TEST_F(SceneView, TheCurrentProducerIsToldEachViewsProjectionWhenAsked) {
  NotedProducer producer;
  SSystem::SThread::SetLocalStorage(L"MGLSecondaryViewProducer::Current", &producer);
  scene.Draw(&camera, 0);
  scene.DrawSecondaryViews(nullptr, -1);
  // The producer is installed but notifyViewProducer_ has not been set yet, so the automatic view
  // goes unreported.
  EXPECT_TRUE(producer.views.empty());
  scene.notifyViewProducer_ = true;
  MGLImage second;
  scene_test::MakeImage(second, 64, 48);
  scene.secondTargetImage_ = &second;
  scene.DrawSecondaryViews(nullptr, 0);
  scene.DrawSecondaryViews(nullptr, 1);
  EXPECT_EQ(producer.views, (std::vector<int32_t>{0, 1}));
}

TEST_F(SceneView, RenderChainsPreparationAndTheAutomaticView) {
  FrameContext given;
  LookingItem &field = *new LookingItem(8);
  scene.GetRootSpace().AddItem(&field);
  // A missing camera gives 1 and ends before any item is drawn; a completed render gives 0.
  EXPECT_EQ(scene.Render(nullptr, &given), 1) << "no camera anywhere";
  EXPECT_EQ(field.draws, 0);
  EXPECT_EQ(scene.Render(&camera, &given), 0);
  EXPECT_EQ(field.draws, 1);
  // The camera passed to Render serves that call alone and is not kept as the scene's view camera.
  EXPECT_EQ(scene.GetViewCamera(), nullptr);
  EXPECT_TRUE(context->targets.empty()) << "a given context is drawn into, not the scene's own";
  scene.GetRootSpace().UnlinkItems();
  delete &field;
}

TEST_F(SceneView, APointOnTheScreenCentreLooksAlongTheCamera) {
  double direction[3], eye[3];
  const double centre[2] = {320, 240};
  scene.ScreenPointToRay(direction, eye, centre, &camera);
  scene_test::ExpectNear3(direction, {0, 0, 1});
  scene_test::ExpectNear3(eye, {0, 0, -10});
  // The point is 1320 - 320 = 1000 pixels right of the centre, equal to the focal distance, so the
  // direction is (1, 0, 1) scaled to unit length: sqrt(0.5) in x and z.
  const double right[2] = {1320, 240};  // one focal distance to the right: 45 degrees
  // With no camera given the ray still looks along +z, so the same direction can be expected; the
  // eye is not checked for this call.
  scene.ScreenPointToRay(direction, eye, right, nullptr);
  scene_test::ExpectNear3(direction, {std::sqrt(0.5), 0, std::sqrt(0.5)}, 1e-9);
}

}  // namespace
