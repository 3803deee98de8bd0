// The scene object: its defaults, settings, render-device attachment, cameras and the hit
// tests it answers from its three collision sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/physics/s3d_physics_scene_item.h"
#include "scene_test_support.h"
#include "tests/movenagl/render/recording_context.h"
#include "tests/support/stub_render_device.h"

namespace {

using MovenaGL::S3DCollider;
using MovenaGL::S3DCollision;
using MovenaGL::S3DScene;
using render_test::RecordingContext;

// Runs a scene on recording contexts and stub devices, so attaching a device can be judged by
// return codes, by which context object stays in place and by how many were made. Cameras are
// checked by identity in the scene's two slots. For the geometry, solid spheres with known user
// values go into the physics, static and dynamic sets, and the merged bounds and hit results are
// compared with values worked out from those spheres.
class SceneObject : public scene_test::SceneTest {};

// A context that refuses or takes a device with a code of the test's choice.
class DeviceContext : public RecordingContext {
 public:
  explicit DeviceContext(int32_t code) : code(code) {}
  // Notes the device even when the code refuses it. Zero means the context took the device and any
  // other value is a refusal; the code is public so a test can change the answer between two
  // attachments.
  int32_t AttachRenderDevice(MovenaGL::S3DRenderDevice *device) override {
    seen = device;
    return code;
  }
  int32_t code;
  MovenaGL::S3DRenderDevice *seen = nullptr;
};

// Hands out recording contexts, or none, and counts them.
class CountingDevice : public test_support::StubRenderDevice {
 public:
  bool gives = true;
  int made = 0;
  // Counts only the contexts really handed out, so made tells how many of the scene's contexts had
  // to be replaced or filled.
  MovenaGL::S3DRenderContextInterface *NewRenderer() override {
    if (!gives) return nullptr;
    ++made;
    return new RecordingContext;
  }
};

// Sits in the root space to show that an attached device is passed on to the items of the graph.
class DeviceItem : public S3DScene::Item {
 public:
  void AttachRenderDevice(MovenaGL::S3DRenderDevice *device) override { seen = device; }
  MovenaGL::S3DRenderDevice *seen = nullptr;
};

TEST_F(SceneObject, NewSceneHoldsItsDefaults) {
  S3DScene scene;
  S3DScene::ProjectionScreen screen{};
  scene.GetProjectionScreen(&screen);
  // The values follow the field order of the screen structure, with the focal distance of 1000
  // third. The comparison is by bytes, so it needs seven adjacent floats and allows no rounding.
  const float expected[7] = {320, 240, 1000, 1, 1, 10, 10000};
  EXPECT_EQ(std::memcmp(&screen, expected, sizeof expected), 0);
  scene.GetCurrentProjectionScreen(&screen);
  EXPECT_EQ(std::memcmp(&screen, expected, sizeof expected), 0);
  EXPECT_EQ(scene.shadingMethod_, 4);
  EXPECT_EQ(scene.visibleNear_, 300.0);
  EXPECT_EQ(scene.visibleFar_, 5000.0);
  EXPECT_FALSE(scene.fogEnabled_);
  EXPECT_EQ(scene.fogFar_, 10000.0);
  EXPECT_EQ(scene.currentPhase_, 21);
  EXPECT_EQ(scene.currentView_, -1);
  EXPECT_EQ(scene.renderingBufferSize_, 0x10000u);
  EXPECT_EQ(scene.physicsMargins_[0], 0.0001f);
  EXPECT_EQ(scene.physicsMargins_[1], 0.001f);
  EXPECT_EQ(scene.GetPhysicsWorld().GetEnvironment().gravity[1], 9.8f);
  // 0x400000 is 1 << 22, so the static set starts out in class 1.
  EXPECT_EQ(scene.GetStaticCollision().GetClassWord(), 0x400000u);
  EXPECT_EQ(scene.GetRootSpace().GetScene(), &scene);
  EXPECT_TRUE(scene.IsKindOf(&S3DCollider::kClassRecord));
  EXPECT_STREQ(scene.GetScriptClassName(), L"RuxalTez4.Scene");
}

TEST_F(SceneObject, ProjectionScreenIsQueriedAndSet) {
  S3DScene scene;
  struct Row {
    int32_t flag;
    int32_t answer;
  } rows[] = {{0, 0}, {1, 3}, {-7, 3}};
  // Only flag 0 answers 0; the other two, one of them negative, answer 3. The screen is filled in
  // either way.
  for (const Row &row : rows) {
    S3DScene::ProjectionScreen screen{};
    EXPECT_EQ(scene.QueryProjectionScreen(&screen, row.flag), row.answer) << row.flag;
    EXPECT_EQ(screen.focalDistance, 1000.0f);
  }
  const S3DScene::ProjectionScreen changed = {64, 48, 500, 2, 1.5f, 1, 100};
  // One call must change both the base screen and the current one, which are read back separately
  // below.
  scene.SetProjectionScreen(changed);
  S3DScene::ProjectionScreen base{}, current{};
  scene.GetProjectionScreen(&base);
  scene.GetCurrentProjectionScreen(&current);
  EXPECT_EQ(std::memcmp(&base, &changed, sizeof changed), 0);
  EXPECT_EQ(std::memcmp(&current, &changed, sizeof changed), 0);
}

TEST_F(SceneObject, NullDeviceAnswersTheMainRendererRefusalAndMakesNothing) {
  S3DScene scene;
  // Main and copy refuse with different codes and work accepts, so the returned number tells whose
  // refusal was answered.
  auto *main = new DeviceContext(5), *work = new DeviceContext(0), *copy = new DeviceContext(6);
  scene.GetMainContext().AttachContext(main);
  scene.GetWorkContext().AttachContext(work);
  scene.GetCopyContext().AttachContext(copy);
  // Main's 5 wins over copy's 6. With no device there is nothing to make a replacement from, so
  // all three contexts must stay where they were.
  EXPECT_EQ(scene.AttachRenderDevice(nullptr), 5);
  EXPECT_EQ(scene.GetMainContext().GetInnerContext(), main);
  EXPECT_EQ(scene.GetWorkContext().GetInnerContext(), work);
  EXPECT_EQ(scene.GetCopyContext().GetInnerContext(), copy);
  // Without a main refusal the work context's, then the copy context's, code is answered.
  main->code = 0;
  EXPECT_EQ(scene.AttachRenderDevice(nullptr), 6);
}

TEST_F(SceneObject, DeviceReplacesRefusingRenderersAndReachesTheGraph) {
  S3DScene scene;
  // The three cases side by side: main accepts, work refuses with 1, and copy has no context at
  // all.
  auto *main = new DeviceContext(0), *work = new DeviceContext(1);
  scene.GetMainContext().AttachContext(main);
  scene.GetWorkContext().AttachContext(work);
  scene.GetCopyContext().AttachContext(nullptr);
  DeviceItem item;
  scene.GetRootSpace().AddItem(&item);
  CountingDevice device;
  EXPECT_EQ(scene.AttachRenderDevice(&device), 0);
  EXPECT_EQ(scene.GetRenderDevice(), &device);
  EXPECT_EQ(scene.GetMainContext().GetInnerContext(), main);  // took the device itself
  EXPECT_EQ(main->seen, &device);
  EXPECT_NE(scene.GetWorkContext().GetInnerContext(), work);  // refused: replaced
  EXPECT_NE(scene.GetCopyContext().GetInnerContext(), nullptr);
  // One renderer for the refusing work context and one for the empty copy context; main accepted
  // the device and needed none.
  EXPECT_EQ(device.made, 2);
  EXPECT_EQ(item.seen, &device);

  // A device that makes no renderer fails the refusing context.
  CountingDevice barren;
  barren.gives = false;
  // Main now refuses as well, and the device has no renderer to offer in its place. The attachment
  // fails with 1, and the old main context is kept rather than lost.
  main->code = 1;
  EXPECT_EQ(scene.AttachRenderDevice(&barren), 1);
  EXPECT_EQ(scene.GetMainContext().GetInnerContext(), main);
  // The item is declared after the scene and so is destroyed before it; it has to leave the root
  // space while both still exist.
  scene.GetRootSpace().DetachItem(&item);
}

TEST_F(SceneObject, CamerasAreReleasedOnlyWhenTheyMatch) {
  // Declared first: the scene lets go of its references before the cameras end.
  S3DScene::Camera mainCamera, listenerCamera, otherCamera;
  S3DScene::Camera *main = &mainCamera, *listener = &listenerCamera, *other = &otherCamera;
  S3DScene scene;
  scene.SetMainCamera(main);
  scene.SetListenerCamera(listener);
  // Neither a camera held in no slot nor a null pointer may disturb the two slots.
  scene.DetachCamera(other);
  scene.DetachCamera(nullptr);
  EXPECT_EQ(scene.GetMainCamera(), main);
  EXPECT_EQ(scene.GetListenerCamera(), listener);
  scene.DetachCamera(listener);
  EXPECT_EQ(scene.GetMainCamera(), main);
  EXPECT_EQ(scene.GetListenerCamera(), nullptr);
  // The same camera now fills both slots, and a single detach has to empty both.
  scene.SetListenerCamera(main);
  scene.DetachCamera(main);
  EXPECT_EQ(scene.GetMainCamera(), nullptr);
  EXPECT_EQ(scene.GetListenerCamera(), nullptr);
  // Every lock taken by the camera calls must have been given back.
  EXPECT_EQ(scene.GetLockCount(), 0);
}

TEST_F(SceneObject, BoundingSphereEnclosesEveryFilledSet) {
  const float centre[3] = {10, 0, 0};
  {
    S3DScene scene;
    double c[3], r = 0;
    // With all three sets empty there is no sphere, and the answer is false.
    EXPECT_FALSE(scene.GetBoundingSphere(c, r));
    ASSERT_EQ(scene.GetPhysicsWorld().GetCollision().AddSolidSphere(centre, 1, 2.0f), 0);
    double expected[3], expectedRadius;
    ASSERT_TRUE(scene.GetPhysicsWorld().GetCollision().GetBoundingSphere(expected, expectedRadius));
    ASSERT_TRUE(scene.GetBoundingSphere(c, r));
    // With only the physics set filled, its sphere must come back unchanged, hence the tolerance
    // of 0.
    scene_test::ExpectNear3(c, {expected[0], expected[1], expected[2]}, 0);
    EXPECT_EQ(r, expectedRadius);
  }
  // Spheres on the x axis: the merged sphere spans both sets' extents along it.
  struct Row {
    // The rows cover two separate spheres, static inside dynamic, dynamic inside static, and two
    // equal ones with no distance between their centres. The first spans -11 to 11, giving centre
    // 0 and radius 11; the second spans -9 to 11, giving centre 1 and radius 10, just the larger
    // sphere.
    float staticX, staticRadius, dynamicX, dynamicRadius;
  } rows[] = {{-10, 1, 10, 1}, {0, 1, 1, 10}, {5, 10, -1, 1}, {3, 2, 3, 2}};
  for (const Row &row : rows) {
    S3DScene scene;
    const float a[3] = {row.staticX, 0, 0}, b[3] = {row.dynamicX, 0, 0};
    scene.GetStaticCollision().AddSolidSphere(a, 1, row.staticRadius);
    scene.GetDynamicCollision().AddSolidSphere(b, 2, row.dynamicRadius);
    double sphere[2][3], radii[2];
    // The expected extents come from the spheres the sets themselves report, not from the radii in
    // the row, so the test checks only how the scene merges them.
    scene.GetStaticCollision().GetBoundingSphere(sphere[0], radii[0]);
    scene.GetDynamicCollision().GetBoundingSphere(sphere[1], radii[1]);
    const double lo = std::min(sphere[0][0] - radii[0], sphere[1][0] - radii[1]);
    const double hi = std::max(sphere[0][0] + radii[0], sphere[1][0] + radii[1]);
    double c[3], r = 0;
    ASSERT_TRUE(scene.GetBoundingSphere(c, r));
    EXPECT_NEAR(r, (hi - lo) / 2, 1e-6) << row.staticX << " and " << row.dynamicX;
    EXPECT_NEAR(c[0], (hi + lo) / 2, 1e-6) << row.staticX << " and " << row.dynamicX;
  }
}

TEST_F(SceneObject, HitTestsAskEverySetAndKeepTheNearest) {
  // Spheres across the x axis at x = 30 (physics), 10 (static) and 20 (dynamic).
  struct Row {
    const char *name;
    // The number is also the offset of the user value: the spheres are added with 100, 101 and 102
    // for physics, static and dynamic.
    int nearestSet;  // 0 physics, 1 static, 2 dynamic, -1 none
    // Along the axis from 0 the static sphere is met first, at x = 9; coming back from 40 the
    // physics sphere is met first, at x = 31. The crossing at x = 20 touches only the dynamic one,
    // and a line at y = 5 passes all three, whose radius is 1.
    double start[3];
    double end[3];
  } rows[] = {
      {"static nearest", 1, {0, 0, 0}, {40, 0, 0}},
      {"physics nearest from the far side", 0, {40, 0, 0}, {0, 0, 0}},
      {"dynamic only", 2, {20, -5, 0}, {20, 5, 0}},
      {"nothing", -1, {0, 5, 0}, {40, 5, 0}},
  };
  S3DScene scene;
  const float physics[3] = {30, 0, 0}, fixed[3] = {10, 0, 0}, moving[3] = {20, 0, 0};
  scene.GetPhysicsWorld().GetCollision().AddSolidSphere(physics, 100, 1.0f);
  scene.GetStaticCollision().AddSolidSphere(fixed, 101, 1.0f);
  scene.GetDynamicCollision().AddSolidSphere(moving, 102, 1.0f);
  for (const Row &row : rows) {
    S3DCollider::Result result;
    // Cleared for each row so that a hit from the row before cannot pass for a new one.
    result.Reset();
    EXPECT_EQ(scene.HitTestSegment(row.start, row.end, result, 0.0f), row.nearestSet >= 0) << row.name;
    if (row.nearestSet >= 0) {
      EXPECT_EQ(result.userValue, 100u + row.nearestSet) << row.name;
    }
  }
  // The sphere queries: a static hit answers before the physics set is asked.
  S3DCollider::Result result;
  result.Reset();
  // The query sphere has radius 1. Its centre lies 1.5 from the fixed or physics centre, less than
  // the radii's sum of 2, so they overlap. The clear point is about 13.5 from the nearest centre.
  const double atFixed[3] = {10, 1.5, 0}, atPhysics[3] = {30, 1.5, 0}, clear[3] = {0, 9, 0};
  EXPECT_TRUE(scene.HitTestSphere(atFixed, result, 1.0f));
  EXPECT_EQ(result.userValue, 101u);
  result.Reset();
  EXPECT_TRUE(scene.HitTestSphere(atPhysics, result, 1.0f));
  EXPECT_EQ(result.userValue, 100u);
  result.Reset();
  EXPECT_FALSE(scene.HitTestSphere(clear, result, 1.0f));
  // A miss must leave the reset result untouched, with no object in it.
  EXPECT_EQ(result.object, nullptr);
  result.Reset();
  EXPECT_TRUE(scene.IsHitSphere(atPhysics, result, 1.0f));
  result.Reset();
  EXPECT_TRUE(scene.IsHitSphere(atFixed, result, 1.0f));
  result.Reset();
  EXPECT_FALSE(scene.IsHitSphere(clear, result, 1.0f));
  EXPECT_EQ(result.object, nullptr);
}

}  // namespace
