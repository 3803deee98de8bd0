// The dynamic camera, the camera-relative space and the camera-relative controller, read from
// scene-file text and run frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "scene3d/items/cameras/s3d_camera_controllers.h"
#include "scene3d/items/cameras/s3d_camera_relative_controller.h"
#include "scene3d/items/cameras/s3d_camera_relative_space.h"
#include "scene3d/items/cameras/s3d_dynamic_camera.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/s3d_scene.h"
#include "sdl3/internal/sdl_clock.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DCameraRelativeController;
using MovenaGL::S3DCameraRelativeSpace;
using MovenaGL::S3DDynamicCamera;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using scene_test::ExpectNear3;

// Moves the live target by a fixed step and notes the target it started from.
class ShiftTarget : public S3DDynamicCamera::CameraController {
 public:
  explicit ShiftTarget(double step) : CameraController(L"shift_target"), step_(step) {}
  void ModifyCamera(S3DScene *, S3DDynamicCamera *camera) override {
    // The read comes before the shift, so seenX shows what the base and the controllers ahead of
    // this one left behind, not this one's own result.
    seenX = camera->LiveTarget()[0];
    camera->LiveTarget()[0] += step_;
  }
  double seenX = -1;

 private:
  double step_;
};

// Base of the camera tests: one composition at a time, built from the children's text. A second
// Make replaces the first composition, so item pointers found before it must not be used after it.
class CameraItems : public items_test::ComposedItems {
 protected:
  void Make(const std::string &children) {
    // A failed ASSERT here returns from Make alone and the calling test runs on. That is why
    // callers check the item they look up, or the composition itself, before using it.
    composition = Build(children);
    ASSERT_NE(composition, nullptr);
  }
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

// Each tag must yield an object of its own class record. Items must also report the same tag back,
// since that name is what a written scene file is read by; for controllers only the class is
// checked.
TEST_F(CameraItems, TagsMakeTheCameraClasses) {
  struct Row {
    const wchar_t *tag;
    const BSLClassRecord *record;
  } items[] = {{L"dynamic_camera", &S3DDynamicCamera::kClassRecord},
               {L"rel_camera_space", &S3DCameraRelativeSpace::kClassRecord}};
  for (const Row &row : items) {
    std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(row.tag));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(static_cast<BSLObject *>(item.get())->IsKindOf(row.record));
    EXPECT_STREQ(item->GetTagName(), row.tag);
  }
  const Row controllers[] = {{L"rel_camera_controller", &S3DCameraRelativeController::kClassRecord},
                             {L"camera_wiggle", &MovenaGL::S3DCameraWiggleController::kClassRecord},
                             {L"camera_offset", &MovenaGL::S3DCameraOffsetController::kClassRecord},
                             {L"camera_passive_relation", &MovenaGL::S3DCameraRelationController::kClassRecord}};
  for (const Row &row : controllers) {
    std::unique_ptr<S3DSceneComposer::Controller> controller(manager.CreateController(row.tag));
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(static_cast<BSLObject *>(controller.get())->IsKindOf(row.record));
  }
}

// A round trip: the camera's XML becomes the scene text of a second composition. Written under
// another camera's tag, it would come back as another class and the typed lookup would give null.
TEST_F(CameraItems, ADynamicCameraIsWrittenUnderItsOwnTagAndReadBackAsOne) {
  Make("<dynamic_camera id=\"cam\"><position value=\"1 2 3\"/></dynamic_camera>");
  auto *camera = Find<S3DDynamicCamera>(*composition, L"cam");
  ASSERT_NE(camera, nullptr);
  SSystem::SXMLDocument element;
  ASSERT_EQ(camera->WriteXML(nullptr, element, false), 0u);
  const std::string text = composer_test::XmlText(element);
  // The text is a string of its own by now, so it outlives the composition that this call
  // replaces, and the first camera with it.
  Make(text);
  auto *copy = Find<S3DDynamicCamera>(*composition, L"cam");
  ASSERT_NE(copy, nullptr) << text.substr(0, 60);
  ExpectNear3(copy->GetCameraPosition(), {1, 2, 3});
}

// The camera-relative space's global flag is its constructor's: a scene file neither sets nor
// keeps "global_space" or "camera_shift" for it.
TEST_F(CameraItems, ACameraRelativeSpaceWritesNeitherGlobalSpaceNorCameraShift) {
  Make("<rel_camera_space id=\"s\"><global_space value=\"false\"/><camera_shift value=\"true\"/>"
       "<reference_camera value=\"cam\"/></rel_camera_space>");
  auto *space = Find<S3DCameraRelativeSpace>(*composition, L"s");
  ASSERT_NE(space, nullptr);
  // The text above asked for false, so a true here shows that the value read from the file was not
  // taken.
  EXPECT_TRUE(space->GetBooleanValue(S3DCameraRelativeSpace::indexGlobalSpace));
  SSystem::SXMLDocument element;
  ASSERT_EQ(space->WriteXML(nullptr, element, false), 0u);
  const std::string text = composer_test::XmlText(element);
  EXPECT_EQ(text.find("global_space"), std::string::npos) << text;
  EXPECT_EQ(text.find("camera_shift"), std::string::npos) << text;
  // This guards the two checks above: an empty or failed write would also lack both names, so one
  // property that must be kept is looked for as well.
  EXPECT_NE(text.find("reference_camera"), std::string::npos) << text;
}

TEST_F(CameraItems, ANewDynamicCameraLooksDownZWithTopMinusYAfterItsFirstFrame) {
  S3DDynamicCamera camera;
  camera.target_[0] = camera.top_[2] = 7;  // stale live values are rebuilt
  camera.Info().position[1] = 7;
  camera.PrepareInScene(nullptr);
  ExpectNear3(camera.LivePosition(), {0, 0, 0});
  ExpectNear3(camera.LiveTarget(), {0, 0, 1});
  ExpectNear3(camera.LiveTop(), {0, -1, 0});
  // Comparing with the whole mask asks for both bits; a test for non-zero would pass with just one
  // of them set.
  EXPECT_EQ(camera.GetItemFlags() & 0xCu, 0xCu);
}

TEST_F(CameraItems, ControllersChangeTheLiveViewInOrderWhileTheFileSeesTheBase) {
  Make("<dynamic_camera id=\"cam\"><position value=\"1 2 3\"/><camera_target value=\"10 0 0\"/></dynamic_camera>");
  auto *camera = Find<S3DDynamicCamera>(*composition, L"cam");
  ASSERT_NE(camera, nullptr);
  auto *first = new ShiftTarget(1);
  auto *second = new ShiftTarget(5);
  camera->AddController(first);
  camera->AddController(second);
  camera->CommitControllerChanges();
  // The target's x goes 10, 11, 16 in each frame because the live view starts again from the base.
  // Were it carried over, the second frame would start at 16 and end at 22.
  for (int frame = 0; frame < 2; ++frame) camera->PrepareInScene(nullptr);  // no build-up across frames
  EXPECT_DOUBLE_EQ(first->seenX, 10);
  EXPECT_DOUBLE_EQ(second->seenX, 11);
  EXPECT_DOUBLE_EQ(camera->LiveTarget()[0], 16);
  ExpectNear3(camera->LivePosition(), {1, 2, 3});
  // The values read by index are the base ones: target x is still 10 although the live target
  // stands at 16.
  EXPECT_DOUBLE_EQ(camera->GetVectorValue(19).v[0], 10);
  EXPECT_DOUBLE_EQ(camera->GetVectorValue(0).v[2], 3);

  // A disabled controller is passed over but keeps its place: the second one now starts from the
  // base's 10 and ends at 15.
  first->SetFlags(first->GetFlags() | S3DSceneComposer::Controller::flagDisabled);
  camera->PrepareInScene(nullptr);
  EXPECT_DOUBLE_EQ(second->seenX, 10);
  EXPECT_DOUBLE_EQ(camera->LiveTarget()[0], 15);
}

TEST_F(CameraItems, TheSceneViewFollowsTheLiveEye) {
  S3DDynamicCamera camera;
  const double eye[3] = {0, 0, -5};
  camera.SetCameraPosition(eye);
  camera.PrepareInScene(nullptr);
  // The move comes after PrepareInScene, which would rebuild the live eye from the base at x = 0.
  // The ray starting at x = 3 therefore proves that the scene reads the live eye.
  camera.Info().position[0] = 3;  // as a controller would move the live eye
  S3DScene scene;
  scene.SetViewCamera(&camera);
  double direction[3], from[3];
  const double centre[2] = {0, 0};
  scene.ScreenPointToRay(direction, from, centre, &camera);
  ExpectNear3(from, {3, 0, -5});
  scene.SetViewCamera(nullptr);
}

// A space that sees the view basis it is given, to reach the singular case.
class FixedViewSpace : public S3DCameraRelativeSpace {
 public:
  // Takes the place of the camera's own view: the camera argument is ignored and the test's view
  // and shift are handed out, so a basis that no real camera would give can be tried.
  void GetReferenceCameraView(double matrix[9], double position[3], S3DScene::Camera *) override {
    std::copy(view, view + 9, matrix);
    std::copy(shift, shift + 3, position);
  }
  double view[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double shift[3] = {0, 0, 0};
};

TEST_F(CameraItems, ARelativeSpacePlacesItsContentInTheCamerasView) {
  Make("<dynamic_camera id=\"cam\"/>"
       "<rel_camera_space id=\"s\"><reference_camera value=\"cam\"/><position value=\"1 2 3\"/>"
       "<rotation value=\"0 -1 0 1 0 0 0 0 1\"/></rel_camera_space>");
  auto *space = Find<S3DCameraRelativeSpace>(*composition, L"s");
  auto *camera = Find<S3DDynamicCamera>(*composition, L"cam");
  ASSERT_NE(space, nullptr);
  ASSERT_EQ(space->GetReferenceCamera(), static_cast<S3DScene::Camera *>(camera));
  // The nine values are copied out because they are the reference for the placement that
  // FollowReferenceCamera works out below.
  const double relative[9] = {space->GetMatrix()[0], space->GetMatrix()[1], space->GetMatrix()[2],
                              space->GetMatrix()[3], space->GetMatrix()[4], space->GetMatrix()[5],
                              space->GetMatrix()[6], space->GetMatrix()[7], space->GetMatrix()[8]};
  // Only the size of the entry is checked, not its sign; an identity matrix, meaning the rotation
  // was not read, would have 0 here.
  EXPECT_NEAR(std::fabs(relative[1]), 1, 1e-9);  // the rotation landed in the relative placement
  space->FollowReferenceCamera();
  // The fresh camera's basis is the identity: the real placement is the relative one.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(space->Info().matrix[i], relative[i], 1e-9) << i;
  ExpectNear3(space->Info().position, {1, 2, 3});

  // Whatever the camera does, the point at T in the space has view coordinates T.
  const double eye[3] = {4, -1, 2}, target[3] = {5, 0, 6}, top[3] = {0, -1, 0};
  camera->SetCameraPosition(eye);
  camera->SetCameraTarget(target);
  camera->SetCameraTop(top);
  // The new eye, target and top are base values; the live view is brought up to date here, before
  // the space follows it.
  camera->PrepareInScene(nullptr);
  space->FollowReferenceCamera();
  double C[9], P[3], view[3];
  camera->GetViewMatrix(C, P);
  // The view coordinates of a point x are C·x − P, with C the camera's basis and P its shift. The
  // space must therefore stand where C·x = T + P, and putting its position back through the view
  // has to give T = (1, 2, 3).
  MovenaGL::SceneApply(view, C, space->Info().position);
  for (int i = 0; i < 3; ++i) view[i] -= P[i];
  ExpectNear3(view, {1, 2, 3});
  EXPECT_TRUE(space->GetBooleanValue(S3DSceneComposer::CommonSerializer::indexGlobalSpace));
  // Both setters are called with the opposite of the fixed state, and the getters show that
  // neither call had an effect.
  space->SetBooleanValue(S3DSceneComposer::CommonSerializer::indexGlobalSpace, false);
  space->SetBooleanValue(S3DSceneComposer::CommonSerializer::indexCameraShift, true);
  EXPECT_TRUE(space->GetBooleanValue(S3DSceneComposer::CommonSerializer::indexGlobalSpace));
  EXPECT_FALSE(space->GetBooleanValue(S3DSceneComposer::CommonSerializer::indexCameraShift));
}

TEST_F(CameraItems, ASingularCameraBasisGivesAZeroPlacement) {
  S3DDynamicCamera camera;
  FixedViewSpace space;
  space.SetReferenceCamera(&camera, L"cam", false);
  const double at[3] = {1, 2, 3};
  space.SetPosition(at);
  space.shift[0] = 4;
  space.FollowReferenceCamera();
  // With the identity as basis the placement is T + P: (1, 2, 3) plus the shift (4, 0, 0) gives
  // (5, 2, 3).
  ExpectNear3(space.Info().position, {5, 2, 3});
  std::fill(space.view, space.view + 9, 0.0);
  // The third row is left zero, so the basis has no inverse and no position satisfies the view
  // equation in general. Position and matrix must then be plain zeros instead of the infinities or
  // NaNs a division by a zero determinant would leave.
  space.view[0] = space.view[4] = 1;  // rank 2
  space.FollowReferenceCamera();
  ExpectNear3(space.Info().position, {0, 0, 0});
  for (double m : space.Info().matrix) EXPECT_EQ(m, 0);
  space.SetReferenceCamera(nullptr, nullptr, false);
}

TEST_F(CameraItems, AModifiedCameraSpaceFollowsTheLiveViewAndKeepsItsFlagThroughTheRelink) {
  // The space stands before its camera, so only the re-link pass can resolve it.
  Make("<rel_camera_space id=\"s\"><reference_camera value=\"cam\"/><modified_camera_space value=\"true\"/>"
       "</rel_camera_space><dynamic_camera id=\"cam\"/>");
  auto *space = Find<S3DCameraRelativeSpace>(*composition, L"s");
  auto *camera = Find<S3DDynamicCamera>(*composition, L"cam");
  ASSERT_NE(space, nullptr);
  ASSERT_NE(camera, nullptr);
  // The 2 passed in asks for the re-link, which looks the camera up by its id now that it exists.
  // The flag read from the file must survive this, although naming a different camera resets it.
  EXPECT_NE(space->CollectSequenceFlags(0, 2) & 2, 0u);
  EXPECT_EQ(space->GetReferenceCamera(), static_cast<S3DScene::Camera *>(camera));
  EXPECT_TRUE(space->IsModifiedCameraSpace());

  camera->AddController(new ShiftTarget(1));  // turns the live view 45° about y
  camera->CommitControllerChanges();
  camera->PrepareInScene(nullptr);
  // The order matters: PrepareInScene runs the controllers and makes the live view, and only then
  // can the space pick it up. A target moved from (0, 0, 1) to (1, 0, 1) puts about 0.707 into
  // this matrix entry.
  space->FollowReferenceCamera();
  EXPECT_GT(std::fabs(space->Info().matrix[2]), 0.5);
  // No new PrepareInScene is needed: with the flag off the space reads the base view, which the
  // controller left looking straight down z.
  space->SetBooleanValue(S3DCameraRelativeSpace::indexModifiedCameraSpace, false);
  space->FollowReferenceCamera();
  EXPECT_NEAR(space->Info().matrix[2], 0, 1e-9);

  // The same id changes nothing; a new one resets the flag.
  space->SetBooleanValue(S3DCameraRelativeSpace::indexModifiedCameraSpace, true);
  space->SetStringValue(S3DCameraRelativeSpace::indexReferenceCamera, L"cam");
  EXPECT_TRUE(space->IsModifiedCameraSpace());
  // An id that matches no item still counts as a new one: the flag is reset and the camera
  // dropped, yet the text is kept and can be read back.
  space->SetStringValue(S3DCameraRelativeSpace::indexReferenceCamera, L"nothing");
  EXPECT_FALSE(space->IsModifiedCameraSpace());
  EXPECT_EQ(space->GetReferenceCamera(), nullptr);
  EXPECT_STREQ(space->GetStringValue(S3DCameraRelativeSpace::indexReferenceCamera), L"nothing");
}

TEST_F(CameraItems, TheRelativeControllerSnapsFollowedAxesDownToTheUnit) {
  Make("<dynamic_camera id=\"cam\"/><billboard id=\"b\"><position value=\"7 8 9\"/><controllers>"
       "<rel_camera_controller id=\"r\"/></controllers></billboard>");
  auto *camera = Find<S3DDynamicCamera>(*composition, L"cam");
  auto *item = Find<S3DSceneComposer::ItemSerializer>(*composition, L"b");
  ASSERT_NE(item, nullptr);
  auto *controller = BSLCast<S3DCameraRelativeController>(static_cast<BSLObject *>(item->GetControllerAt(0)));
  ASSERT_NE(controller, nullptr);
  S3DScene scene;
  scene.SetMainCamera(camera);
  // The expected place is base + floor(camera / unit) · unit. With unit 10, camera −0.5 floors to
  // −10, not 0, and camera 25 with base 3 gives 23. A unit of 0 follows without steps: 3 − 0.5 =
  // 2.5. A negative unit rounds the other way: 25 / −10 floors to −3, which gives 30.
  struct Row {
    double unit, base, cameraX, itemX;
  } rows[] = {{10, 0, -0.5, -10}, {10, 0, 25, 20}, {10, 3, 25, 23}, {0, 3, -0.5, 2.5}, {1e-8, 1, 4.25, 5.25},
              {-10, 0, 25, 30}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.cameraX);
    controller->SetVectorValue(S3DCameraRelativeController::indexMoveUnit, S3DSceneComposer::Vector3{{row.unit, row.unit, row.unit}});
    controller->SetVectorValue(S3DCameraRelativeController::indexPosition, S3DSceneComposer::Vector3{{row.base, 0, row.base}});
    // The camera's y of 55 is far from the item's 8, so an axis followed by mistake would show at
    // once.
    const double eye[3] = {row.cameraX, 55, row.cameraX};
    camera->SetCameraPosition(eye);
    camera->PrepareInScene(&scene);
    controller->PrepareFrame(&scene, item, 16);
    const S3DSceneComposer::Vector3 p = item->GetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition);
    ExpectNear3(p.v, {row.itemX, 8, row.itemX});  // y is not followed by default
  }
  // Relies on the three indices standing in a row, x to z. With all of them off, the item must
  // keep the place the last row gave it, however far the camera goes.
  for (int64_t i = S3DCameraRelativeController::indexRelativeX; i <= S3DCameraRelativeController::indexRelativeZ; ++i)
    controller->SetBooleanValue(i, false);
  const double far[3] = {1000, 1000, 1000};
  camera->SetCameraPosition(far);
  camera->PrepareInScene(&scene);
  const S3DSceneComposer::Vector3 before = item->GetVectorValue(0);
  controller->PrepareFrame(&scene, item, 16);
  ExpectNear3(item->GetVectorValue(0).v, {before.v[0], before.v[1], before.v[2]});
  scene.SetMainCamera(nullptr);
}

TEST_F(CameraItems, AnItemUnderASingularSpaceIsPlacedAtItsOrigin) {
  // A zoom of 0 makes the parent space singular, so the camera's place cannot be turned into the
  // parent's coordinates. The item then goes to (0, 0, 0), losing its 7, 8, 9.
  Make("<dynamic_camera id=\"cam\"/><space id=\"z\"><zoom value=\"0 0 0\"/><children><billboard id=\"b\">"
       "<position value=\"7 8 9\"/><controllers><rel_camera_controller/></controllers></billboard></children></space>");
  auto *camera = Find<S3DDynamicCamera>(*composition, L"cam");
  auto *item = Find<S3DSceneComposer::ItemSerializer>(*composition, L"b");
  ASSERT_NE(item, nullptr);
  S3DScene scene;
  item->GetControllerAt(0)->PrepareFrame(&scene, item, 16);  // no main camera: untouched
  ExpectNear3(item->GetVectorValue(0).v, {7, 8, 9});
  scene.SetMainCamera(camera);
  item->GetControllerAt(0)->PrepareFrame(&scene, item, 16);
  ExpectNear3(item->GetVectorValue(0).v, {0, 0, 0});
  scene.SetMainCamera(nullptr);
}

using MovenaGL::S3DCameraOffsetController;
using MovenaGL::S3DCameraRelationController;
using MovenaGL::S3DCameraWiggleController;

// The angle between two vectors, from 0 to 180 degrees and without a sign, so a turn left and a
// turn right look alike. Neither vector may have zero length, or the division gives NaN.
double AngleDegrees(const double *a, const double *b) {
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN; the
  // clamp prevents that. Near 0 the result is only good to about 1e-6 degrees, which is why
  // callers allow 1e-4 or more.
  return std::acos(std::clamp(dot / (la * lb), -1.0, 1.0)) * 180 / 3.14159265358979323846;
}

// Adds a camera with a known view to the fixture: it looks along +z from 5 away, so an expected
// turn or shift can be worked out by hand.
class CameraControllers : public CameraItems {
 protected:
  // The dynamic camera "cam" at (0, 0, -5) looking at the origin, with the controllers given.
  S3DDynamicCamera *MakeCamera(const std::string &controllers, const std::string &others = "") {
    Make("<dynamic_camera id=\"cam\"><position value=\"0 0 -5\"/><camera_target value=\"0 0 0\"/>"
         "<controllers>" + controllers + "</controllers></dynamic_camera>" + others);
    // Make's failed assertion does not stop this method, so the composition is checked before it
    // is searched.
    return composition != nullptr ? Find<S3DDynamicCamera>(*composition, L"cam") : nullptr;
  }
  template <class T>
  static T *At(S3DDynamicCamera *camera, int64_t index) {
    // Gives null when the controller at that index is of another class, so tests can assert the
    // order in which controllers were read.
    return BSLCast<T>(static_cast<BSLObject *>(camera->GetControllerAt(index)));
  }
  // Built from the live eye and target, so it shows what the controllers did; the base getters
  // would not.
  static void Direction(S3DDynamicCamera *camera, double d[3]) {
    for (int i = 0; i < 3; ++i) d[i] = camera->LiveTarget()[i] - camera->LivePosition()[i];
  }
};

TEST_F(CameraControllers, AWiggleTurnsTheViewByItsAmplitudeAboutTheUpVector) {
  // A fresh wiggle starts at the peak of its cosine, so the first frame shows the full amplitude,
  // and two of them add up to 20 degrees. Amplitudes that are not finite count as none. The last
  // row's 0.0005 lies above the 1e-4 tolerance, so it passes only if so small a shake is dropped
  // altogether.
  struct Row {
    const char *settings;
    int wiggles;
    double degrees;
  } rows[] = {{"<amplitude_x value=\"10\"/>", 1, 10},
              {"<amplitude_x value=\"10\"/>", 2, 20},
              {"<amplitude_y value=\"10\"/>", 1, 10},
              {"<frequency_x value=\"50\"/><frequency_y value=\"3\"/>", 1, 0},
              {"<amplitude_x value=\"nan\"/><amplitude_y value=\"inf\"/>", 1, 0},
              {"<amplitude_x value=\"0.0005\"/>", 1, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.settings);
    std::string wiggles;
    for (int i = 0; i < row.wiggles; ++i) wiggles += std::string("<camera_wiggle>") + row.settings + "</camera_wiggle>";
    S3DDynamicCamera *camera = MakeCamera(wiggles);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(At<S3DCameraWiggleController>(camera, 0), nullptr);
    camera->PrepareInScene(nullptr);
    double d[3];
    Direction(camera, d);
    const double base[3] = {0, 0, 5};
    EXPECT_NEAR(AngleDegrees(d, base), row.degrees, 1e-4);
    // A wiggle is a pure turn about the eye: the distance to the target stays 5 and the eye does
    // not move.
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 5, 1e-9);
    ExpectNear3(camera->LivePosition(), {0, 0, -5});
    // Only a turn by amplitude_x goes about the up vector, leaving the top as it was and the
    // direction level. The amplitude_y row tilts the view and is left out of these checks.
    if (row.degrees != 0 && std::string(row.settings).find("amplitude_x") != std::string::npos) {
      ExpectNear3(camera->LiveTop(), {0, -1, 0});
      EXPECT_NEAR(d[1], 0, 1e-9);
    }
    ExpectNear3(camera->GetCameraTarget(), {0, 0, 0});  // the base stays
  }
}

TEST_F(CameraControllers, TheWigglePhaseAdvancesWithTheFrameTime) {
  S3DDynamicCamera *camera = MakeCamera("<camera_wiggle><amplitude_x value=\"10\"/></camera_wiggle>");
  ASSERT_NE(camera, nullptr);
  auto *wiggle = At<S3DCameraWiggleController>(camera, 0);
  EXPECT_NE(wiggle->GetFlags() & 0x20, 0u);
  // 10 Hz for 25 ms is a quarter turn: cos = 0, no shake; 50 ms more gives −10°.
  camera->UpdateInScene(nullptr, 25);
  camera->PrepareInScene(nullptr);
  double d[3];
  Direction(camera, d);
  EXPECT_NEAR(d[0], 0, 1e-9);
  // Together the two updates make 50 ms, half a turn of the phase, where the cosine is −1. The
  // shake is at full size to the other side, and the unsigned angle reads 10.
  camera->UpdateInScene(nullptr, 25);
  camera->PrepareInScene(nullptr);
  Direction(camera, d);
  const double base[3] = {0, 0, 5};
  EXPECT_NEAR(AngleDegrees(d, base), 10, 1e-4);
  // Phases stay within a turn however long the run.
  for (int i = 0; i < 1000; ++i) camera->UpdateInScene(nullptr, 1e6 + 25);
  // One turn is about 6.28, so 7 leaves room for rounding yet catches a phase that was left to
  // grow; the absolute value allows a phase of either sign.
  EXPECT_LT(std::fabs(wiggle->GetPhaseX()), 7.0);
  // A NaN added to the phase once would stay there for good, so such a frame time must leave the
  // phase finite.
  camera->UpdateInScene(nullptr, std::nan(""));
  EXPECT_TRUE(std::isfinite(wiggle->GetPhaseX()));
  wiggle->SetRealValue(S3DCameraWiggleController::indexFrequencyX, std::numeric_limits<double>::infinity());
  EXPECT_EQ(wiggle->GetRealValue(S3DCameraWiggleController::indexFrequencyX), 0);
}

TEST_F(CameraControllers, APulseFadesAndEndsWhenItsTimeIsReached) {
  S3DDynamicCamera *camera = MakeCamera("<camera_wiggle/>");
  ASSERT_NE(camera, nullptr);
  auto *wiggle = At<S3DCameraWiggleController>(camera, 0);
  // This pulse lasts 0.1 s and fades evenly: 8 degrees at its start, 4 after 50 ms, and gone at
  // 100 ms.
  S3DCameraWiggleController::Pulse pulse{0, 8, 0, 0, 0, 0.1, 0, 0, 0};
  EXPECT_TRUE(wiggle->AddPulse(pulse));
  // Each bad pulse starts from a copy of the good one, so exactly one field can be the reason for
  // its refusal.
  S3DCameraWiggleController::Pulse bad = pulse;
  bad.duration = 0;
  EXPECT_FALSE(wiggle->AddPulse(bad));
  bad = pulse;
  bad.amplitudeX = std::nanf("");
  EXPECT_FALSE(wiggle->AddPulse(bad));
  bad = pulse;
  bad.duration = 1e300;
  EXPECT_FALSE(wiggle->AddPulse(bad));

  // The scene is told of every frame a pulse moves the view, the last one included.
  struct CountingScene : S3DScene {
    void OnFrameChanged() override { ++changes; }
    int changes = 0;
  } scene;
  const double base[3] = {0, 0, 5};
  double d[3];
  camera->PrepareInScene(&scene);
  Direction(camera, d);
  EXPECT_NEAR(AngleDegrees(d, base), 8, 1e-3);  // fade 1, the controller's own amplitude 0
  camera->UpdateInScene(&scene, 50);              // half way: fade 0.5
  // One PrepareInScene and one update have run by now, so a count of 1 shows that the update tells
  // the scene and the preparation does not.
  EXPECT_EQ(scene.changes, 1);
  camera->PrepareInScene(&scene);
  Direction(camera, d);
  EXPECT_NEAR(AngleDegrees(d, base), 4, 1e-3);
  // The pulse ends in this update, but the view still has to go back from 4 degrees to rest.
  // Without a notice for this frame, the scene would not learn of that last move.
  camera->UpdateInScene(&scene, 50);
  EXPECT_EQ(wiggle->GetPulseCount(), 0u);
  EXPECT_EQ(scene.changes, 2);
  camera->PrepareInScene(&scene);
  ExpectNear3(camera->LiveTarget(), {0, 0, 0});
  camera->UpdateInScene(&scene, 50);
  EXPECT_EQ(scene.changes, 2) << "no pulse, no change to tell";
}

TEST_F(CameraControllers, TheWiggleSeedReadsTheClockSeam) {
  // Static, because lambdas that convert to plain function pointers cannot capture a local.
  static uint64_t now = 0;
  const sdl3::ClockSource fake = {[]() -> Uint64 { return now; }, [](Uint64 ns) { now += ns; }};
  const sdl3::ClockSource *previous = sdl3::SetClockSourceForTesting(&fake);
  // The date may tick between two constructions: try a few pairs.
  bool same = false, differs = false;
  // The seed depends on the date as well as on this clock, so a single pair might differ by
  // chance. The loop stops once an equal pair and a different pair have both been seen; c is built
  // at a reading 65536 ns later than a and b.
  for (int attempt = 0; attempt < 5 && !(same && differs); ++attempt) {
    now = 0x123456789ull;
    S3DCameraWiggleController a, b;
    now = 0x123456789ull + 0x10000ull;
    S3DCameraWiggleController c;
    same = same || a.GetRandomState() == b.GetRandomState();
    differs = differs || a.GetRandomState() != c.GetRandomState();
  }
  // The source is global and fake is a local, so the previous one must be back before this test
  // returns.
  sdl3::SetClockSourceForTesting(previous);
  EXPECT_TRUE(same);
  EXPECT_TRUE(differs);
  S3DCameraWiggleController w;
  for (int i = 0; i < 100; ++i) {
    // The range is half open: −1 may come up, 1 may not.
    const double r = w.NextRandom();
    ASSERT_GE(r, -1.0);
    ASSERT_LT(r, 1.0);
  }
}

TEST_F(CameraControllers, AnOffsetMovesTheEyeAlongTheCamerasOwnAxes) {
  S3DDynamicCamera *camera = MakeCamera("<camera_offset/>");
  ASSERT_NE(camera, nullptr);
  auto *offset = At<S3DCameraOffsetController>(camera, 0);
  ASSERT_NE(offset, nullptr);
  camera->PrepareInScene(nullptr);
  ExpectNear3(camera->LivePosition(), {0, 0, -5});
  ExpectNear3(camera->LiveTarget(), {0, 0, 0});
  ExpectNear3(camera->LiveTop(), {0, -1, 0});

  // A camera looking along +x: its view z is scene x.
  const double target[3] = {10, 0, -5};
  camera->SetCameraTarget(target);
  // Eye and target both move by the offset, so the view is shifted without turning: 2 along the
  // view's z takes x from 0 to 2 and from 10 to 12.
  offset->offset_[2] = 2;
  camera->PrepareInScene(nullptr);
  ExpectNear3(camera->LivePosition(), {2, 0, -5});
  ExpectNear3(camera->LiveTarget(), {12, 0, -5});

  // Looking down at 45 degrees: the offset follows the view, or with "offset_level" the level
  // view straight ahead.
  const double down[3] = {0, 5, 0};
  camera->SetCameraTarget(down);
  camera->PrepareInScene(nullptr);
  // The view runs along (0, 5, 5), so an offset of 2 along it splits into 2 / √2 = √2 on y and on
  // z.
  ExpectNear3(camera->LivePosition(), {0, std::sqrt(2.0), -5 + std::sqrt(2.0)});
  offset->SetBooleanValue(S3DCameraOffsetController::indexLevelOffset, true);
  camera->PrepareInScene(nullptr);
  // Levelled, the same offset of 2 lies wholly on z: the eye goes from −5 to −3 and the target
  // from z 0 to 2, while the view keeps its downward tilt.
  ExpectNear3(camera->LivePosition(), {0, 0, -3});
  ExpectNear3(camera->LiveTarget(), {0, 5, 2});
}

// Tracks of the offset's rotation and position (in the camera's own frame, which for this
// camera is the scene's) carry the eye a quarter turn round what it looks at.
TEST_F(CameraControllers, OffsetTracksCircleTheEyeRoundItsTarget) {
  // At frame 10 the eye stands at (0, 0, −5) + (−5, 0, 5) = (−5, 0, 0), and the rotation turns the
  // direction (0, 0, 5) into (5, 0, 0). Their sum is the origin again, so the target stays put
  // only if both tracks are applied.
  S3DDynamicCamera *camera = MakeCamera(
      "<camera_offset>"
      "<offset_rotation value=\"1 0 0 0 1 0 0 0 1\"><sequencer interpolation=\"linear\">"
      "<keyframe frame=\"0\" value=\"1 0 0 0 1 0 0 0 1\"/><keyframe frame=\"10\" value=\"0 0 1 0 1 0 -1 0 0\"/>"
      "</sequencer></offset_rotation>"
      "<offset_position value=\"0 0 0\"><sequencer interpolation=\"linear\">"
      "<keyframe frame=\"0\" value=\"0 0 0\"/><keyframe frame=\"10\" value=\"-5 0 5\"/>"
      "</sequencer></offset_position></camera_offset>");
  ASSERT_NE(camera, nullptr);
  struct Row {
    double frame;
    double eye[3];
  } rows[] = {{0, {0, 0, -5}}, {10, {-5, 0, 0}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.frame);
    // The tracks are applied first, as PrepareInScene builds the live view from the offset they
    // leave in the controller.
    composition->ApplySpaceSequencers(2, row.frame);
    camera->PrepareInScene(nullptr);
    ExpectNear3(camera->LivePosition(), {row.eye[0], row.eye[1], row.eye[2]}, 1e-6);
    ExpectNear3(camera->LiveTarget(), {0, 0, 0});
    ExpectNear3(camera->LiveTop(), {0, -1, 0});
    // The base stays what the file set.
    ExpectNear3(camera->GetCameraPosition(), {0, 0, -5});
  }
  // A value that is not finite is not taken.
  auto *offset = At<S3DCameraOffsetController>(camera, 0);
  // Only x is NaN, but the whole vector must be refused. Taking the zeros of y and z alone would
  // put the eye at z = −5, while the check expects the z of 0 left by frame 10.
  S3DSceneComposer::Vector3 broken{};
  broken.v[0] = std::nan("");
  offset->SetVectorValue(S3DCameraOffsetController::indexOffset, broken);
  camera->PrepareInScene(nullptr);
  ExpectNear3(camera->LivePosition(), {-5, 0, 0});
}

TEST_F(CameraControllers, APassiveRelationMakesItsSpaceSeeOnlyTheControllersBeforeIt) {
  const std::string space =
      "<rel_camera_space id=\"s\"><reference_camera value=\"cam\"/><modified_camera_space value=\"true\"/>"
      "<position value=\"0 0 5\"/></rel_camera_space>";
  const std::string wiggle = "<camera_wiggle><amplitude_x value=\"10\"/></camera_wiggle>";
  const std::string relation = "<camera_passive_relation><rel_camera_space value=\"s\"/></camera_passive_relation>";
  // The two rows differ only in the order of the controllers. A wiggle of 10 degrees ahead of the
  // relation moves a point 5 away by 5 · sin 10° ≈ 0.87, above the 0.5 asked for; behind the
  // relation it comes too late to reach the space.
  struct Row {
    bool relationFirst;
    bool shakes;
  } rows[] = {{true, false}, {false, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.relationFirst);
    S3DDynamicCamera *camera = MakeCamera(row.relationFirst ? relation + wiggle : wiggle + relation, space);
    ASSERT_NE(camera, nullptr);
    auto *s = Find<S3DCameraRelativeSpace>(*composition, L"s");
    ASSERT_NE(s, nullptr);
    // The space stands after the camera in the text, so both links are still to be made: the space
    // finds its camera here and the relation finds its space in the call below. That call must run
    // for its effect, not just for the bit it returns.
    s->CollectSequenceFlags(0, 2);
    auto *link = At<S3DCameraRelationController>(camera, row.relationFirst ? 0 : 1);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->CollectSequenceFlags(0, nullptr, 2) & 2, 0u);
    ASSERT_EQ(link->GetLinkedSpace(), s);
    EXPECT_STREQ(link->GetStringValue(0), L"s");
    // The test does not call FollowReferenceCamera itself: the relation places the space while the
    // controllers run, with the live view as it is at that point.
    camera->PrepareInScene(nullptr);
    // The space's origin lies 5 ahead of the eye: on the target unless the view shook first.
    const double *p = s->Info().position;
    EXPECT_EQ(std::fabs(p[0]) > 0.5, row.shakes) << p[0];
  }
}

}  // namespace
