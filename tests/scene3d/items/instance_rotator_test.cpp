// The instance rotator, read from scene-file text on a mesh buffer with instancing: the base
// rotation of the item's instancing record follows the angle, the speed and its axis.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/cameras/s3d_space_reference_controller.h"
#include "scene3d/items/instancing/s3d_composition_player_controller.h"
#include "scene3d/items/instancing/s3d_physics_instancing_controller.h"
#include "scene3d/items/instancing/s3d_quick_visible_flag_controller.h"
#include "scene3d/items/instancing/s3d_instance_rotation_controller.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DInstanceRotationController;
using MovenaGL::S3DSceneComposer;
using Rotator = S3DInstanceRotationController;

// Each fixture test builds a mesh buffer with a single rotator, advances it, and reads the
// resulting rotation from the item's instancing record. PrepareFrameControllers passes elapsed
// milliseconds and lets the angle grow, while ProgressFrame(3, 0) is used as a restart that leaves
// the angle parameter alone in effect. The tests cover steady and swinging speeds, the choice of
// axis, the order of rotations and non-finite input. The last test stands apart and checks that
// controllers can be created by tag and by class name.
class InstanceRotator : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    ComposedItems::SetUp();
    composer->GetResourceAssets().materialLibrary.AddMaterial(L"plain", new MovenaGL::S3DMaterial);
  }

  // A mesh buffer with the rotator as its only controller.
  Rotator *Make(const std::string &parameters, const std::string &itemParameters = "") {
    composition = Build("<mesh_buffer id=\"m\"><material value=\"plain\"/><enable_instancing value=\"true\"/>" +
                        itemParameters + "<controllers><instance_rotator>" +
                        parameters + "</instance_rotator></controllers></mesh_buffer>");
    if (composition == nullptr) return nullptr;
    item = Find<MovenaGL::S3DMeshBufferItemSerializer>(*composition, L"m");
    // Requiring exactly one controller shows that the tag was accepted and makes index 0 the
    // rotator.
    if (item == nullptr || item->GetControllerCount() != 1) return nullptr;
    return BSLCast<Rotator>(static_cast<BSLObject *>(item->GetControllerAt(0)));
  }

  // The 3x3 part of the record's base matrix.
  std::vector<double> Base() const {
    // The matrix is stored in rows of four, so elements 3, 7 and 11, the translation, are left
    // out.
    const float *b = item->GetInstancingRecord()->baseMatrix;
    return {b[0], b[1], b[2], b[4], b[5], b[6], b[8], b[9], b[10]};
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
  MovenaGL::S3DMeshBufferItemSerializer *item = nullptr;
};

void ExpectMatrix(const std::vector<double> &actual, const std::vector<double> &expected, double tolerance) {
  // A failed ASSERT leaves just this helper, not the calling test, but it does keep the loop from
  // reading past the shorter vector.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t k = 0; k < actual.size(); ++k) EXPECT_NEAR(actual[k], expected[k], tolerance) << "element " << k;
}

TEST_F(InstanceRotator, ASpeedTurnsTheInstancesByItsDegreesASecondWhateverTheFrameSplit) {
  struct Row {
    const char *name;
    std::vector<double> frames;
  } rows[] = {{"one second", {1000}}, {"quarters", {250, 250, 250, 250}}, {"uneven", {16, 484, 1, 499}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Rotator *rotator = Make("<rot_speed value=\"90\"/>");
    ASSERT_NE(rotator, nullptr);
    // Every row adds up to 1000 ms, for example 16 + 484 + 1 + 499. A frame adds speed times its
    // own length, so 250 ms at 90 degrees a second is 22.5 degrees, and four of them reach 90.
    for (double ms : row.frames) item->PrepareFrameControllers(nullptr, ms);
    EXPECT_NEAR(rotator->GetAccumulatedAngle(), 90, 1e-9);
    // 90 degrees about y: x goes to -z.
    ExpectMatrix(Base(), {0, 0, 1, 0, 1, 0, -1, 0, 0}, 1e-6);
    // A restart turns back to the angle parameter alone.
    item->ProgressFrame(3, 0);
    ExpectMatrix(Base(), {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-6);
  }
}

TEST_F(InstanceRotator, AnAmplitudeSwingsTheSpeedOverItsCycle) {
  Rotator *rotator = Make("<rot_speed_amp value=\"90\"/><rot_speed_cycle value=\"4\"/>");
  ASSERT_NE(rotator, nullptr);
  double peak = 0;
  // 400 frames of 10 ms make 4 seconds, one whole cycle. The angle rises for the first half and
  // falls back in the second, so the peak has to be caught on the way; the tolerance of 0.5 leaves
  // room for summing in steps.
  for (int i = 0; i < 400; ++i) {
    item->PrepareFrameControllers(nullptr, 10);
    peak = std::max(peak, rotator->GetAccumulatedAngle());
  }
  // The integral of 90 sin(2 pi t / 4) over half a cycle is 360 / pi, and a whole one is 0.
  EXPECT_NEAR(peak, 360 / M_PI, 0.5);
  EXPECT_NEAR(rotator->GetAccumulatedAngle(), 0, 0.5);

  // A restart rewinds the cycle too: a quarter cycle in, the swing would be at full speed.
  for (int i = 0; i < 100; ++i) item->PrepareFrameControllers(nullptr, 10);
  item->ProgressFrame(3, 0);
  item->PrepareFrameControllers(nullptr, 100);
  // The swing is sampled at the start of a frame, where a rewound cycle has sin 0 = 0, so these
  // 100 ms add nothing. Had the cycle stayed a quarter in, they would have added about 90 * 0.1 =
  // 9 degrees.
  EXPECT_NEAR(rotator->GetAccumulatedAngle(), 0, 1e-9);
}

TEST_F(InstanceRotator, ACycleOfZeroOrBelowSwingsOverTheShortestCycle) {
  for (const char *cycle : {"0", "-1"}) {
    SCOPED_TRACE(cycle);
    Rotator *rotator = Make(std::string("<rot_speed_amp value=\"90\"/><rot_speed_cycle value=\"") + cycle + "\"/>");
    ASSERT_NE(rotator, nullptr);
    // A quarter of the shortest cycle (10 microseconds) in, the swing is at its full 90.
    item->PrepareFrameControllers(nullptr, 0.0025);
    // The tiny frame before this one starts at phase 0 and adds no angle, but moves the phase a
    // quarter cycle on. This frame therefore starts at sin = 1 and adds 90 degrees a second for
    // one second.
    item->PrepareFrameControllers(nullptr, 1000);
    EXPECT_NEAR(rotator->GetAccumulatedAngle(), 90, 1e-6);
  }
}

TEST_F(InstanceRotator, AnUnchangedAngleLeavesTheBaseMatrixAlone) {
  Rotator *rotator = Make("<rot_angle value=\"30\"/>");
  ASSERT_NE(rotator, nullptr);
  // The first frame has to build the matrix for 30 degrees; if the mark were set before it, a
  // rightful rebuild would wipe it out. With no speed the angle is still 30 on the next frame.
  item->PrepareFrameControllers(nullptr, 16);
  MovenaGL::S3DItemInstancingSerializer *record = item->GetInstancingRecord();
  // A mark in the matrix: a rebuild would overwrite it.
  record->baseMatrix[3] = 7;
  item->PrepareFrameControllers(nullptr, 16);
  EXPECT_EQ(record->baseMatrix[3], 7);
}

TEST_F(InstanceRotator, EachAxisTypeTurnsAboutItsAxisTheXAxisTheOtherWay) {
  // All rows turn by 30 degrees, so c is about 0.866 and s is 0.5. The signs of s tell the
  // direction: axis_x has them the opposite way round from the vector 1 0 0, while axis_y and
  // axis_z agree with their vectors. The axis_x and axis_y rows also carry the vector 0 0 1, which
  // would turn them about z if it were not ignored.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  struct Row {
    const char *type;
    const char *vector;
    std::vector<double> expected;
  } rows[] = {
      {"axis_x", "0 0 1", {1, 0, 0, 0, c, s, 0, -s, c}},
      {"vector", "1 0 0", {1, 0, 0, 0, c, -s, 0, s, c}},
      {"axis_y", "0 0 1", {c, 0, s, 0, 1, 0, -s, 0, c}},
      {"vector", "0 1 0", {c, 0, s, 0, 1, 0, -s, 0, c}},
      {"axis_z", "0 0 1", {c, -s, 0, s, c, 0, 0, 0, 1}},
      {"vector", "0 0 1", {c, -s, 0, s, c, 0, 0, 0, 1}},
      // No axis turns about z.
      {"vector", "0 0 0", {c, -s, 0, s, c, 0, 0, 0, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.vector);
    Rotator *rotator = Make(std::string("<rot_axis_type value=\"") + row.type + "\"/><rot_axis_vec value=\"" +
                            row.vector + "\"/><rot_angle value=\"30\"/>");
    ASSERT_NE(rotator, nullptr);
    item->ProgressFrame(3, 0);
    ExpectMatrix(Base(), row.expected, 1e-6);
    EXPECT_EQ(rotator->IsParameterActive(Rotator::indexAxisVector), std::string(row.type) == "vector");
  }
}

TEST_F(InstanceRotator, TheTurnComesBeforeTheBaseRotationAndKeepsTheZoom) {
  // Base: 90 degrees about z; then 90 about y.
  Rotator *rotator = Make("<rotation value=\"0 -1 0 1 0 0 0 0 1\"/><rot_angle value=\"90\"/>",
                          "<instance_zoom value=\"2 1 1\"/>");
  ASSERT_NE(rotator, nullptr);
  // The base rotation has rows (0 -1 0), (1 0 0), (0 0 1). The turn about y applied on its left
  // gives (0 0 1), (1 0 0), (0 1 0), and the zoom then doubles the 1 in column 0. In the other
  // order the first row would be (0 -1 0).
  item->ProgressFrame(3, 0);
  // R_y(90) * R_z(90), column 0 doubled by the record's zoom.
  ExpectMatrix(Base(), {0, 0, 1, 2, 0, 0, 0, 1, 0}, 1e-6);
}

TEST_F(InstanceRotator, NonFiniteValuesLeaveTheInstancesWhereTheyWere) {
  const double bad[] = {std::numeric_limits<double>::infinity(), std::nan("")};
  for (int64_t index : {Rotator::indexSpeed, Rotator::indexSpeedAmplitude, Rotator::indexSpeedCycle}) {
    for (double value : bad) {
      // A new rotator for every pair of parameter and value keeps a bad value from carrying over
      // into the next case.
      Rotator *rotator = Make("<rot_speed value=\"90\"/><rot_speed_amp value=\"1\"/>");
      ASSERT_NE(rotator, nullptr);
      item->PrepareFrameControllers(nullptr, 500);
      const std::vector<double> before = Base();
      rotator->SetRealValue(index, value);
      item->PrepareFrameControllers(nullptr, 500);
      for (double v : Base()) EXPECT_TRUE(std::isfinite(v)) << index;
      // A bad speed or amplitude spoils the whole step, so the matrix must stay at its 45 degrees.
      // With a bad cycle the steady speed of 90 is still valid, so the matrix may move on and is
      // just required to be finite.
      if (index != Rotator::indexSpeedCycle) ExpectMatrix(Base(), before, 1e-6);
    }
  }
}

TEST(MovingControllerTags, EachTagMakesItsControllerUnderItsOwnTagAndClassName) {
  MovenaGL::S3DCompositionManager manager;
  const struct {
    const wchar_t *tag;
    const BSLClassRecord *cls;
  } rows[] = {
      {L"instance_rotator", &Rotator::kClassRecord},
      {L"physics_instance", &MovenaGL::S3DOPhysicsInstancingController::kClassRecord},
      {L"timeline_controller", &MovenaGL::S3DCompositionPlayerController::kClassRecord},
      {L"quick_vis_flag", &MovenaGL::S3DQuickVisibleFlagController::kClassRecord},
      {L"space_referencer", &MovenaGL::S3DSpaceReferenceController::kClassRecord},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.cls->name);
    std::unique_ptr<S3DSceneComposer::Controller> controller(manager.CreateController(row.tag));
    ASSERT_NE(controller, nullptr);
    // Class records are compared by address, so the object must be of this very class and not one
    // derived from it.
    EXPECT_EQ(static_cast<BSLObject *>(controller.get())->GetRuntimeClass(), row.cls);
    EXPECT_STREQ(controller->GetTagName(), row.tag);
    const std::string name = row.cls->name;
    // Widening character by character is right for plain ASCII names, which is what these class
    // names need to be for the lookup by wide string.
    const std::wstring wide(name.begin(), name.end());
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(wide.c_str());
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<BSLObject> byName(factory());
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->GetRuntimeClass(), row.cls);
  }
  // The physics controller is an entry controller whose entries can be removed.
  std::unique_ptr<S3DSceneComposer::Controller> physics(manager.CreateController(L"physics_instance"));
  EXPECT_NE(BSLCast<MovenaGL::S3DInstancingEntryEditInterface>(static_cast<BSLObject *>(physics.get())), nullptr);
}

}  // namespace
