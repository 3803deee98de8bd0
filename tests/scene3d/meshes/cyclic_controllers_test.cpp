// The cyclic controllers read from scene-file text by their tags: the instance one handing its
// spinning, travelling instance to an instancing item, the matrix one turning and moving its
// item (or the base rotation of an instancing item's instances). Time is the elapsed
// milliseconds the item's frame pass is given.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/meshes/cyclic/s3d_cyclic_instance_controller.h"
#include "scene3d/items/meshes/cyclic/s3d_cyclic_matrix_controller.h"
#include "scene3d/items/meshes/data/s3d_path_curve.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace cyclic_controllers_test {

using MovenaGL::Color3D;
using MovenaGL::S3DCyclicInstanceController;
using MovenaGL::S3DCyclicMatrixController;
using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DItemInstancingSerializer;
using MovenaGL::S3DPathCurve;
using MovenaGL::S3DSceneComposer;
using Ops = MovenaGL::S3DInstancingItemInterface;

// A plain item that draws instances: the record and what its controllers hand it.
class InstancingItem : public S3DSceneComposer::ItemBasicSerializer, public MovenaGL::S3DInstancingItemInterface {
  BSL_DECLARE_RUNTIME_CLASS(InstancingItem)

 public:
  InstancingItem() : ItemBasicSerializer(L"instancing", nullptr) {}
  // Points into the item itself, so the pointer is good only while the item lives.
  S3DItemInstancingSerializer *GetInstancingRecord() override { return &record; }

  // Public, so that the tests can read the collected arrays, fill the static instances and hold
  // the lock directly.
  S3DItemInstancingSerializer record;
};
BSL_IMPLEMENT_RUNTIME_CLASS(InstancingItem, "InstancingItem", S3DSceneComposer::ItemBasicSerializer,
                            MovenaGL::S3DInstancingItemInterface)

template <class T>
T *ReadController(MovenaGL::S3DCompositionManager &manager, const std::string &xml) {
  // The element is reached through this local document, so it is used only inside this function.
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *element = composer_test::FirstElement(document, xml);
  EXPECT_NE(element, nullptr) << xml;
  // EXPECT_NE does not leave the function, and ASSERT_NE cannot be used in one that returns a
  // value, so the null case needs its own return.
  if (element == nullptr) return nullptr;
  SSystem::SString tag(element->tag);
  S3DSceneComposer::Controller *made = manager.CreateController(tag.GetWideCharArray());
  T *controller = made != nullptr ? BSLCast<T>(made) : nullptr;
  EXPECT_NE(controller, nullptr) << xml;
  if (controller == nullptr) {
    // A controller of another type than the test asked for has no owner yet and is deleted here;
    // for an unknown tag this deletes null, which does nothing.
    delete made;
    return nullptr;
  }
  // A failed read marks the test as failed but still returns the controller. The caller then
  // either hands it to an item or deletes it.
  EXPECT_EQ(controller->ReadXML(nullptr, nullptr, *element), 0u) << xml;
  return controller;
}

// Writes into a fresh element, so two calls can be compared as text. The tests use this for round
// trips: write, read back, write again, expect the same text.
std::string Written(S3DSceneComposer::Controller &controller) {
  SSystem::SXMLDocument element;
  EXPECT_EQ(controller.WriteXML(nullptr, element, false), 0u);
  return composer_test::XmlText(element);
}

// A straight curve through the points, its control points at the thirds, so that t runs
// evenly along each segment.
std::string LineCurveText(const std::vector<std::vector<float>> &at) {
  std::vector<S3DPathCurve::Point> points(at.size());
  for (size_t i = 0; i < at.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      const float p = at[i][k];
      // The first point has no previous one and the last no next one; the point itself stands in,
      // so its outer control point falls on it. For x = 0 and 4 the controls between them are 4/3
      // and 8/3, which makes x = 4t.
      const float previous = i > 0 ? at[i - 1][k] : p, next = i + 1 < at.size() ? at[i + 1][k] : p;
      points[i].position[k] = p;
      points[i].inControl[k] = p + (previous - p) / 3;
      points[i].outControl[k] = p + (next - p) / 3;
    }
  }
  S3DPathCurve curve;
  EXPECT_TRUE(curve.SetPoints(static_cast<uint32_t>(points.size()), points.data()));
  return composer_test::Utf8(SSystem::SString(curve.GetText()));
}

// Replaces the first upper-case CURVE, 5 characters long, with the encoded curve. A text without
// it comes back unchanged, so rows that have no curve can go through the same call.
std::string WithCurve(std::string xml, const std::string &curve) {
  const size_t at = xml.find("CURVE");
  if (at != std::string::npos) xml.replace(at, 5, curve);
  return xml;
}

// The 3x3 part of an instance matrix, rows.
std::vector<float> Part(const S3DInstanceMatrix &m) {
  // Skips elements 3, 7 and 11, which hold the translation.
  return {m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10]};
}

void ExpectNear(const std::vector<float> &got, const std::vector<float> &want, const std::string &what) {
  // The size check ends this helper before the loop could read past the shorter vector; the
  // calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " [" << i << "]";
}

class CyclicInstanceTest : public ::testing::Test {
 protected:
  S3DCyclicInstanceController *Attach(const std::string &xml) {
    auto *controller = ReadController<S3DCyclicInstanceController>(manager, xml);
    // A controller that could not be read is not attached; the test sees the null and stops at its
    // own ASSERT.
    if (controller != nullptr) item.AddController(controller);
    return controller;
  }
  // The restart call used throughout these tests: after it the spin is back at rot_angle0 and the
  // path at its starting position.
  void Rewind() { item.ProgressFrame(3, 0); }
  // One frame of the item after the given time, then what the item collects.
  void Frame(double ms) {
    // The time is a step since the last frame and adds up: Frame(1000) followed by Frame(3000)
    // leaves the controller at 4 s.
    item.PrepareFrameControllers(nullptr, ms);
    Collect();
  }
  void Collect() {
    // All four counts go back to zero together, so index 0 is the instance of this frame and not
    // one collected earlier.
    item.record.collectedMatrices.count = 0;
    item.record.collectedColours.count = 0;
    item.record.collectedOwners.count = 0;
    item.record.collectedSources.count = 0;
    Ops::CollectInstances(item.record, &item);
  }
  // There is no bounds check here, so a test has to be sure that an instance was collected before
  // it asks for one.
  const S3DInstanceMatrix &Collected(uint32_t i = 0) const { return item.record.collectedMatrices.items[i]; }
  std::vector<float> Translation(uint32_t i = 0) const {
    const S3DInstanceMatrix &m = Collected(i);
    return {m.m[3], m.m[7], m.m[11]};
  }

  // Declared before the item and therefore destroyed after it.
  MovenaGL::S3DCompositionManager manager;
  InstancingItem item;
};

TEST_F(CyclicInstanceTest, TheInstanceSpinsAfterItsOwnRotationAndZoomWithItsColoursFromTheText) {
  auto *c = Attach(
      "<cyclic_instance id=\"c\"><position value=\"1 2 3\"/><zoom value=\"2 1 1\"/><transparency value=\"0.25\"/>"
      "<color_mul value=\"300 128.4 -5\"/><color_add value=\"1 2 3\"/><rot_axis_type value=\"axis_z\"/>"
      "<rot_speed value=\"90\"/></cyclic_instance>");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetFlags(), 0x20u);
  Rewind();
  Frame(0);
  ASSERT_EQ(item.record.collectedMatrices.count, 1u);
  // No time has passed, so only the zoom of 2 along x shows.
  ExpectNear(Part(Collected()), {2, 0, 0, 0, 1, 0, 0, 0, 1}, "at rest");
  ExpectNear(Translation(), {1, 2, 3}, "at rest");
  const Color3D colour = item.record.collectedColours.items[0];
  // The text's 300 is held to 255 (FF), 128.4 becomes 128 (80) and -5 becomes 0, in the order
  // alpha, red, green, blue.
  EXPECT_EQ(colour.rgbMul, 0xBFFF8000u);  // alpha 255 - 63.75 = 191
  EXPECT_EQ(colour.rgbAdd, 0x010203u);
  // The transparency is read back from the 8-bit alpha, so 0.25 returns as 1 - 191/255, about
  // 0.251.
  EXPECT_NEAR(c->GetRealValue(S3DCyclicInstanceController::indexTransparency), 1 - 191.0 / 255, 1e-12);

  // A quarter turn a second: the spin comes after the zoom, about the parent's z.
  Frame(1000);
  // The turn times the zoom puts the 2 in the first column, second row. The other order would put
  // it in the first row, as 0 -2 0.
  ExpectNear(Part(Collected()), {0, -1, 0, 2, 0, 0, 0, 0, 1}, "after 1 s");
  ExpectNear(Translation(), {1, 2, 3}, "after 1 s");
  // The two steps make 4 s at 90 degrees a second, a full turn, so the matrix is the one at rest
  // again.
  Frame(3000);
  ExpectNear(Part(Collected()), {2, 0, 0, 0, 1, 0, 0, 0, 1}, "after 4 s");
  // The phase is in radians and is wrapped, so the full turn must read as less than 2 pi and not
  // as 2 pi.
  EXPECT_GE(c->GetRotationPhase(), 0.0);
  EXPECT_LT(c->GetRotationPhase(), 2 * M_PI);

  // Only the curve answers as bytes; the axis vector is written only for the "vector" type.
  EXPECT_EQ(c->GetValue(nullptr, 0, S3DCyclicInstanceController::indexPosition), 0u);
  // The text above names no path_curve, yet the curve still answers with 32 bytes.
  EXPECT_EQ(c->GetValue(nullptr, 0, S3DCyclicInstanceController::indexPathCurve), 32u);
  EXPECT_EQ(Written(*c).find("rot_axis_vec"), std::string::npos);
  // Type names are matched by case, so "Vector" is unknown and the old type stays.
  c->SetStringValue(S3DCyclicInstanceController::indexRotAxisType, L"Vector");
  EXPECT_STREQ(c->GetStringValue(S3DCyclicInstanceController::indexRotAxisType), L"axis_z");
  c->SetStringValue(S3DCyclicInstanceController::indexRotAxisType, L"vector");
  const std::string text = Written(*c);
  EXPECT_NE(text.find("<rot_axis_vec value=\"0"), std::string::npos) << text;
  // This copy is never attached to an item, so the test deletes it itself.
  auto *again = ReadController<S3DCyclicInstanceController>(manager, text);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Written(*again), text);
  delete again;
}

TEST_F(CyclicInstanceTest, EachAxisTypeTurnsItsOwnWay) {
  // The axis_x row takes +y to -z while the vector 1 0 0 takes +y to +z, so the two run against
  // each other. axis_y and axis_z agree with their vectors. The vector 0 2 0 gives a pure turn, so
  // its length has no effect.
  const struct {
    const char *name;
    const char *axis;
    std::vector<float> rows;  // at 90 degrees
  } rows[] = {
      {"axis_x", "<rot_axis_type value=\"axis_x\"/>", {1, 0, 0, 0, 0, 1, 0, -1, 0}},
      {"axis_y", "<rot_axis_type value=\"axis_y\"/>", {0, 0, 1, 0, 1, 0, -1, 0, 0}},
      {"axis_z", "<rot_axis_type value=\"axis_z\"/>", {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {"vector x: against axis_x", "<rot_axis_type value=\"vector\"/><rot_axis_vec value=\"1 0 0\"/>",
       {1, 0, 0, 0, 0, -1, 0, 1, 0}},
      {"vector 0 2 0", "<rot_axis_type value=\"vector\"/><rot_axis_vec value=\"0 2 0\"/>", {0, 0, 1, 0, 1, 0, -1, 0, 0}},
      {"zero vector: about z", "<rot_axis_type value=\"vector\"/><rot_axis_vec value=\"0 0 0\"/>",
       {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {"unknown name keeps axis_x", "<rot_axis_type value=\"axis_w\"/>", {1, 0, 0, 0, 0, 1, 0, -1, 0}},
  };
  for (const auto &row : rows) {
    // A new item for each row, so that exactly one instance is collected and it comes from this
    // row's controller.
    InstancingItem one;
    auto *c = ReadController<S3DCyclicInstanceController>(
        manager, std::string("<cyclic_instance id=\"c\">") + row.axis + "<rot_angle0 value=\"90\"/></cyclic_instance>");
    ASSERT_NE(c, nullptr) << row.name;
    one.AddController(c);
    one.ProgressFrame(3, 0);
    // With 0 ms and no rot_speed the matrix shows rot_angle0 alone, 90 degrees.
    one.PrepareFrameControllers(nullptr, 0);
    Ops::CollectInstances(one.record, &one);
    ASSERT_EQ(one.record.collectedMatrices.count, 1u) << row.name;
    ExpectNear(Part(one.record.collectedMatrices.items[0]), row.rows, row.name);
  }
}

TEST_F(CyclicInstanceTest, TheInstanceRunsAlongTheCurveInItsLoop) {
  const std::string curve = LineCurveText({{0, 0, 0}, {4, 0, 0}});
  // The curve gives x = 4t. In the turn loop over 2 s the steps add up to 0, 0.5, 1, 2, 3 and 4 s,
  // so t is 0, 0.25, 0.5, 1, then 0.5 and 0 on the way back. In the restart loop 2 s is t = 1, x =
  // 4, and 2.5 s is t = 0.25, x = 1. A move_init of 1.5 mirrors to 2 - 1.5 = 0.5, x = 2.
  const struct {
    const char *name;
    const char *params;
    std::vector<double> steps;  // milliseconds of each frame after the rewind
    std::vector<float> x;       // the instance's x after each
  } rows[] = {
      {"turn loop: there in 2 s and back in 2", "<move_duration value=\"2\"/>", {0, 500, 500, 1000, 1000, 1000},
       {0, 1, 2, 4, 2, 0}},
      {"restart loop: a time equal to the loop ends at the last point, then starts over",
       "<move_loop_turn value=\"false\"/><move_duration value=\"2\"/>", {1000, 1000, 500, 1000}, {2, 4, 1, 3}},
      {"move_init 0.5 of 10 s starts 5 s in", "<move_init value=\"0.5\"/>", {0, 2500}, {2, 3}},
      {"move_init 1.5 on the way back", "<move_init value=\"1.5\"/>", {0}, {2}},
      {"no duration stays at the start", "<move_duration value=\"0\"/>", {0, 700, 5000}, {0, 0, 0}},
  };
  for (const auto &row : rows) {
    InstancingItem one;
    auto *c = ReadController<S3DCyclicInstanceController>(
        manager, WithCurve(std::string("<cyclic_instance id=\"c\"><position value=\"9 9 9\"/>") + row.params +
                               "<path_curve value=\"CURVE\"/></cyclic_instance>",
                           curve));
    ASSERT_NE(c, nullptr) << row.name;
    // Shows that the curve text was decoded; without a curve the instance would sit at 9 9 9 and
    // the x values below would mean nothing.
    ASSERT_EQ(c->GetCurve().GetPointCount(), 2u) << row.name;
    one.AddController(c);
    one.ProgressFrame(3, 0);
    for (size_t i = 0; i < row.steps.size(); ++i) {
      one.PrepareFrameControllers(nullptr, row.steps[i]);
      // Read from the controller itself, without collecting through the item.
      const S3DInstanceMatrix &m = c->GetEntryMatrix();
      EXPECT_NEAR(m.m[3], row.x[i], 1e-4) << row.name << " frame " << i;
      EXPECT_NEAR(m.m[7], 0, 1e-6) << row.name << " frame " << i;  // "position" is not added
    }
  }

  // A text that does not decode leaves the instance at its position, the text kept.
  auto *broken = Attach(
      "<cyclic_instance id=\"b\"><position value=\"9 8 7\"/><path_curve value=\"AAAA\"/></cyclic_instance>");
  ASSERT_NE(broken, nullptr);
  // This test attached nothing else to the fixture's item, so the instance at index 0 belongs to
  // the broken controller.
  Frame(1000);
  ExpectNear(Translation(), {9, 8, 7}, "broken curve");
  EXPECT_STREQ(broken->GetStringValue(S3DCyclicInstanceController::indexPathCurve), L"AAAA");
}

TEST_F(CyclicInstanceTest, EndlessValuesFromAFileLeaveAUsableInstance) {
  const char *rows[] = {
      "<rot_speed value=\"inf\"/>",
      "<rot_speed value=\"1e308\"/>",
      "<move_duration value=\"1e-300\"/>",
      "<move_duration value=\"nan\"/>",
      "<transparency value=\"nan\"/><rot_angle0 value=\"-inf\"/>",
  };
  const std::string curve = LineCurveText({{0, 0, 0}, {4, 0, 0}});
  for (const char *params : rows) {
    InstancingItem one;
    auto *c = ReadController<S3DCyclicInstanceController>(
        manager, WithCurve(std::string("<cyclic_instance id=\"c\"><rot_axis_type value=\"axis_z\"/>") + params +
                               "<path_curve value=\"CURVE\"/></cyclic_instance>",
                           curve));
    ASSERT_NE(c, nullptr) << params;
    one.AddController(c);
    one.ProgressFrame(3, 0);
    // The middle step makes the arithmetic overflow: 1e300 ms over a duration of 1e-300 s is
    // beyond a double. The last, ordinary step shows that no infinity or NaN stays behind in the
    // phase, where it would spoil the frames that follow.
    for (double ms : {16.0, 1e300, 16.0}) one.PrepareFrameControllers(nullptr, ms);
    for (float v : c->GetEntryMatrix().m) EXPECT_TRUE(std::isfinite(v)) << params;
  }
}

// An item whose placement the matrix controller writes.
class PlainItem : public S3DSceneComposer::ItemBasicSerializer {
 public:
  // Does not implement the instancing interface, so a controller that wants to turn instances
  // finds none here.
  PlainItem() : ItemBasicSerializer(L"plain", nullptr) {}
};

// The scene only lends its camera's eye.
class EyeScene : public MovenaGL::S3DScene {};

std::vector<float> Rows(const S3DSceneComposer::Matrix3 &m) {
  std::vector<float> rows;
  // Narrowed to float so that the nine row-ordered values can go through ExpectNear.
  for (double v : m.m) rows.push_back(static_cast<float>(v));
  return rows;
}

// Column j of a rotation is the direction in which the item's own axis j points after the turn.
std::vector<float> Column(const S3DSceneComposer::Matrix3 &m, int j) {
  return {static_cast<float>(m.m[j]), static_cast<float>(m.m[3 + j]), static_cast<float>(m.m[6 + j])};
}

std::vector<float> Vec(const S3DSceneComposer::Vector3 &v) {
  return {static_cast<float>(v.v[0]), static_cast<float>(v.v[1]), static_cast<float>(v.v[2])};
}

// The base64 text of an instance block.
std::wstring InstanceBlockText(const std::vector<S3DInstanceMatrix> &matrices) {
  // The block is a header of five 32-bit words, 20 bytes, followed by 72 bytes for each instance.
  // The third word counts the bytes after the fourth one, that is the count word and the records:
  // for two instances 4 + 144 = 148, in a block of 164.
  std::vector<uint8_t> bytes(20 + 72 * matrices.size());
  const uint32_t header[5] = {256, 0, static_cast<uint32_t>(4 + 72 * matrices.size()), 0,
                              static_cast<uint32_t>(matrices.size())};
  std::memcpy(bytes.data(), header, sizeof header);
  for (size_t i = 0; i < matrices.size(); ++i) {
    const MovenaGL::S3DInstanceRecord record{matrices[i], {0xFFFFFFFF, 0}};
    std::memcpy(bytes.data() + 20 + 72 * i, &record, 72);
  }
  SSystem::SString text;
  text.EncodeBase64(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The characters are copied into the returned string before the local text goes away.
  return text.GetWideCharArray();
}

class CyclicMatrixTest : public ::testing::Test {
 protected:
  // The item is passed in, because these tests use plain items, instancing items and a child of
  // another item.
  S3DCyclicMatrixController *Attach(S3DSceneComposer::ItemSerializer &owner, const std::string &xml) {
    auto *controller = ReadController<S3DCyclicMatrixController>(manager, xml);
    if (controller != nullptr) owner.AddController(controller);
    return controller;
  }

  MovenaGL::S3DCompositionManager manager;
};

TEST_F(CyclicMatrixTest, TheItemsRotationBecomesTheSpinTimesTheBaseRotationAndItsZoomStays) {
  PlainItem item;
  item.SetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition, {{5, 6, 7}});
  item.SetVectorValue(S3DSceneComposer::CommonSerializer::indexZoom, {{2, 1, 1}});
  S3DSceneComposer::Matrix3 tilted;
  // Half a turn about x. The frame below must replace it with the identity; a controller that
  // multiplied onto the item's rotation would leave it tilted.
  tilted.m[4] = tilted.m[8] = -1;
  item.SetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation, tilted);

  // Defaults: the identity spin about y, no curve.
  auto *c = Attach(item, "<cyclic_matrix id=\"m\"/>");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetFlags(), 0x20u);
  EXPECT_STREQ(c->GetStringValue(S3DCyclicMatrixController::indexRotAxisType), L"axis_y");
  // With the default speed the 16 ms turn nothing, so the spin is still the identity.
  item.PrepareFrameControllers(nullptr, 16);
  ExpectNear(Rows(item.GetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation)), {1, 0, 0, 0, 1, 0, 0, 0, 1},
             "defaults");
  ExpectNear(Vec(item.GetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition)), {5, 6, 7}, "defaults");

  // A quarter turn a second about y after a quarter turn about z; the zoom scales column 0.
  c->SetRealValue(S3DCyclicMatrixController::indexRotSpeed, 90);
  // Spin times base takes the base's rows 0 1 2 to 2, 1 and minus 0, which gives 0 0 1, 1 0 0 and
  // 0 1 0. The other order would start with 0 -1 0.
  c->SetMatrixValue(S3DCyclicMatrixController::indexBaseRotate, {{0, -1, 0, 1, 0, 0, 0, 0, 1}});
  item.ProgressFrame(3, 0);
  item.PrepareFrameControllers(nullptr, 1000);
  ExpectNear(Rows(item.GetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation)), {0, 0, 1, 1, 0, 0, 0, 1, 0},
             "after 1 s");
  // The matrix is three values wide. Its first column is the rotation's 0 1 0 times the zoom of 2,
  // while element 2, in the third column, keeps its 1.
  const double *m = item.GetColorEffect()->matrix;
  ExpectNear({static_cast<float>(m[0]), static_cast<float>(m[3]), static_cast<float>(m[6]), static_cast<float>(m[2])},
             {0, 2, 0, 1}, "the item's matrix");
  ExpectNear(Vec(item.GetVectorValue(S3DSceneComposer::CommonSerializer::indexZoom)), {2, 1, 1}, "zoom");
  ExpectNear(Vec(item.GetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition)), {5, 6, 7}, "no curve");

  // A rewind starts the spin at rot_angle0 and writes at once.
  c->SetRealValue(S3DCyclicMatrixController::indexRotAngle0, -90);
  // Empty braces give the identity, so what follows is the spin alone.
  c->SetMatrixValue(S3DCyclicMatrixController::indexBaseRotate, {});
  item.ProgressFrame(3, 0);
  ExpectNear(Rows(item.GetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation)), {0, 0, -1, 0, 1, 0, 1, 0, 0},
             "rewound to -90");
}

TEST_F(CyclicMatrixTest, EachAxisTypeSpinsTheItemItsOwnWay) {
  const struct {
    const char *name;
    const char *axis;
    std::vector<float> rows;  // at 90 degrees
  } rows[] = {
      {"axis_x", "<rot_axis_type value=\"axis_x\"/>", {1, 0, 0, 0, 0, 1, 0, -1, 0}},
      {"axis_z", "<rot_axis_type value=\"axis_z\"/>", {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {"vector x: against axis_x", "<rot_axis_type value=\"vector\"/><rot_axis_vec value=\"1 0 0\"/>",
       {1, 0, 0, 0, 0, -1, 0, 1, 0}},
      {"vector 0 2 0", "<rot_axis_type value=\"vector\"/><rot_axis_vec value=\"0 2 0\"/>", {0, 0, 1, 0, 1, 0, -1, 0, 0}},
      {"vector 0 -1 0", "<rot_axis_type value=\"vector\"/><rot_axis_vec value=\"0 -1 0\"/>",
       {0, 0, -1, 0, 1, 0, 1, 0, 0}},
      {"zero vector: about z", "<rot_axis_type value=\"vector\"/><rot_axis_vec value=\"0 0 0\"/>",
       {0, -1, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const auto &row : rows) {
    PlainItem item;
    auto *c = Attach(item, std::string("<cyclic_matrix id=\"m\">") + row.axis + "<rot_angle0 value=\"90\"/></cyclic_matrix>");
    ASSERT_NE(c, nullptr) << row.name;
    // The restart writes the rotation at rot_angle0 by itself, so no frame is prepared here.
    item.ProgressFrame(3, 0);
    ExpectNear(Rows(item.GetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation)), row.rows, row.name);
  }
}

TEST_F(CyclicMatrixTest, TheItemMovesAlongTheCurveByTheClockOrByTheGivenPosition) {
  const std::string curve = LineCurveText({{0, 0, 0}, {4, 0, 0}});
  // Here base_position is added to the curve, hence y = 1 in each row. Over 2 s in the turn loop
  // the steps add up to 0.5, 2, 3 and 4 s, so t is 0.25, 1, 0.5 and 0 and x is 1, 4, 2 and 0. The
  // manual row stays at 4 * 0.5 = 2 after 1 s and after 6 s.
  const struct {
    const char *name;
    const char *params;
    std::vector<double> steps;  // milliseconds of each frame after the rewind
    std::vector<float> x;
  } rows[] = {
      {"manual: the midpoint, whatever the time",
       "<move_manual value=\"true\"/><move_pos value=\"0.5\"/><move_duration value=\"4\"/>", {1000, 5000}, {2, 2}},
      {"turn loop: move_pos 1.5 is on the way back", "<move_pos value=\"1.5\"/>", {0}, {2}},
      {"turn loop over 2 s", "<move_duration value=\"2\"/>", {500, 1500, 1000, 1000}, {1, 4, 2, 0}},
      {"restart loop over 2 s", "<move_loop_turn value=\"false\"/><move_duration value=\"2\"/>", {1000, 1000, 500},
       {2, 4, 1}},
      {"a negative move_pos keeps to the first point", "<move_manual value=\"true\"/><move_pos value=\"-3\"/>", {16},
       {0}},
  };
  for (const auto &row : rows) {
    PlainItem item;
    auto *c = Attach(item, WithCurve(std::string("<cyclic_matrix id=\"m\"><base_position value=\"0 1 0\"/>"
                                                 "<move_curve value=\"true\"/>") +
                                         row.params + "<path_curve value=\"CURVE\"/></cyclic_matrix>",
                                     curve));
    ASSERT_NE(c, nullptr) << row.name;
    item.ProgressFrame(3, 0);
    for (size_t i = 0; i < row.steps.size(); ++i) {
      item.PrepareFrameControllers(nullptr, row.steps[i]);
      // A progress call with 0 in place of 3 does not start the path over: the later steps still
      // add to the earlier ones.
      item.ProgressFrame(0, 0);
      ExpectNear(Vec(item.GetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition)), {row.x[i], 1, 0},
                 std::string(row.name) + " frame " + std::to_string(i));
    }
  }

  // In manual mode a changed "move_pos" (as its track sets it) moves the item at the next
  // frame progress, not the clock.
  PlainItem manual;
  auto *driven = Attach(manual, WithCurve("<cyclic_matrix id=\"m\"><move_curve value=\"true\"/>"
                                          "<move_manual value=\"true\"/><move_duration value=\"4\"/>"
                                          "<path_curve value=\"CURVE\"/></cyclic_matrix>",
                                          curve));
  ASSERT_NE(driven, nullptr);
  manual.ProgressFrame(3, 0);
  // Set after the restart, so that only the next progress call can bring it to the item.
  driven->SetRealValue(S3DCyclicMatrixController::indexMovePos, 0.25);
  manual.ProgressFrame(0, 1);
  // By the clock 3 s of 4 would be t = 0.75, x = 3; the expected x = 1 comes from move_pos alone.
  manual.PrepareFrameControllers(nullptr, 3000);
  ExpectNear(Vec(manual.GetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition)), {1, 0, 0}, "move_pos 0.25");

  // Without "move_curve" the curve is not read from the file and the position stays.
  PlainItem item;
  item.SetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition, {{7, 7, 7}});
  auto *c = Attach(item, WithCurve("<cyclic_matrix id=\"m\"><path_curve value=\"CURVE\"/></cyclic_matrix>", curve));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetCurve().GetPointCount(), 0u);
  item.PrepareFrameControllers(nullptr, 1000);
  ExpectNear(Vec(item.GetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition)), {7, 7, 7}, "no move_curve");
}

TEST_F(CyclicMatrixTest, AFacingTurnPointsTheItemsZAtTheDirectionOfTravelOrAwayFromTheCamera) {
  const std::string curve = LineCurveText({{0, 0, 0}, {4, 0, 0}});
  // The facing direction runs from the eye to the item, with its part along the spin axis dropped.
  // Eye -10 3 0 and item 0 0 0 give 10 -3 0, and about y that leaves +x. An eye at 0 10 0 leaves
  // nothing, so the item does not turn.
  const struct {
    const char *name;
    const char *params;
    std::vector<double> eye, position;
    std::vector<float> axis;  // where the item's +z axis (+x about z) points after the frame
  } rows[] = {
      {"along_tangent on a curve along +x",
       "<dynamic_rotation value=\"along_tangent\"/><move_curve value=\"true\"/><path_curve value=\"CURVE\"/>",
       {0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
      {"by_camera, the eye at -x", "<dynamic_rotation value=\"by_camera\"/>", {-10, 0, 0}, {0, 0, 0}, {1, 0, 0}},
      {"by_camera, the item at +x of its parent, the eye at 0", "<dynamic_rotation value=\"by_camera\"/>", {0, 0, 0},
       {6, 0, 0}, {1, 0, 0}},
      {"by_camera, the eye behind the item", "<dynamic_rotation value=\"by_camera\"/>", {0, 0, 5}, {0, 0, 0},
       {0, 0, -1}},
      {"by_camera, the eye on the spin axis: no turn", "<dynamic_rotation value=\"by_camera\"/>", {0, 10, 0}, {0, 0, 0},
       {0, 0, 1}},
      {"by_camera about a vector axis", "<dynamic_rotation value=\"by_camera\"/><rot_axis_type value=\"vector\"/>"
       "<rot_axis_vec value=\"0 2 0\"/>", {-10, 3, 0}, {0, 0, 0}, {1, 0, 0}},
      {"by_camera about z: +x turns to face", "<dynamic_rotation value=\"by_camera\"/><rot_axis_type value=\"axis_z\"/>",
       {0, -10, 0}, {0, 0, 0}, {0, 1, 0}},
      {"unknown choice: no turn", "<dynamic_rotation value=\"By_Camera\"/>", {-10, 0, 0}, {0, 0, 0}, {0, 0, 1}},
  };
  for (const auto &row : rows) {
    PlainItem item;
    item.SetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition,
                        {{row.position[0], row.position[1], row.position[2]}});
    auto *c = Attach(item, WithCurve(std::string("<cyclic_matrix id=\"m\">") + row.params + "</cyclic_matrix>", curve));
    ASSERT_NE(c, nullptr) << row.name;
    EyeScene scene;
    // The eye is set directly, in scene coordinates; the frame below gets the scene, since
    // by_camera takes the eye from it.
    for (int i = 0; i < 3; ++i) scene.worldEye_[i] = row.eye[i];
    item.PrepareFrameControllers(&scene, 16);
    // A turn about z cannot move the item's z axis, so for that row the x axis, column 0, is the
    // one that faces.
    const bool aboutZ = std::wstring(c->GetStringValue(S3DCyclicMatrixController::indexRotAxisType)) == L"axis_z";
    const int column = aboutZ ? 0 : 2;
    ExpectNear(Column(item.GetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation), column), row.axis,
               row.name);
  }
}

TEST_F(CyclicMatrixTest, TheCameraDirectionIsTakenInTheFrameOfTheItemsParent) {
  // The parent turns its +z onto the scene's +x; the item sits 5 along the parent's z, so the
  // eye at the origin looks along the parent's own z and no facing turn is needed.
  S3DSceneComposer::SpaceSerializer parent;
  // The third column is 1 0 0, so the parent's +z is the scene's +x.
  parent.SetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation, {{0, 0, 1, 0, 1, 0, -1, 0, 0}});
  auto *item = new PlainItem;
  parent.AddChildObject(&parent, item, nullptr);
  // In the scene the item is at 5 0 0, and the direction from the eye is the scene's +x. Left in
  // the scene's frame it would turn the item's z to 1 0 0; taken back into the parent's frame it
  // is 0 0 1.
  item->SetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition, {{0, 0, 5}});
  Attach(*item, "<cyclic_matrix id=\"m\"><dynamic_rotation value=\"by_camera\"/></cyclic_matrix>");
  EyeScene scene;
  item->PrepareFrameControllers(&scene, 16);
  ExpectNear(Column(item->GetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation), 2), {0, 0, 1},
             "in the parent's frame");
  parent.RemoveAllChildren();
}

TEST_F(CyclicMatrixTest, TheCurveAndItsTimingAreWrittenOnlyWithMoveCurve) {
  const std::string curve = LineCurveText({{0, 0, 0}, {4, 0, 0}});
  const struct {
    const char *xml;
    // The first row gives move_pos and move_duration in its text, yet without move_curve they must
    // not be written again. The axis vector depends on the "vector" type instead.
    std::vector<const char *> present, absent;
  } rows[] = {
      {"<cyclic_matrix id=\"m\"><move_pos value=\"0.5\"/><move_duration value=\"3\"/><path_curve value=\"CURVE\"/>"
       "</cyclic_matrix>",
       {"<move_curve value=\"false\"", "<base_position"},
       {"path_curve", "move_pos", "move_duration", "move_loop_turn", "rot_axis_vec"}},
      {"<cyclic_matrix id=\"m\"><move_curve value=\"true\"/><move_pos value=\"0.5\"/><path_curve value=\"CURVE\"/>"
       "<rot_axis_type value=\"vector\"/><rot_axis_vec value=\"1 0 0\"/></cyclic_matrix>",
       {"<path_curve value=\"CURVE\"", "<move_pos value=\"0.5", "<move_duration", "<move_loop_turn", "<rot_axis_vec"},
       {}},
  };
  for (const auto &row : rows) {
    PlainItem item;
    auto *c = Attach(item, WithCurve(row.xml, curve));
    ASSERT_NE(c, nullptr) << row.xml;
    const std::string text = Written(*c);
    // The key goes through WithCurve too, so that it holds the same encoded curve as the text.
    // Keys that end inside a value, such as 0.5, also match a number written with more digits.
    for (const char *key : row.present) EXPECT_NE(text.find(WithCurve(key, curve)), std::string::npos) << key << text;
    for (const char *key : row.absent) EXPECT_EQ(text.find(key), std::string::npos) << key << text;
    // Reading the shortened text must lose nothing more, so the second writing has to be
    // identical.
    auto *again = ReadController<S3DCyclicMatrixController>(manager, text);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Written(*again), text);
    delete again;
  }
}

TEST_F(CyclicMatrixTest, InstanceRotTurnsEveryInstanceThroughTheBaseRotationAndLeavesTheItem) {
  InstancingItem item;
  S3DInstanceMatrix at = MovenaGL::S3DInstanceIdentity();
  at.m[3] = 3;
  // Two equal instances, so that a controller turning only the first one would fail.
  Ops::SetInstancesText(item.record, InstanceBlockText({at, at}).c_str());
  auto *c = Attach(item,
                   "<cyclic_matrix id=\"m\"><instance_rot value=\"true\"/><rot_speed value=\"90\"/></cyclic_matrix>");
  ASSERT_NE(c, nullptr);
  item.ProgressFrame(3, 0);
  item.PrepareFrameControllers(nullptr, 1000);
  const double half = std::sqrt(0.5);
  // The base rotation is a quaternion with its cosine part first: a quarter turn about y is cos
  // 45, 0, sin 45, 0.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(item.record.baseRotation[i], (std::vector<double>{half, 0, half, 0})[i], 1e-9);
  for (uint32_t k = 0; k < 2; ++k) {
    ExpectNear(Part(item.record.staticMatrices.items[k]), {0, 0, 1, 0, 1, 0, -1, 0, 0}, "instance");
    // Each instance turns in place. If its translation were turned as well, 3 0 0 would become 0 0
    // -3.
    EXPECT_FLOAT_EQ(item.record.staticMatrices.items[k].m[3], 3);
  }
  ExpectNear(Rows(item.GetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation)), {1, 0, 0, 0, 1, 0, 0, 0, 1},
             "the item's own rotation");

  // On an item that draws no instances the rotation goes nowhere.
  PlainItem plain;
  S3DSceneComposer::Matrix3 tilted;
  // A rotation other than the identity, so that any write by the controller would show.
  tilted.m[4] = tilted.m[8] = -1;
  plain.SetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation, tilted);
  Attach(plain, "<cyclic_matrix id=\"m\"><instance_rot value=\"true\"/><rot_speed value=\"90\"/></cyclic_matrix>");
  plain.PrepareFrameControllers(nullptr, 1000);
  ExpectNear(Rows(plain.GetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation)), Rows(tilted), "plain");

  // The base rotation is written under the record's lock: while another thread holds it, the
  // frame waits.
  std::mutex mutex;
  // All three flags are read and written under the mutex; the one condition variable announces
  // each of them.
  std::condition_variable signal;
  bool held = false, release = false, done = false;
  std::thread holder([&] {
    // Locked and unlocked on the same thread. In between, the thread keeps the record's lock until
    // the test sets release.
    item.record.lock.Lock();
    {
      std::unique_lock<std::mutex> lock(mutex);
      held = true;
      signal.notify_all();
      signal.wait(lock, [&] { return release; });
    }
    item.record.lock.Unlock();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // The frame thread must not start before the lock is held, or it could finish first and the
    // check below would fail.
    signal.wait(lock, [&] { return held; });
  }
  std::thread frame([&] {
    // A second step of 1000 ms, which would bring the spin to 180 degrees. The mutex is taken only
    // after the frame has returned, so the wait below sees done only once the frame is through.
    item.PrepareFrameControllers(nullptr, 1000);
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    signal.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // False means that the 100 ms ran out with the frame still waiting. EXPECT is needed here: an
    // ASSERT would leave the test with both threads unjoined, and destroying a joinable
    // std::thread ends the process.
    EXPECT_FALSE(signal.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; }));
    // Still the cosine of 45 degrees, so nothing was written before the lock was free.
    EXPECT_NEAR(item.record.baseRotation[0], half, 1e-9);
    release = true;
    signal.notify_all();
  }
  // The block above has ended and given the mutex back. The holder needs it to wake from its wait,
  // so joining inside the block would hang.
  holder.join();
  frame.join();
  EXPECT_NEAR(item.record.baseRotation[0], 0, 1e-9);  // half a turn about y
  // The sign is left open, because a quaternion and its negative are the same rotation.
  EXPECT_NEAR(std::fabs(item.record.baseRotation[2]), 1, 1e-9);
}

}  // namespace cyclic_controllers_test
