/*
 * Checks the thunder mesh controller from its parameters through the spawning and ageing of bolts
 * to the coloured bands it builds. PrepareFrame ages and spawns bolts for the elapsed
 * milliseconds, and BuildMesh turns those alive into vertices. Random shapes are checked by
 * seeding the controller and repeating its draws with Draws in the same order, so an extra,
 * missing or reordered draw in the controller breaks the expected points. Setting the rate to 0
 * and the minimum to 1 is how the tests get exactly one bolt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/items/meshes/builders/s3d_thunder_mesh_controller.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/meshes/mesh_controller_support.h"

namespace thunder_mesh_test {

using mesh_controller_test::Mesh;
using MovenaGL::S3DPathCurve;
using Thunder = MovenaGL::S3DThunderMeshController;
constexpr double kPi = 3.14159265358979323846;

// The scene generator, written out on its own.
struct Draws {
  uint32_t x;
  uint32_t Next() { return x = x * 251u + 9685387u; }
  double Uniform() { return (Next() >> 8) * (1.0 / 16777216.0); }
  double Signed() { return static_cast<int32_t>(Next()) * (1.0 / 2147483648.0); }
};

double Length(const double *p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

class ThunderMesh : public mesh_controller_test::MeshControllerTest {
 protected:
  // Wraps the parameters in the controller's tag. Afterwards the controller sits at index 0 of the
  // fixture's item, which the band test relies on to detach it.
  Thunder *ReadThunder(const std::string &parameters) {
    return Read<Thunder>("<thunder_mesh>" + parameters + "</thunder_mesh>");
  }
};

TEST_F(ThunderMesh, ParametersReadFromTheSceneKeepTheirGroupsRulesAndLimits) {
  Thunder *t = ReadThunder(
      "<gen_shape value=\"ring\"/><gen_count value=\"3.5\"/><thunder_life value=\"1\"/><alpha0 value=\"0.5\"/>"
      "<mul_color1 value=\"300 -4 127.5\"/><add_color2 value=\"0.4 1.5 9\"/><add_color1 value=\"0.6 0.5 0.49\"/>"
      "<color_div1 value=\"0.3\"/>"
      "<gen_shape value=\"Ring2\"/>");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetFlags(), 0x20u);
  ASSERT_EQ(t->GetParameterCount(), 37u);
  EXPECT_STREQ(t->GetStringValue(Thunder::indexGenShape), L"ring") << "an unknown name changes nothing";
  EXPECT_EQ(t->GetRealValue(Thunder::indexGenCount), 3.5);
  EXPECT_EQ(t->GetRealValue(Thunder::indexThunderLife), 1.0);
  // Alpha is held in steps of 1/255: 0.5 becomes 128/255 and is not read back as 0.5.
  EXPECT_NEAR(t->GetRealValue(Thunder::indexAlpha0), 128 / 255.0, 1e-12);
  EXPECT_NEAR(t->GetRealValue(Thunder::indexColorDiv1), 0.3, 1e-7);
  const auto mul = t->GetVectorValue(Thunder::indexMulColor1);
  EXPECT_EQ(mul.v[0], 255);
  EXPECT_EQ(mul.v[1], 0);
  EXPECT_EQ(mul.v[2], 128);
  // Added colours are rounded to whole numbers: 0.4 to 0, 1.5 to 2, and 9 stays.
  const auto add = t->GetVectorValue(Thunder::indexAddColor2);
  EXPECT_EQ(add.v[0], 0);
  EXPECT_EQ(add.v[1], 2);
  EXPECT_EQ(add.v[2], 9);
  // Rounded first: a component that rounds to 1 is 1.
  const auto rounded = t->GetVectorValue(Thunder::indexAddColor1);
  EXPECT_EQ(rounded.v[0], 1);
  EXPECT_EQ(rounded.v[1], 1);
  EXPECT_EQ(rounded.v[2], 0);
  // Both colours of level 1 were set above, and neither may disturb the alpha of that level.
  EXPECT_NEAR(t->GetRealValue(Thunder::indexAlpha1), 1.0, 1e-12) << "a colour keeps its level's alpha";

  const struct {
    const char *key;
    uint32_t attributes;
  } rows[] = {{"gen_shape", 0x1D}, {"gen_max_count", 0x1}, {"thunder_life", 0x1040},
              {"tip_length", 0x2041}, {"alpha0", 0x3041}, {"add_color3", 0x3001}};
  for (const auto &row : rows) {
    const int64_t index = t->FindParameter(SSystem::SString(row.key).GetWideCharArray());
    // The index is signed, so a name that is not found can show as a negative value.
    ASSERT_GE(index, 0) << row.key;
    EXPECT_EQ(t->GetParameterFlags(index), row.attributes) << row.key;
  }
  EXPECT_EQ(composer_test::Utf8(SSystem::SString(t->GetParameterCategoryName(3))), "稲妻色");
  EXPECT_EQ(t->GetParameterCategoryName(4), nullptr);
  SSystem::SStringArray shapes;
  EXPECT_TRUE(t->ListValueChoices(Thunder::indexGenShape, shapes));
  EXPECT_EQ(shapes.GetLength(), 6u);

  // The radius belongs to the arcs, the curve to the curve shape alone.
  EXPECT_TRUE(t->IsParameterActive(Thunder::indexGenRadius));
  EXPECT_FALSE(t->IsParameterActive(Thunder::indexGenCurve));
  t->SetStringValue(Thunder::indexGenShape, L"curve");
  EXPECT_FALSE(t->IsParameterActive(Thunder::indexGenRadius));
  EXPECT_TRUE(t->IsParameterActive(Thunder::indexGenCurve));
  // A null buffer asks for the size, and a curve without points still has its 32-byte header.
  EXPECT_EQ(t->GetValue(nullptr, 0, Thunder::indexGenCurve), 32u);
}

TEST_F(ThunderMesh, BoltsAreSpawnedAtTheRateAndWithinTheLivingLimits) {
  struct Row {
    const char *name;
    int32_t living, minCount, maxCount;
    double rate, elapsed;
    uint64_t expected;
  };
  // The limit is compared with the bolts alive before spawning: 31 above 30 adds none, while 30 at
  // 30 still adds one. Bolts already past their life are still counted in the second frame, so 30
  // living become 31.
  for (const Row &row : {Row{"one a second at a second a frame", 0, 0, 30, 1.0, 1000, 1},
                         Row{"the minimum at once with no rate", 0, 5, 30, 0.0, 16, 5},
                         Row{"31 living above a limit of 30", 31, 0, 30, 1.0, 1000, 31},
                         Row{"30 living at a limit of 30", 30, 0, 30, 1.0, 1000, 31},
                         Row{"no limit below zero", 40, 0, -1, 2.0, 1000, 42}}) {
    Thunder t;
    t.SetRealValue(Thunder::indexGenCount, 0);
    // With a rate of 0 the minimum alone spawns bolts, so the first frame sets up exactly the
    // wanted number of living ones.
    t.SetIntegerValue(Thunder::indexGenMinCount, row.living);
    t.PrepareFrame(nullptr, nullptr, 16);
    ASSERT_EQ(t.GetBoltCount(), static_cast<uint64_t>(row.living)) << row.name;
    t.SetRealValue(Thunder::indexGenCount, row.rate);
    t.SetIntegerValue(Thunder::indexGenMinCount, row.minCount);
    t.SetIntegerValue(Thunder::indexGenMaxCount, row.maxCount);
    t.PrepareFrame(nullptr, nullptr, row.elapsed);
    EXPECT_EQ(t.GetBoltCount(), row.expected) << row.name;
  }

  // With the defaults a bolt outlives the frame it used up its life in, once.
  Thunder t;
  // A bolt lives 500 ms and a frame lasts 1000. In frame 2 the first bolt has expired but is kept,
  // beside a new one; in frame 3 it goes, the second has expired and a third arrives, so the count
  // stays at 2.
  const uint64_t counts[] = {1, 2, 2, 2};
  for (uint64_t expected : counts) {
    t.PrepareFrame(nullptr, nullptr, 1000);
    EXPECT_EQ(t.GetBoltCount(), expected);
    // New bolts are added at the end, so the last one has not aged yet.
    EXPECT_EQ(t.GetBolt(t.GetBoltCount() - 1)->remaining, 500u);
  }
  EXPECT_EQ(t.GetBolt(0)->age, 1000u);
  // With 2 as the second argument the bolts stay; with 3 they are all removed.
  t.ProgressFrame(nullptr, 2, 0);
  EXPECT_EQ(t.GetBoltCount(), 2u);
  t.ProgressFrame(nullptr, 3, 0);
  EXPECT_EQ(t.GetBoltCount(), 0u) << "a rewind removes every bolt";
}

TEST(ThunderShapes, ArcsRingsStrokesAndCurvesLayTheirPointsFromTheDraws) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char *name;
    const wchar_t *shape;
    double length, shrink;
    double first[3], last[3];  // NaN: worked out below
  };
  // The braces set only the first coordinate to NaN and the rest to 0, which is why only first[0]
  // is tested below.
  for (const Row &row : {Row{"full ring", L"ring", 1.0, 1.0, {nan}, {nan}},
                         Row{"half ring", L"ring", 0.5, 1.0, {nan}, {nan}},
                         Row{"tips shrunk to the centre", L"ring", 1.0, 0.0, {0, 0, 0}, {0, 0, 0}}}) {
    Thunder t;
    t.SetStringValue(Thunder::indexGenShape, row.shape);
    t.SetRealValue(Thunder::indexGenCount, 0);
    t.SetRealValue(Thunder::indexThunderLength, row.length);
    t.SetRealValue(Thunder::indexGenTipShrink, row.shrink);
    t.SetRealValue(Thunder::indexGenRadius, 2);
    t.SetIntegerValue(Thunder::indexGenMinCount, 1);
    t.SetRandomState(1);
    t.PrepareFrame(nullptr, nullptr, 16);
    ASSERT_EQ(t.GetBoltCount(), 1u) << row.name;
    const Thunder::Bolt &bolt = *t.GetBolt(0);
    ASSERT_EQ(bolt.GetPointCount(), 16u) << row.name;
    Draws d{1};
    // One draw comes before the angle and has to be used up here, or the angle would be read from
    // the wrong state.
    d.Uniform();
    const double a = d.Signed() * kPi;
    double first[3] = {2 * std::sin(a), 0, 2 * std::cos(a)}, last[3];
    // A full ring ends where it began. Half a ring ends on the opposite side, which negates both
    // coordinates.
    for (int c = 0; c < 3; ++c) last[c] = row.length == 1.0 ? first[c] : -first[c];
    if (!std::isnan(row.first[0])) std::memcpy(first, row.first, sizeof first), std::memcpy(last, row.last, sizeof last);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(bolt.points[c], first[c], 1e-9) << row.name;
      // The last of the 16 points starts at 3 x 15 = 45.
      EXPECT_NEAR(bolt.points[45 + c], last[c], 1e-9) << row.name;
    }
    if (row.shrink == 1.0) {
      // Without shrinking, the bolt keeps to the radius of 2 along its whole length.
      for (int i = 0; i < 16; ++i) EXPECT_NEAR(Length(&bolt.points[3 * i]), 2, 1e-9) << row.name << " " << i;
    }
  }

  Thunder radial;
  radial.SetStringValue(Thunder::indexGenShape, L"radial");
  radial.SetRealValue(Thunder::indexThunderLength, 0.5);
  radial.SetIntegerValue(Thunder::indexGenMinCount, 1);
  radial.SetRealValue(Thunder::indexGenCount, 0);
  radial.SetRandomState(7);
  radial.PrepareFrame(nullptr, nullptr, 16);
  ASSERT_EQ(radial.GetBoltCount(), 1u);
  const Thunder::Bolt &stroke = *radial.GetBolt(0);
  ASSERT_EQ(stroke.GetPointCount(), 3u);
  Draws d{7};
  d.Uniform();
  // A braced list is evaluated from left to right, so the draws are sure to go to x, y and z in
  // that order.
  const double dir[3] = {d.Signed(), d.Signed(), d.Signed()};
  // The length lies from 0.5 to just below 1.5. Dividing by Length(dir) below makes the direction
  // a unit vector first.
  const double L = 1 + 0.5 * d.Signed();
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(stroke.points[c], 0);
    EXPECT_NEAR(stroke.points[6 + c], L * dir[c] / Length(dir), 1e-9);
    EXPECT_NEAR(stroke.points[3 + c], stroke.points[6 + c] / 2, 1e-12);
  }
  // Equal states show that the controller used the same five draws and no more.
  EXPECT_EQ(radial.GetRandomState(), d.x);

  Thunder curve;
  curve.SetStringValue(Thunder::indexGenShape, L"curve");
  curve.SetRealValue(Thunder::indexGenCount, 0);
  curve.SetIntegerValue(Thunder::indexGenMinCount, 1);
  S3DPathCurve::Point p[2] = {};
  p[1].position[0] = 4;
  // Handles at one and two thirds of the way make x exactly 4t, so point 5 of 0 to 15 is at t =
  // 1/3, x = 4/3.
  p[0].outControl[0] = 4.0f / 3;
  p[1].inControl[0] = 8.0f / 3;
  // A single point has no segment to follow, so even the minimum of 1 cannot be met.
  ASSERT_TRUE(curve.GetCurve().SetPoints(1, p));
  curve.PrepareFrame(nullptr, nullptr, 16);
  EXPECT_EQ(curve.GetBoltCount(), 0u) << "one curve point spawns nothing";
  ASSERT_TRUE(curve.GetCurve().SetPoints(2, p));
  curve.PrepareFrame(nullptr, nullptr, 16);
  ASSERT_EQ(curve.GetBoltCount(), 1u);
  const Thunder::Bolt &along = *curve.GetBolt(0);
  ASSERT_EQ(along.GetPointCount(), 16u);
  EXPECT_NEAR(along.points[3 * 5], 4.0 / 3, 1e-5);
  EXPECT_NEAR(along.points[3 * 15], 4, 1e-5);
}

// A straight two-point bolt along x, without jitter, of the given age.
std::unique_ptr<Thunder::Bolt> StraightBolt(uint64_t age) {
  auto bolt = std::make_unique<Thunder::Bolt>();
  bolt->points = {0, 0, 0, 1, 0, 0};
  bolt->age = age;
  bolt->remaining = 500 - age;
  return bolt;
}

TEST_F(ThunderMesh, ABoltBecomesAColourBandAsWideAsItsThicknessFadingAtTheEndOfItsLife) {
  Thunder *t = ReadThunder(
      "<joint_amp value=\"0\"/><wave_amp value=\"0\"/><thickness_random value=\"0\"/>"
      "<tip_length value=\"0\"/><tip_thickness value=\"1\"/>");
  ASSERT_NE(t, nullptr);
  struct Row {
    const char *name;
    uint64_t age;
    uint32_t alpha;
  };
  // At age 400 there are 100 of 500 ms left and alpha is expected at one half. A fade over the
  // whole life would give 51, so it covers only the closing part.
  for (const Row &row : {Row{"new", 0, 255}, Row{"half faded", 400, 128}, Row{"past its life", 600, 0}}) {
    // Removes the bolt of the previous row; otherwise two bolts would be built.
    t->ProgressFrame(nullptr, 3, 0);
    t->AddBolt(StraightBolt(row.age));
    // Into a fresh buffer each time, so that the band is one list.
    ASSERT_EQ(item->DetachControllerAt(0), t);
    NewItem();
    item->AddController(t);
    const std::vector<Mesh> meshes = Build();
    ASSERT_EQ(meshes.size(), 1u) << row.name;
    const Mesh &m = meshes[0];
    // One length cut into round(1 / 0.3) = 3 joints: 4 strand points of 7 vertices.
    ASSERT_EQ(m.vertices, 28u) << row.name;
    // Three joints of six quads, two triangles each, make 36 triangles.
    EXPECT_EQ(m.indices.size(), 3u * 36) << row.name;
    for (uint32_t v = 0; v < 7; ++v) {
      EXPECT_NEAR(m.Position(v)[0], 0, 1e-6) << row.name;
      EXPECT_NEAR(m.Normal(v)[2], -1, 1e-6) << row.name;
      EXPECT_EQ(m.colours[2 * v] >> 24, row.alpha) << row.name << " vertex " << v;
    }
    // The seven vertices across the band lie symmetrically about vertex 3, closer together near
    // the middle.
    const float across[7] = {-0.2f, -0.1f, -0.05f, 0, 0.05f, 0.1f, 0.2f};
    for (uint32_t v = 0; v < 7; ++v) EXPECT_NEAR(m.Position(v)[1], across[v], 1e-6) << row.name << " vertex " << v;
    // Vertex 21 is the first of the fourth strand point, at the far end of the bolt.
    EXPECT_NEAR(m.Position(21)[0], 1, 1e-6);
    // The second colour word of a vertex is the added colour: full at the centre, without blue at
    // its neighbour and 0 at the outer edge.
    EXPECT_EQ(m.colours[2 * 3 + 1], 0x00FFFFFFu) << "the centre adds the level 0 colour";
    EXPECT_EQ(m.colours[2 * 4 + 1], 0x00FFFF00u);
    EXPECT_EQ(m.colours[2 * 0 + 1], 0u);
  }
}

TEST(ThunderShapes, TheBandFacesTheViewAxisOfTheCameraBeingDrawn) {
  Thunder t;
  t.SetRealValue(Thunder::indexJointAmp, 0);
  t.SetRealValue(Thunder::indexWaveAmp, 0);
  t.SetRealValue(Thunder::indexTipLength, 0);
  t.SetRealValue(Thunder::indexTipThickness, 1);
  t.SetRealValue(Thunder::indexThicknessRandom, 0);
  t.AddBolt(StraightBolt(0));
  // A camera looking along -y: its frame's third column.
  MovenaGL::S3DScene scene;
  // The third column is elements 2, 5 and 8: (0, -1, 0). The expected normal is its opposite, +y.
  const double camera[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
  std::memcpy(scene.inverseViewMatrix_, camera, sizeof camera);
  MovenaGL::S3DVertexBuffer buffer;
  MovenaGL::S3DVertexBufferInterface *buffers[1] = {&buffer};
  // The mesh is built straight into a buffer of the test, with no item between, so that the scene
  // with the camera can be passed in.
  t.BuildMesh(&scene, nullptr, buffers, 1);
  const std::vector<Mesh> meshes = mesh_controller_test::ReadMeshes(&buffer);
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_NEAR(meshes[0].Normal(0)[1], 1, 1e-6) << "normals face back along the view axis";
  // The band lies across the view axis and the bolt: along z here.
  EXPECT_NEAR(meshes[0].Position(0)[1], 0, 1e-6);
  EXPECT_NEAR(std::fabs(meshes[0].Position(0)[2]), 0.2f, 1e-6);
  // The buffer is passed again with a count of 0, so its mesh count must not move.
  t.BuildMesh(&scene, nullptr, buffers, 0);
  EXPECT_EQ(buffer.GetMeshCount(), 1u) << "no buffers, nothing built";
}

TEST(ThunderBounds, MalformedCountsAndLengthsStayWithinTheBoltBudgets) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char *name;
    const wchar_t *shape;
    double rate, life, length;
    int32_t minCount;
  };
  for (const Row &row : {Row{"negative rate", L"sphere", -1, 0.5, 1, 0}, Row{"rate 2^31", L"sphere", 2147483648.0, 0.5, 1, 0},
                         Row{"rate 10^9", L"ring", 1e9, 0.5, 1, 0}, Row{"rate not a number", L"sphere", nan, 0.5, 1, 0},
                         Row{"infinite rate", L"radial", inf, 0.5, 1, 0}, Row{"minimum 2^31 - 1", L"ring", 0, 0.5, 1, INT32_MAX},
                         Row{"life not a number", L"sphere_h", 1, nan, 1, 10}, Row{"endless life", L"sphere_v", 1, 1e300, 1, 10},
                         Row{"a curve bolt 10^9 long", L"curve", 0, 0.5, 1e9, 100}}) {
    Thunder t;
    t.SetStringValue(Thunder::indexGenShape, row.shape);
    S3DPathCurve::Point p[3] = {};
    // Three points that do not lie on one line; they matter for the curve row, the other shapes do
    // not use them.
    p[1].position[0] = p[2].position[1] = 1;
    ASSERT_TRUE(t.GetCurve().SetPoints(3, p));
    t.SetRealValue(Thunder::indexGenCount, row.rate);
    t.SetRealValue(Thunder::indexThunderLife, row.life);
    t.SetRealValue(Thunder::indexThunderLength, row.length);
    t.SetIntegerValue(Thunder::indexGenMinCount, row.minCount);
    // A negative maximum lifts the limit on living bolts, so what holds the numbers down here is
    // the controller's fixed budgets.
    t.SetIntegerValue(Thunder::indexGenMaxCount, -1);
    uint64_t points = 0;
    // Several frames, because the budgets must also hold when new bolts join those left from
    // earlier frames.
    for (int frame = 0; frame < 3; ++frame) t.PrepareFrame(nullptr, nullptr, 1000);
    ASSERT_LE(t.GetBoltCount(), Thunder::kMaxBolts) << row.name;
    for (uint64_t i = 0; i < t.GetBoltCount(); ++i) {
      // The points are limited per bolt and again over all bolts, since many bolts within their
      // own limit could still add up to too much.
      EXPECT_LE(t.GetBolt(i)->GetPointCount(), Thunder::kMaxBoltPoints) << row.name;
      points += t.GetBolt(i)->GetPointCount();
    }
    EXPECT_LE(points, Thunder::kMaxTotalPoints) << row.name;
  }
}

}  // namespace thunder_mesh_test
