// The head-mounted display's camera controller and the item-set space that follows its camera,
// read from scene-file text and run frame by frame against a scripted VR runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/vr/s3d_camera_hmd_position.h"
#include "scene3d/composer/vr/s3d_vr_controller_model_serializer.h"
#include "scene3d/composer/vr/s3d_vr_hand_controller.h"
#include "scene3d/composer/vr/s3d_vr_item_set_space.h"
#include "scene3d/items/cameras/s3d_camera_controllers.h"
#include "scene3d/items/cameras/s3d_dynamic_camera.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/s3d_scene.h"
#include "tests/scene3d/items/items_test_support.h"
#include "tests/scene3d/vr/vr_test_support.h"

namespace {

using MovenaGL::S3DCameraHMDPosition;
using MovenaGL::S3DDynamicCamera;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DVRItemSetSpace;
using scene_test::ExpectNear3;
using vr_test::ScriptedProducer;

// Counts the layout hook.
class LayoutScene : public S3DScene {
 public:
  // Rises once for each frame in which a head pose is applied: 0 without a producer, 2 after two
  // frames with one.
  void OnSpaceTimers() override { ++layouts; }
  int layouts = 0;
};

class VRCamera : public items_test::ComposedItems {
 protected:
  // "cam" at (0, 0.5, −5) looking along +z, with a head controller of the given flags.
  S3DCameraHMDPosition *MakeCamera(uint32_t flags, const std::string &others = "") {
    // The camera looks along (0, 0, 5), level at height 0.5. Assigning a new composition ends the
    // one from an earlier call, so a camera or controller pointer kept from that call must not be
    // used again.
    composition = Build("<dynamic_camera id=\"cam\"><position value=\"0 0.5 -5\"/><camera_target value=\"0 0.5 0\"/>"
                        "<controllers><camera_hmd_position/></controllers></dynamic_camera>" +
                        others);
    // Failures come back as null because the ASSERT macros work only in functions returning void;
    // callers assert on the result instead.
    if (composition == nullptr) return nullptr;
    camera = Find<S3DDynamicCamera>(*composition, L"cam");
    if (camera == nullptr) return nullptr;
    // Yields null when the first controller is of another class, so the flags are set only on a
    // real head controller.
    auto *hmd = BSLCast<S3DCameraHMDPosition>(static_cast<BSLObject *>(camera->GetControllerAt(0)));
    if (hmd != nullptr) hmd->SetHMDFlags(flags);
    return hmd;
  }
  void Direction(double d[3]) const {
    // Target less position: a pure move of the view leaves this at (0, 0, 5), and only a turn
    // changes it.
    for (int i = 0; i < 3; ++i) d[i] = camera->LiveTarget()[i] - camera->LivePosition()[i];
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
  S3DDynamicCamera *camera = nullptr;
  ScriptedProducer producer;
  LayoutScene scene;
};

TEST_F(VRCamera, TheClassesRegisterByNameAndTheHeadAndModelByTag) {
  for (const wchar_t *name : {L"MovenaGL::S3DCameraHMDPosition", L"MovenaGL::S3DVRControllerModelSerializer",
                              L"MovenaGL::S3DVRHandController", L"MovenaGL::S3DVRItemSetSpace"}) {
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(name);
    const std::wstring wide(name);
    // Narrows character by character, which is correct only because these class names are plain
    // ASCII.
    const std::string narrow(wide.begin(), wide.end());
    ASSERT_NE(factory, nullptr) << narrow;
    BSLObject *made = factory();
    ASSERT_NE(made, nullptr);
    // Comparing the object's own class name catches a factory registered under the right name that
    // makes a different class.
    EXPECT_EQ(std::string(made->GetClassName()), narrow);
    delete made;
  }
  std::unique_ptr<S3DSceneComposer::ItemSerializer> model(manager.CreateItem(L"vr_controller_model"));
  ASSERT_NE(model, nullptr);
  EXPECT_NE(BSLCast<MovenaGL::S3DVRControllerModelSerializer>(static_cast<BSLObject *>(model.get())), nullptr);
  EXPECT_STREQ(model->GetTagName(), L"vr_controller_model");
  // Written back under its own tag, so that the file makes the same class again.
  SSystem::SXMLDocument element;
  ASSERT_EQ(model->WriteXML(nullptr, element, false), 0u);
  const std::string text = composer_test::XmlText(element);
  EXPECT_NE(text.find("<vr_controller_model"), std::string::npos) << text.substr(0, 80);
  std::unique_ptr<S3DSceneComposer::Controller> hmd(manager.CreateController(L"camera_hmd_position"));
  ASSERT_NE(hmd, nullptr);
  EXPECT_NE(BSLCast<S3DCameraHMDPosition>(static_cast<BSLObject *>(hmd.get())), nullptr);
  // The plain model tag keeps its own class.
  std::unique_ptr<S3DSceneComposer::ItemSerializer> plain(manager.CreateItem(L"model"));
  EXPECT_EQ(BSLCast<MovenaGL::S3DVRControllerModelSerializer>(static_cast<BSLObject *>(plain.get())), nullptr);
}

TEST_F(VRCamera, WithoutAProducerTheCameraKeepsItsViewAndNothingIsApplied) {
  S3DCameraHMDPosition *hmd = MakeCamera(1);
  ASSERT_NE(hmd, nullptr);
  // Runs the camera's controllers for one frame; without a producer the head controller has no
  // pose to apply and must leave the layout hook alone too.
  camera->PrepareInScene(&scene);
  EXPECT_FALSE(hmd->HasApplied());
  ExpectNear3(camera->LivePosition(), {0, 0.5, -5});
  ExpectNear3(camera->LiveTarget(), {0, 0.5, 0});
  EXPECT_EQ(scene.layouts, 0);
}

TEST_F(VRCamera, TheHeadMovesAndTurnsTheViewAndTheEyesReachTheCamera) {
  S3DCameraHMDPosition *hmd = MakeCamera(1);
  ASSERT_NE(hmd, nullptr);
  hmd->SetProducer(&producer);
  producer.head.status = 3;
  producer.head.position[2] = 2;  // two units ahead
  camera->PrepareInScene(&scene);
  EXPECT_TRUE(hmd->HasApplied());
  // −5 + 2 = −3 along z. The target moves by the same 2, so the direction checked next keeps its
  // length of 5.
  ExpectNear3(camera->LivePosition(), {0, 0.5, -3});
  double d[3];
  Direction(d);
  ExpectNear3(d, {0, 0, 5});
  // The saved view is the one before the head moved it.
  ExpectNear3(hmd->GetSavedCamera().position, {0, 0.5, -5});
  ExpectNear3(hmd->GetSavedCamera().target, {0, 0.5, 0});
  ASSERT_EQ(producer.trackingTransforms.size(), 1u);
  // Three rows of four, with the translation in entries 3, 7 and 11. With flag 1 alone, neither
  // height nor rotation is passed to the runtime, so it gets the identity.
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(producer.trackingTransforms[0][i], identity[i]) << i;

  // A quarter turn of the head turns the view off +z onto the x axis, level.
  vr_test::YawQuarterPose(producer.head.pose);
  // Takes the step back, so the second frame shows the turn alone. The view starts again from the
  // base camera and not from the −3 of the frame before.
  producer.head.position[2] = 0;
  for (int view = 0; view < 2; ++view) {
    float *m = producer.eyeMatrices[view];
    // A unit diagonal with one odd entry at index 1 tells the matrix from its transpose, and the
    // opposite signs at index 12 tell the two eyes apart.
    m[0] = m[5] = m[10] = m[15] = 1;
    m[1] = 0.5f;
    m[12] = view == 0 ? 0.03f : -0.03f;
    // Against the scene's values this gives 330 − 320 = 10, 220 − 240 = −20, 1100 − 1000 = 100 and
    // 1.5 − 1 = 0.5, the shifts and deltas expected below.
    const float at[4] = {330, 220, 1100, 1.5f};  // the scene's screen is (320, 240), 1000, aspect 1
    std::copy(at, at + 4, producer.eyePositions[view]);
  }
  camera->PrepareInScene(&scene);
  Direction(d);
  // The sign is left open, since it depends only on which way the quarter turn goes; the full
  // length of 5 must lie on x.
  EXPECT_NEAR(std::fabs(d[0]), 5, 1e-6);
  EXPECT_NEAR(d[1], 0, 1e-6);
  EXPECT_NEAR(d[2], 0, 1e-6);
  ExpectNear3(camera->GetCameraTarget(), {0, 0.5, 0});  // the base stays

  // Eye 0 (right) and 1 (left): the matrix's upper 3 x 3 and fourth row, the position less the
  // scene's centre, focal distance and aspect.
  const MovenaGL::S3DSceneViewTable &table = camera->GetViewTable();
  ASSERT_EQ(table.count, 1u);
  // The table keys on the address of this base part, which can differ from the address of the
  // whole producer, so the cast must come before the conversion to a void pointer.
  const void *key = static_cast<MovenaGL::MGLSecondaryViewProducer *>(&producer);
  EXPECT_EQ(table.entries[0].key, key);
  const S3DScene::ParallaxParam &right = table.entries[0].record->views[0];
  const S3DScene::ParallaxParam &left = table.entries[0].record->views[1];
  EXPECT_EQ(right.rotation[1], 0.5);
  // The f suffix matters: the value was stored as a float, and 0.03 as a double is not equal to
  // it.
  EXPECT_EQ(right.eyeOffset[0], 0.03f);
  EXPECT_EQ(left.eyeOffset[0], -0.03f);
  EXPECT_FLOAT_EQ(right.screenShift[0], 10);
  EXPECT_FLOAT_EQ(right.screenShift[1], -20);
  EXPECT_FLOAT_EQ(right.focalDeltas[0], 100);
  EXPECT_FLOAT_EQ(right.focalDeltas[1], 0.5f);
  EXPECT_EQ(scene.layouts, 2);
}

TEST_F(VRCamera, TheEyeHeightAndTheRelativeHeightFollowTheFlags) {
  struct Row {
    const char *name;
    // Bits: 1 levels the view, 2 applies the eye height, 4 makes the head count from the camera's
    // height.
    uint32_t flags;
    int32_t origin;
    // −1.1 lies 1.6 below the base height of 0.5. With the origin off the floor the same flags
    // give 0, and without the eye height 0.5 stays.
    double eyeY;         // the camera's height after the frame
    float trackingY;     // the tracking transform's vertical translation
  } rows[] = {
      {"eye height on the floor", 0x3, 0, -1.1, 0},
      {"eye height, origin not on the floor", 0x3, 1, 0, 0},
      {"eye height without levelling", 0x2, 0, -1.1, 0},
      {"no eye height", 0x1, 0, 0.5, 0},
      // The head counts from the camera's height: the runtime is moved down by it instead.
      {"relative height", 0x7, 0, 0.5, 0.25f - 0.5f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new runtime for each row starts with an empty list of transforms, so exactly one entry
    // means one frame.
    ScriptedProducer runtime;
    runtime.trackingOrigin = row.origin;
    // Only the relative row raises the head. There 0.25 − 0.5 = −0.25 goes into the tracking
    // transform and the camera stays at 0.5; in the other rows the height comes from the flags and
    // origin alone.
    runtime.head.position[1] = (row.flags & 4) != 0 ? 0.25f : 0;
    S3DCameraHMDPosition *hmd = MakeCamera(row.flags);
    ASSERT_NE(hmd, nullptr);
    hmd->SetProducer(&runtime);
    // A null scene is allowed: the view is still updated, only without a layout hook to call.
    camera->PrepareInScene(nullptr);
    EXPECT_NEAR(camera->LivePosition()[1], row.eyeY, 1e-9);
    EXPECT_NEAR(camera->LiveTarget()[1], row.eyeY, 1e-9);  // the target moved with it: still level
    ASSERT_EQ(runtime.trackingTransforms.size(), 1u);
    // Entry 7 ends the second row, the vertical translation.
    EXPECT_FLOAT_EQ(runtime.trackingTransforms[0][7], row.trackingY);
  }
}

TEST_F(VRCamera, AFoldedHeadRotationGoesToTheRuntimeAndLeavesTheViewStraight) {
  // Bit 8 hands the head's rotation to the runtime instead of turning the camera.
  S3DCameraHMDPosition *hmd = MakeCamera(0x1 | 0x8);
  ASSERT_NE(hmd, nullptr);
  hmd->SetProducer(&producer);
  // The pose also carries a translation of 1 along x, so the comparison below covers the whole
  // transform and not just its rotation.
  vr_test::YawQuarterPose(producer.head.pose, 1, 0, 0);
  camera->PrepareInScene(nullptr);
  ASSERT_EQ(producer.trackingTransforms.size(), 1u);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(producer.trackingTransforms[0][i], producer.head.pose[i]) << i;
  double d[3];
  Direction(d);
  ExpectNear3(d, {0, 0, 5}, 1e-6);
  // A base transform that is not numbers is refused.
  const float bad[12] = {NAN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  // One entry that is not a number is enough for refusal, though the other eleven are valid.
  EXPECT_FALSE(hmd->SetBaseTransform(bad));
}

TEST_F(VRCamera, TheItemSetSpacePlacesItsRelationOnTheDynamicCameraOnly) {
  ASSERT_NE(MakeCamera(1, "<dynamic_camera id=\"other\"/><camera id=\"still\"/>"), nullptr);
  auto *other = Find<S3DDynamicCamera>(*composition, L"other");
  auto *still = Find<S3DScene::Camera>(*composition, L"still");
  ASSERT_NE(other, nullptr);
  ASSERT_NE(still, nullptr);
  S3DVRItemSetSpace space;
  EXPECT_EQ(space.Items().count, 2u);
  for (uint32_t hand = 0; hand < 2; ++hand) {
    ASSERT_NE(space.GetHandModel(hand), nullptr);
    // Pending controller changes are committed first, so that the hand controller can be found at
    // index 0.
    space.GetHandModel(hand)->CommitControllerChanges();
    EXPECT_EQ(space.GetHandModel(hand)->GetControllerAt(0),
              static_cast<S3DSceneComposer::Controller *>(space.GetHandController(hand)));
  }

  space.SetReferenceCamera(camera, L"cam", false);
  // The head controller keeps index 0 and the relation goes behind it. That order lets the head
  // move the camera before the relation reads it.
  ASSERT_EQ(camera->GetControllerCount(), 2u);
  auto *relation = BSLCast<MovenaGL::S3DCameraRelationController>(static_cast<BSLObject *>(camera->GetControllerAt(1)));
  ASSERT_NE(relation, nullptr);
  EXPECT_EQ(relation->GetLinkedSpace(), static_cast<MovenaGL::S3DCameraRelativeSpace *>(&space));
  EXPECT_EQ(space.GetRelationController(), relation);

  space.SetReferenceCamera(other, L"other", false);
  // The relation moves instead of being copied: the first camera is back to its head controller,
  // and the other goes from none to one.
  EXPECT_EQ(camera->GetControllerCount(), 1u);
  EXPECT_EQ(other->GetControllerCount(), 1u);
  // A plain camera is no dynamic camera and cannot carry the relation, so it is taken off the
  // previous camera and the space is left without one.
  space.SetReferenceCamera(still, L"still", false);
  EXPECT_EQ(other->GetControllerCount(), 0u);
  EXPECT_EQ(space.GetRelationController(), nullptr);
}

TEST_F(VRCamera, TheItemSetSpaceFollowsTheViewTheHeadControllerStartedFrom) {
  struct Row {
    const char *name;
    uint32_t flags;
    // Whether the space itself knows the runtime; the head controller gets it in each row. Without
    // it the space cannot learn that the origin is on the floor, and its height comes out as 0
    // instead of −1.1.
    bool producer;
    int32_t origin;
    double y;
  } rows[] = {
      {"saved view", 0x1, true, 0, 0.5},
      {"eye height", 0x3, true, 0, -1.1},
      {"eye height, origin not on the floor", 0x3, true, 1, 0},
      {"eye height without a producer", 0x3, false, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DCameraHMDPosition *hmd = MakeCamera(row.flags);
    ASSERT_NE(hmd, nullptr);
    // Declared before the space, so it outlives the space that points to it.
    ScriptedProducer runtime;
    runtime.trackingOrigin = row.origin;
    runtime.head.position[0] = 3;  // the head steps aside; the space must not
    hmd->SetProducer(&runtime);
    S3DVRItemSetSpace space;
    if (row.producer) space.SetProducer(&runtime);
    space.SetReferenceCamera(camera, L"cam", false);
    camera->PrepareInScene(nullptr);  // the head moves the camera, then the relation moves the space
    // Makes sure the head did move the camera sideways; otherwise the x of 0 expected of the space
    // would prove nothing.
    EXPECT_NE(camera->LivePosition()[0], 0);
    ExpectNear3(space.Info().position, {0, row.y, -5}, 1e-9);
  }
}

}  // namespace

namespace {

TEST_F(VRCamera, TheSceneUpdatesTheItemSetSpacesHandsEachFrame) {
  S3DScene world;
  auto *space = new S3DVRItemSetSpace;
  world.GetRootSpace().AddChildSpace(space);
  // Unrotated, with the translation (1, 2, 3) in entries 3, 7 and 11, which is where both hand
  // models must end up.
  const float pose[12] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3};
  producer.Track(0, pose);
  for (uint32_t hand = 0; hand < 2; ++hand) {
    // Both hands read device 0 and input 0, so one tracked pose serves them both. Model and
    // controller each need the producer set.
    space->GetHandModel(hand)->SetProducer(&producer, 0, 0);
    space->GetHandController(hand)->SetProducer(&producer, 0, 0);
  }
  // One update of the scene must reach the hands through the root space's children, with no camera
  // involved.
  world.Update(16);
  for (uint32_t hand = 0; hand < 2; ++hand) {
    SCOPED_TRACE(hand);
    EXPECT_TRUE(space->GetHandModel(hand)->IsTracked());
    ExpectNear3(space->GetHandModel(hand)->GetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition).v,
                {1, 2, 3});
  }
  // The test deletes the space itself, so it is unlinked first; otherwise the scene, which ends
  // later, would still refer to a freed child.
  world.GetRootSpace().UnlinkChildSpaces();
  delete space;
}

}  // namespace
