// The dynamic camera, the camera-relative space and the camera-relative controller, read from
// scene-file text and run frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "scene3d/items/cameras/s3d_camera_relative_controller.h"
#include "scene3d/items/cameras/s3d_camera_relative_space.h"
#include "scene3d/items/cameras/s3d_dynamic_camera.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/s3d_scene.h"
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
    seenX = camera->LiveTarget()[0];
    camera->LiveTarget()[0] += step_;
  }
  double seenX = -1;

 private:
  double step_;
};

class CameraItems : public items_test::ComposedItems {
 protected:
  void Make(const std::string &children) {
    composition = Build(children);
    ASSERT_NE(composition, nullptr);
  }
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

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
  std::unique_ptr<S3DSceneComposer::Controller> controller(manager.CreateController(L"rel_camera_controller"));
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(static_cast<BSLObject *>(controller.get())->IsKindOf(&S3DCameraRelativeController::kClassRecord));
}

TEST_F(CameraItems, ANewDynamicCameraLooksDownZWithTopMinusYAfterItsFirstFrame) {
  S3DDynamicCamera camera;
  camera.target_[0] = camera.top_[2] = 7;  // stale live values are rebuilt
  camera.Info().position[1] = 7;
  camera.PrepareInScene(nullptr);
  ExpectNear3(camera.LivePosition(), {0, 0, 0});
  ExpectNear3(camera.LiveTarget(), {0, 0, 1});
  ExpectNear3(camera.LiveTop(), {0, -1, 0});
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
  for (int frame = 0; frame < 2; ++frame) camera->PrepareInScene(nullptr);  // no build-up across frames
  EXPECT_DOUBLE_EQ(first->seenX, 10);
  EXPECT_DOUBLE_EQ(second->seenX, 11);
  EXPECT_DOUBLE_EQ(camera->LiveTarget()[0], 16);
  ExpectNear3(camera->LivePosition(), {1, 2, 3});
  EXPECT_DOUBLE_EQ(camera->GetVectorValue(19).v[0], 10);
  EXPECT_DOUBLE_EQ(camera->GetVectorValue(0).v[2], 3);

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
  const double relative[9] = {space->GetMatrix()[0], space->GetMatrix()[1], space->GetMatrix()[2],
                              space->GetMatrix()[3], space->GetMatrix()[4], space->GetMatrix()[5],
                              space->GetMatrix()[6], space->GetMatrix()[7], space->GetMatrix()[8]};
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
  camera->PrepareInScene(nullptr);
  space->FollowReferenceCamera();
  double C[9], P[3], view[3];
  camera->GetViewMatrix(C, P);
  MovenaGL::SceneApply(view, C, space->Info().position);
  for (int i = 0; i < 3; ++i) view[i] -= P[i];
  ExpectNear3(view, {1, 2, 3});
  EXPECT_TRUE(space->GetBooleanValue(S3DSceneComposer::CommonSerializer::indexGlobalSpace));
}

TEST_F(CameraItems, ASingularCameraBasisGivesAZeroPlacement) {
  S3DDynamicCamera camera;
  FixedViewSpace space;
  space.SetReferenceCamera(&camera, L"cam", false);
  const double at[3] = {1, 2, 3};
  space.SetPosition(at);
  space.shift[0] = 4;
  space.FollowReferenceCamera();
  ExpectNear3(space.Info().position, {5, 2, 3});
  std::fill(space.view, space.view + 9, 0.0);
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
  EXPECT_NE(space->CollectSequenceFlags(0, 2) & 2, 0u);
  EXPECT_EQ(space->GetReferenceCamera(), static_cast<S3DScene::Camera *>(camera));
  EXPECT_TRUE(space->IsModifiedCameraSpace());

  camera->AddController(new ShiftTarget(1));  // turns the live view 45° about y
  camera->CommitControllerChanges();
  camera->PrepareInScene(nullptr);
  space->FollowReferenceCamera();
  EXPECT_GT(std::fabs(space->Info().matrix[2]), 0.5);
  space->SetBooleanValue(S3DCameraRelativeSpace::indexModifiedCameraSpace, false);
  space->FollowReferenceCamera();
  EXPECT_NEAR(space->Info().matrix[2], 0, 1e-9);

  // The same id changes nothing; a new one resets the flag.
  space->SetBooleanValue(S3DCameraRelativeSpace::indexModifiedCameraSpace, true);
  space->SetStringValue(S3DCameraRelativeSpace::indexReferenceCamera, L"cam");
  EXPECT_TRUE(space->IsModifiedCameraSpace());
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
  struct Row {
    double unit, base, cameraX, itemX;
  } rows[] = {{10, 0, -0.5, -10}, {10, 0, 25, 20}, {10, 3, 25, 23}, {0, 3, -0.5, 2.5}, {1e-8, 1, 4.25, 5.25},
              {-10, 0, 25, 30}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.cameraX);
    controller->SetVectorValue(S3DCameraRelativeController::indexMoveUnit, S3DSceneComposer::Vector3{{row.unit, row.unit, row.unit}});
    controller->SetVectorValue(S3DCameraRelativeController::indexPosition, S3DSceneComposer::Vector3{{row.base, 0, row.base}});
    const double eye[3] = {row.cameraX, 55, row.cameraX};
    camera->SetCameraPosition(eye);
    camera->PrepareInScene(&scene);
    controller->PrepareFrame(&scene, item, 16);
    const S3DSceneComposer::Vector3 p = item->GetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition);
    ExpectNear3(p.v, {row.itemX, 8, row.itemX});  // y is not followed by default
  }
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

}  // namespace
