// The marker item: its parameters, what a scene file keeps of it, and the shape it adds to the
// scene's collision under its collider class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/items/s3d_marker_item_serializer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DMarkerItemSerializer;
using MovenaGL::S3DSceneComposer;
using M = MovenaGL::S3DMarkerItemSerializer;

// A collision set that notes each shape added to it, with the class word it was added under.
class RecordingCollision : public MovenaGL::S3DCollision {
 public:
  // Values a row does not list are zero, so all six can be compared for every kind of shape.
  struct Shape {
    char kind;  // 's'phere, 'c'ube, 't'ube
    float radius;
    float values[6];  // half size, or the tube's two points
    uint64_t classWord;
  };
  std::vector<Shape> shapes;

  // The class word is read at the moment of adding, because it may be put back by the end of the
  // pass. The call then goes on to the real set, so the double behaves like the class it records.
  int32_t AddSolidSphere(const float centre[3], uint64_t userValue, float radius) override {
    shapes.push_back({'s', radius, {centre[0], centre[1], centre[2]}, GetClassWord()});
    return S3DCollision::AddSolidSphere(centre, userValue, radius);
  }
  int32_t AddSolidCube(const float centre[3], const float half[3], uint64_t userValue) override {
    shapes.push_back({'c', 0, {half[0], half[1], half[2]}, GetClassWord()});
    return S3DCollision::AddSolidCube(centre, half, userValue);
  }
  int32_t AddSolidTubeList(const float points[][3], uint64_t count, float radius) override {
    Shape shape{'t', radius, {}, GetClassWord()};
    // Only the first two points fit the record; the bound on i keeps a longer list from writing
    // past the six values.
    for (uint64_t i = 0; i < count && i < 2; ++i)
      for (int j = 0; j < 3; ++j) shape.values[i * 3 + j] = points[i][j];
    shapes.push_back(shape);
    return S3DCollision::AddSolidTubeList(points, count, radius);
  }
};

class MarkerItem : public items_test::ComposedItems {
 protected:
  // The body holds the marker's child elements. Each call replaces the composition, so a marker
  // from an earlier call is no longer valid. The result is null when the build fails.
  S3DMarkerItemSerializer *Marker(const std::string &body) {
    composition = Build("<marker id=\"m\">" + body + "</marker>");
    return composition != nullptr ? Find<S3DMarkerItemSerializer>(*composition, L"m") : nullptr;
  }
  // The scene's collision pass over the marker.
  static void CollisionPass(S3DMarkerItemSerializer &marker, RecordingCollision &set) {
    // The qualified name calls the base item's pass directly, without virtual dispatch.
    marker.MovenaGL::S3DScene::Item::PreRender(nullptr, &set);
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

TEST_F(MarkerItem, ANewMarkerIsABoneColliderUnitSphere) {
  std::unique_ptr<S3DSceneComposer::ItemSerializer> made(manager.CreateItem(L"marker"));
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->GetRuntimeClass(), &S3DMarkerItemSerializer::kClassRecord);
  EXPECT_STREQ(made->GetStringValue(M::indexMarkerType), L"bone_collider");
  EXPECT_STREQ(made->GetStringValue(M::indexShapeType), L"sphere");
  EXPECT_EQ(made->GetIntegerValue(M::indexColliderClass), -1);
  EXPECT_EQ(made->GetVectorValue(M::indexDirection).v[2], 1);
  EXPECT_EQ(made->GetRealValue(M::indexMarkerRadius), 1);
  EXPECT_EQ(made->GetRealValue(M::indexMarkerLength), 1);
  EXPECT_STREQ(made->GetStringValue(17), L"static_item1");
  EXPECT_STREQ(made->GetParameterCategoryName(1), L"マーカー");
  SSystem::SStringArray choices;
  EXPECT_TRUE(made->ListValueChoices(M::indexShapeType, choices));
  ASSERT_EQ(choices.count, 3u);
  EXPECT_EQ(composer_test::Utf8(*choices.items[2]), "tube");

  // It collides as a unit sphere about its origin.
  auto *marker = static_cast<S3DMarkerItemSerializer *>(made.get());
  // A plain set is enough here, since hits are tested and not the calls that added the shape.
  MovenaGL::S3DCollision set;
  marker->MovenaGL::S3DScene::Item::PreRender(nullptr, &set);
  const struct {
    double x;
    bool hit;
  } probes[] = {{0.95, true}, {-0.95, true}, {1.2, false}};
  // The probe has radius 0.01. At 0.95 it lies wholly inside the unit sphere and must still hit,
  // so the sphere is solid; at 1.2 it reaches only to 1.19 and misses.
  for (const auto &probe : probes) {
    MovenaGL::S3DCollider::Result result;
    result.Reset();
    const double point[3] = {probe.x, 0, 0};
    EXPECT_EQ(set.HitTestSphere(point, result, 0.01f), probe.hit) << probe.x;
  }
}

// A class n selects bit n + 22, taken modulo 64: 3 gives bit 25, 41 gives bit 63, and 67 gives 89
// and so bit 25 again. Class 42, whose sum is 64, is expected to show the initial word. A tube
// runs from the origin along the normalised direction, so 0 0 2 with length 3 ends at 0 0 3, and
// without a direction both ends stay at the origin. Radius 0 drops a sphere but not a cube, whose
// half size is 1.
TEST_F(MarkerItem, ItsTypeShapeAndClassDecideWhatTheCollisionPassAdds) {
  constexpr uint64_t kInitial = MovenaGL::S3DCollision::kInitialClassWord;
  const struct {
    const char *name;
    std::string body;
    const char *set;  // a marker type written after reading, or null
    std::vector<RecordingCollision::Shape> expected;
  } rows[] = {
      {"new", "", nullptr, {{'s', 1, {0, 0, 0}, kInitial}}},
      {"position", "<marker_type value=\"position\"/>", nullptr, {}},
      {"position, then collider", "<marker_type value=\"position\"/>", "collider", {{'s', 1, {0, 0, 0}, kInitial}}},
      {"an unknown type", "<marker_type value=\"ring\"/>", nullptr, {{'s', 1, {0, 0, 0}, kInitial}}},
      {"class 3", "<collider_class value=\"3\"/>", nullptr, {{'s', 1, {0, 0, 0}, uint64_t{1} << 25}}},
      {"class 67", "<collider_class value=\"67\"/>", nullptr, {{'s', 1, {0, 0, 0}, uint64_t{1} << 25}}},
      {"class 41", "<collider_class value=\"41\"/>", nullptr, {{'s', 1, {0, 0, 0}, uint64_t{1} << 63}}},
      {"class 42", "<collider_class value=\"42\"/>", nullptr, {{'s', 1, {0, 0, 0}, kInitial}}},
      {"radius 0", "<marker_radius value=\"0\"/>", nullptr, {}},
      {"cube", "<shape_type value=\"cube\"/><marker_radius value=\"0\"/>", nullptr, {{'c', 0, {1, 1, 1}, kInitial}}},
      {"tube", "<shape_type value=\"tube\"/><direction value=\"0 0 2\"/><marker_length value=\"3\"/>", nullptr,
       {{'t', 1, {0, 0, 0, 0, 0, 3}, kInitial}}},
      {"tube without direction", "<shape_type value=\"tube\"/><direction value=\"0 0 0\"/>", nullptr,
       {{'t', 1, {0, 0, 0, 0, 0, 0}, kInitial}}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    S3DMarkerItemSerializer *marker = Marker(row.body);
    ASSERT_NE(marker, nullptr);
    // Writing the type after reading checks that the shape follows later changes too.
    if (row.set != nullptr) {
      // The string is a named local because the pointer passed on the next line comes from it and
      // must stay valid during the call.
      SSystem::SString text(row.set);
      marker->SetStringValue(M::indexMarkerType, text.GetWideCharArray());
    }
    RecordingCollision set;
    CollisionPass(*marker, set);
    ASSERT_EQ(set.shapes.size(), row.expected.size());
    for (size_t i = 0; i < row.expected.size(); ++i) {
      const auto &got = set.shapes[i], &want = row.expected[i];
      EXPECT_EQ(got.kind, want.kind);
      EXPECT_FLOAT_EQ(got.radius, want.radius);
      for (int j = 0; j < 6; ++j) EXPECT_FLOAT_EQ(got.values[j], want.values[j]) << "value " << j;
      EXPECT_EQ(got.classWord, want.classWord);
    }
    // The class stays the marker's own.
    EXPECT_EQ(set.GetClassWord(), kInitial);
  }
}

// A parameter that the marker's type or shape does not use is inactive and is left out of the
// file. A position marker uses direction and radius but no shape, while a tube uses all four.
TEST_F(MarkerItem, OnlyTheParametersItsTypeAndShapeUseAreActiveAndStored) {
  const struct {
    std::string body;
    bool shape, direction, radius, length;
  } rows[] = {
      {"<marker_type value=\"position\"/>", false, true, true, false},
      {"", true, false, true, false},
      {"<shape_type value=\"cube\"/>", true, false, false, false},
      {"<shape_type value=\"tube\"/>", true, true, true, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.body);
    S3DMarkerItemSerializer *marker = Marker(row.body);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->IsParameterActive(M::indexShapeType), row.shape);
    EXPECT_EQ(marker->IsParameterActive(M::indexDirection), row.direction);
    EXPECT_EQ(marker->IsParameterActive(M::indexMarkerRadius), row.radius);
    EXPECT_EQ(marker->IsParameterActive(M::indexMarkerLength), row.length);
    SSystem::SXMLDocument element;
    ASSERT_EQ(marker->WriteXML(nullptr, element, false), 0u);
    const std::string text = composer_test::XmlText(element);
    EXPECT_EQ(text.find("<shape_type") != std::string::npos, row.shape) << text;
    EXPECT_EQ(text.find("<marker_length") != std::string::npos, row.length) << text;
    // These names are searched without an opening bracket, so they may appear neither as an
    // element nor as an attribute.
    for (const char *absent : {"transparency", "color_mul", "force_toon", "hide_far", "global_space"})
      EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
    // The collision switch is written in every row, even for a position marker, which adds no
    // shape.
    EXPECT_NE(text.find("<use_collision"), std::string::npos) << text;
  }
}

}  // namespace
