/*
 * Checks a controller that lays copies of a model's mesh along a cubic Bezier path, one copy for
 * each unit of length, bending them to follow the curve. Curve points are built in code, turned
 * into text and read as part of a path element; Build then gives the finished meshes to compare.
 * The sampling tests skip the item and call SamplePath on a bare controller. Tests that build
 * several paths take a new item before each further read, and changes to a path's parameters show
 * in the following Build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "scene3d/items/meshes/paths/s3d_mesh_bezier_path_controller.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/meshes/mesh_controller_support.h"

namespace bezier_path_mesh_test {

using mesh_controller_test::Mesh;
using mesh_controller_test::ReadMeshes;
using MovenaGL::S3DMeshBufferItemSerializer;
using MovenaGL::S3DModelBuffer;
using mesh_controller_test::ModelMesh;
using MovenaGL::S3DPathCurve;
using Path = MovenaGL::S3DMeshBezierPathController;

// Both controls start on the point itself, and twist and mesh index are 0, so a caller moves only
// what it needs. A control left on its point gives that end of the segment a zero derivative.
S3DPathCurve::Point Point(float x, float y, float z) {
  S3DPathCurve::Point p{};
  const float v[3] = {x, y, z};
  std::memcpy(p.position, v, 12);
  std::memcpy(p.inControl, v, 12);
  std::memcpy(p.outControl, v, 12);
  p.sectionScale[0] = p.sectionScale[1] = p.lengthScale = 1;
  p.color = 0xFFFFFFFF;
  return p;
}

// A straight path from a to b with its control points at the thirds, so that the curve
// parameter runs evenly along it.
std::vector<S3DPathCurve::Point> Straight(const float a[3], const float b[3]) {
  S3DPathCurve::Point p = Point(a[0], a[1], a[2]), q = Point(b[0], b[1], b[2]);
  for (int c = 0; c < 3; ++c) {
    // From z = 0 to z = 4 the controls lie at 4/3 and 8/3, and parameter 0.5 gives exactly z = 2.
    p.outControl[c] = a[c] + (b[c] - a[c]) / 3;
    q.inControl[c] = b[c] - (b[c] - a[c]) / 3;
  }
  return {p, q};
}

// Uses the curve's own writer, so the tests never spell out the text form, and every path read
// from it also checks that it can be read back.
std::string CurveText(const std::vector<S3DPathCurve::Point> &points) {
  S3DPathCurve curve;
  EXPECT_TRUE(curve.SetPoints(static_cast<uint32_t>(points.size()), points.data()));
  return composer_test::Utf8(SSystem::SString(curve.GetText()));
}

// A slab one unit deep: four vertices at x = +-0.5, y = 0, z = 0 and 1, normals (0, -1, 0).
ModelMesh Slab() {
  // Four floats a position, which is why the tests step by 4 * v. Local z is the direction laid
  // along the path; x and y span the cross-section.
  ModelMesh m;
  m.positions = {-0.5f, 0, 0, 1, 0.5f, 0, 0, 1, -0.5f, 0, 1, 1, 0.5f, 0, 1, 1};
  m.normals = {0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0};
  m.indices = {0, 1, 2, 1, 3, 2};
  return m;
}

// A mesh without vertices gives -1e30, which no expected end can match.
float MaxZ(const Mesh &m) {
  float z = -1e30f;
  for (uint32_t v = 0; v < m.vertices; ++v) z = std::max(z, m.Position(v)[2]);
  return z;
}

class BezierPathMesh : public mesh_controller_test::MeshControllerTest {
 protected:
  Path *ReadPath(const std::vector<S3DPathCurve::Point> &points, const std::string &more = "") {
    // What `more` holds comes after the defaults. The colour test gives unit_length again that way
    // and counts on the later value winning.
    return Read<Path>("<path_mesh><ref_model value=\"rail\"/><path_curve value=\"" + CurveText(points) +
                      "\"/><unit_length value=\"1\"/><ref_mesh0 value=\"slab\"/>" + more + "</path_mesh>");
  }
  void SetUp() override {
    MeshControllerTest::SetUp();
    // The names "rail" and "slab" are the ones that the text in ReadPath refers to.
    mesh_controller_test::AddModelMesh(*StoreModel(L"rail"), L"slab", Slab());
  }
};

TEST(BezierPathSampling, EverySegmentGivesSixtyFourSamplesAndTheFirstSampleFacesTheTangent) {
  const float a[3] = {0, 0, 0}, b[3] = {0, 0, 4}, c[3] = {0, 0, 8};
  Path path;
  std::vector<Path::PathSample> samples;
  const struct {
    const char *name;
    std::vector<S3DPathCurve::Point> points;
    // Sixty-four samples a segment and one for the end of the path: 64 + 1 = 65 and 2 * 64 + 1 =
    // 129.
    size_t samples;
  } rows[] = {
      {"two points", Straight(a, b), 65},
      {"three points", {Straight(a, b)[0], Straight(a, b)[1], Straight(b, c)[1]}, 129},
  };
  for (const auto &row : rows) {
    ASSERT_TRUE(path.GetCurve().SetPoints(static_cast<uint32_t>(row.points.size()), row.points.data()));
    ASSERT_TRUE(path.SamplePath(samples)) << row.name;
    ASSERT_EQ(samples.size(), row.samples) << row.name;
    // Sample 32 is the middle of the first segment, z = 2 in both rows. With three points the
    // middle one keeps its outgoing control on itself, so the second segment does not run evenly
    // and no position on it is checked.
    EXPECT_NEAR(samples[32].position[2], 2, 1e-5) << row.name;
    EXPECT_NEAR(samples[32].distance, 2, 1e-4) << row.name;
    // No sample follows the last one, so it has no distance to the next.
    EXPECT_EQ(samples.back().interval, 0) << row.name;
  }
  // One point makes no segment, and sampling reports failure.
  ASSERT_TRUE(path.GetCurve().SetPoints(1, rows[0].points.data()));
  EXPECT_FALSE(path.SamplePath(samples));
}

// v turned by the unit quaternion q.
void Turn(double out[3], const Path::Orientation &q, const double v[3]) {
  // Computes v + w * t + u x t with t = 2 * (u x v), which is a pure rotation only while q has
  // unit length. For a quarter turn about y, (0, 0, 1) gives t = (1.414, 0, 0) and ends at (1, 0,
  // 0).
  const double u[3] = {q.x, q.y, q.z};
  const double t[3] = {2 * (u[1] * v[2] - u[2] * v[1]), 2 * (u[2] * v[0] - u[0] * v[2]), 2 * (u[0] * v[1] - u[1] * v[0])};
  out[0] = v[0] + q.w * t[0] + (u[1] * t[2] - u[2] * t[1]);
  out[1] = v[1] + q.w * t[1] + (u[2] * t[0] - u[0] * t[2]);
  out[2] = v[2] + q.w * t[2] + (u[0] * t[1] - u[1] * t[0]);
}

TEST(BezierPathSampling, TheFrameIsCarriedRoundABendWithoutTwisting) {
  // A quarter bend in the xz plane: leaving along +z, arriving along +x.
  S3DPathCurve::Point a = Point(0, 0, 0), b = Point(2, 0, 2);
  // Moving one coordinate of each control gives end tangents along (0, 0, 1) and (1, 0, 0).
  a.outControl[2] = 1;
  b.inControl[0] = 1;
  Path path;
  const S3DPathCurve::Point points[2] = {a, b};
  ASSERT_TRUE(path.GetCurve().SetPoints(2, points));
  std::vector<Path::PathSample> samples;
  ASSERT_TRUE(path.SamplePath(samples));
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  const struct {
    const char *name;
    size_t sample;
    const double *local;
    // Sample 64 is the end of the single segment. Turning +z into +x about y must take x to -z and
    // leave y alone; a frame set up afresh from the tangent could have the right z and still be
    // rolled about it, so all three axes are checked there.
    double expected[3];
  } rows[] = {
      {"start: z along the tangent", 0, z, {0, 0, 1}},
      {"start: x stays x", 0, x, {1, 0, 0}},
      {"end: z along the tangent", 64, z, {1, 0, 0}},
      {"end: x turned about y", 64, x, {0, 0, -1}},
      {"end: y never leaves the plane's normal", 64, y, {0, 1, 0}},
  };
  for (const auto &row : rows) {
    double turned[3];
    Turn(turned, samples[row.sample].orientation, row.local);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(turned[c], row.expected[c], 1e-3) << row.name << " axis " << c;
  }
  EXPECT_NEAR(samples[64].unitTangent[0], 1, 1e-6);
}

TEST_F(BezierPathMesh, UnitsAreLaidEndToEndAlongThePathAndTheLastRunsPastItsEnd) {
  const float a[3] = {0, 0, 0}, b[3] = {0, 0, 4};
  struct Row {
    const char *name;
    double unitLength;
    float lengthScale;
    size_t copies;
    // A unit takes unitLength * lengthScale of the path, and units are laid until its length of 4
    // is covered: 4 / 1.25 = 3.2 gives 4 copies. The last then starts at 3.75 and, being one deep,
    // ends at 4.75. With the scale doubled, copies start at 0 and 2 and are two deep.
    float lastEnd;
  };
  for (const Row &row : {Row{"unit as deep as the mesh", 1, 1, 4, 4}, Row{"doubled length scale", 1, 2, 2, 4},
                         Row{"the last unit passes the end", 1.25, 1, 4, 4.75f}}) {
    std::vector<S3DPathCurve::Point> points = Straight(a, b);
    // Both ends get the same scale, so it is constant along the path and the starts are plain
    // multiples.
    points[0].lengthScale = points[1].lengthScale = row.lengthScale;
    NewItem();
    Path *path = ReadPath(points);
    ASSERT_NE(path, nullptr);
    path->SetRealValue(Path::indexUnitLength, row.unitLength);
    const std::vector<Mesh> meshes = Build();
    ASSERT_EQ(meshes.size(), row.copies) << row.name;
    for (size_t i = 0; i < meshes.size(); ++i) {
      ASSERT_EQ(meshes[i].vertices, 4u) << row.name;
      EXPECT_EQ(meshes[i].indices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2})) << row.name;
      const float start = static_cast<float>(i * row.unitLength * row.lengthScale);
      EXPECT_NEAR(meshes[i].Position(0)[2], start, 1e-4) << row.name << " copy " << i;
      EXPECT_NEAR(meshes[i].Position(0)[0], -0.5f, 1e-5) << row.name;
      EXPECT_NEAR(meshes[i].Normal(0)[1], -1, 1e-5) << row.name;
    }
    EXPECT_NEAR(MaxZ(meshes.back()), row.lastEnd, 1e-4) << row.name;
  }
}

TEST_F(BezierPathMesh, TheFrameFollowsThePathAndTheTwistAndSectionScaleTurnAndWidenTheCopy) {
  const float o[3] = {0, 0, 0}, x[3] = {4, 0, 0}, z[3] = {0, 0, 4};
  struct Row {
    const char *name;
    const float *end;
    float twist, sectionX;
    // The first copy's back edge lies at the path's start, the origin, so the expected point is
    // the turned and scaled local offset alone. The twist is in degrees about the path.
    float expected[3];  // where local (0.5, 0, 0) of the first copy lands
  };
  for (const Row &row : {Row{"along z", z, 0, 1, {0.5f, 0, 0}}, Row{"along x: local x turns to -z", x, 0, 1, {0, 0, -0.5f}},
                         Row{"twisted a quarter turn: local x to y", z, 90, 1, {0, 0.5f, 0}},
                         Row{"section scale 3", z, 0, 3, {1.5f, 0, 0}}}) {
    std::vector<S3DPathCurve::Point> points = Straight(o, row.end);
    // Equal values on both points keep twist and scale from changing along the copy.
    for (auto &p : points) p.twist = row.twist, p.sectionScale[0] = row.sectionX;
    NewItem();
    Path *path = ReadPath(points);
    ASSERT_NE(path, nullptr);
    const std::vector<Mesh> meshes = Build();
    ASSERT_EQ(meshes.size(), 4u) << row.name;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(meshes[0].Position(1)[c], row.expected[c], 1e-4) << row.name << " axis " << c;
  }
}

TEST_F(BezierPathMesh, CopiesAreTintedWithThePathColourAndAMeshReachingBackStartsEarlier) {
  const float a[3] = {0, 0, 0}, b[3] = {0, 0, 4};
  std::vector<S3DPathCurve::Point> points = Straight(a, b);
  points[0].color = points[1].color = 0x80808080;
  ReadPath(points);
  std::vector<Mesh> meshes = Build();
  ASSERT_EQ(meshes.size(), 4u);
  EXPECT_EQ(meshes[1].colours[0], 0x80808080u) << "a mesh without colours takes the path's";
  // Colours are two words a vertex; the path's colour goes into the first, and the second stays 0
  // when the mesh brings none.
  EXPECT_EQ(meshes[1].colours[1], 0u);

  // A mesh from z = -0.5 to 0.5 starts half a unit before its place: before the path's start
  // for the first copy.
  S3DModelBuffer *centred = StoreModel(L"centred");
  ModelMesh slab = Slab();
  for (int v = 0; v < 4; ++v) slab.positions[4 * v + 2] -= 0.5f;
  // Vertex 0 has both words white, the others only the first. The tint multiplies, so white
  // becomes the path's colour and a 0 word stays 0.
  slab.colours = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0};
  mesh_controller_test::AddModelMesh(*centred, L"slab", slab);
  NewItem();
  // The unit length is left out here; copies one apart show that it defaults to 1.
  Path *path = Read<Path>("<path_mesh><ref_model value=\"centred\"/><path_curve value=\"" + CurveText(points) +
                          "\"/><ref_mesh0 value=\"slab\"/></path_mesh>");
  ASSERT_NE(path, nullptr);
  meshes = Build();
  ASSERT_EQ(meshes.size(), 4u);
  EXPECT_NEAR(meshes[0].Position(0)[2], -0.5f, 1e-4);
  EXPECT_NEAR(meshes[1].Position(0)[2], 0.5f, 1e-4);
  EXPECT_EQ(meshes[1].colours[0], 0x80808080u) << "both words tinted channel by channel";
  EXPECT_EQ(meshes[1].colours[2], 0x80808080u);
  EXPECT_EQ(meshes[1].colours[3], 0u);

  // Along a path from black to white a copy takes the colour where its front end lies: the
  // second copy's ends at 2.03 of 4, between the middle sample and the next.
  points[0].color = 0xFF000000;
  points[1].color = 0xFFFFFFFF;
  NewItem();
  ASSERT_NE(ReadPath(points, "<unit_length value=\"1.03\"/>"), nullptr);
  meshes = Build();
  ASSERT_GE(meshes.size(), 2u);
  // Samples lie 4 / 64 = 0.0625 apart, so 2.03 falls between sample 32 at 2.0 and sample 33 at
  // 2.0625. The 0x7F is half of 255 cut down, the colour at the middle sample; mixing on to 2.03
  // would give about 0x81.
  EXPECT_EQ(meshes[1].colours[0], 0xFE7F7F7Fu);
}

// The nearest point of the cubic to p, and the curve's direction there.
void NearestOnCurve(const S3DPathCurve::Point &a, const S3DPathCurve::Point &b, const float p[3], double &distance,
                    double direction[3]) {
  // A plain search over 20001 parameter values, independent of the controller's own sampling. On
  // the bend it serves, neighbouring points lie less than 0.0004 apart, well inside the tolerance
  // of 5e-3.
  distance = 1e30;
  for (int i = 0; i <= 20000; ++i) {
    const double t = i / 20000.0, L = 1 - t;
    double at[3], d[3], squared = 0;
    for (int c = 0; c < 3; ++c) {
      at[c] = L * L * L * a.position[c] + 3 * t * L * L * a.outControl[c] + 3 * t * t * L * b.inControl[c] +
              t * t * t * b.position[c];
      // The derivative of the cubic. It is divided by its length below, so the curve must not have
      // a control resting on the end point that is nearest.
      d[c] = 3 * L * L * (a.outControl[c] - a.position[c]) + 6 * t * L * (b.inControl[c] - a.outControl[c]) +
             3 * t * t * (b.position[c] - b.inControl[c]);
      squared += (at[c] - p[c]) * (at[c] - p[c]);
    }
    // Only a strictly nearer point goes on, so distance and direction come from the same
    // parameter.
    if (std::sqrt(squared) >= distance) continue;
    distance = std::sqrt(squared);
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int c = 0; c < 3; ++c) direction[c] = d[c] / length;
  }
}

TEST_F(BezierPathMesh, OnABendEachCopyFollowsThePathAlsoWhereItReachesBack) {
  // A bend from +z round to +x, and a slab from z = -0.5 to 0.5: the back half of each copy
  // lies along the unit before it.
  std::vector<S3DPathCurve::Point> points = {Point(0, 0, 0), Point(4, 0, 4)};
  points[0].outControl[2] = 2.2f;
  points[1].inControl[0] = 1.8f;
  S3DModelBuffer *centred = StoreModel(L"centred");
  ModelMesh slab = Slab();
  for (int v = 0; v < 4; ++v) slab.positions[4 * v + 2] -= 0.5f;
  mesh_controller_test::AddModelMesh(*centred, L"slab", slab);
  ASSERT_NE(Read<Path>("<path_mesh><ref_model value=\"centred\"/><path_curve value=\"" + CurveText(points) +
                       "\"/><ref_mesh0 value=\"slab\"/></path_mesh>"),
            nullptr);
  const std::vector<Mesh> meshes = Build();
  // The loop leaves out two copies, so five leave at least three to check.
  ASSERT_GE(meshes.size(), 5u);
  // Every copy but the first (which starts before the path) and the last (which runs past it).
  for (size_t i = 1; i + 1 < meshes.size(); ++i) {
    // Vertices 0 and 1 are the back edge at local z = -0.5, 2 and 3 the front edge at 0.5. The
    // middle of each has x = 0 and so must lie on the curve itself.
    for (uint32_t pair : {0u, 2u}) {
      const float *left = meshes[i].Position(pair), *right = meshes[i].Position(pair + 1);
      const float middle[3] = {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
      double distance, direction[3];
      NearestOnCurve(points[0], points[1], middle, distance, direction);
      EXPECT_LT(distance, 5e-3) << "copy " << i << ", vertices " << pair << " and " << pair + 1;
      // The cross-section stands square to the path where it lies.
      double across = 0;
      // The dot product of the edge and the path's direction, 0 when they are at right angles.
      for (int c = 0; c < 3; ++c) across += (right[c] - left[c]) * direction[c];
      EXPECT_LT(std::fabs(across), 5e-3) << "copy " << i << ", vertices " << pair << " and " << pair + 1;
    }
  }
}

TEST_F(BezierPathMesh, MeshSlotsFollowTheCountsAndKeepTheirNamesGroupByGroup) {
  Path path;
  struct Row {
    int64_t index;
    int32_t given, stored;
  };
  // The rows work on one path in turn and leave it with 2 groups of 3 meshes, six slots, which the
  // checks after the loop rely on.
  for (const Row &row : {Row{Path::indexMaterialCount, 7, 4}, Row{Path::indexMaterialCount, 0, 4},
                         Row{Path::indexMaterialCount, -1, 4}, Row{Path::indexMaterialCount, 2, 2},
                         Row{Path::indexMeshCount, -1, 1}, Row{Path::indexMeshCount, 3, 3}}) {
    path.SetIntegerValue(row.index, row.given);
    EXPECT_EQ(path.GetIntegerValue(row.index), row.stored) << row.index << " " << row.given;
  }
  // Five fixed parameters and the six mesh slots.
  ASSERT_EQ(path.GetParameterCount(), 11u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(composer_test::Utf8(SSystem::SString(path.GetParameterKey(Path::indexRefMesh + i))),
              "ref_mesh" + std::to_string(i));
  }
  // Slot 5 is group 1, position 2, since 1 * 3 + 2 = 5.
  EXPECT_EQ(composer_test::Utf8(SSystem::SString(path.GetParameterFriendlyName(Path::indexRefMesh + 5))),
            "参照メッシュ[1][2]");
  EXPECT_EQ(path.FindParameter(L"ref_mesh6"), -1);

  Path grow;
  grow.SetIntegerValue(Path::indexMaterialCount, 2);
  ASSERT_EQ(grow.GetSlotTotal(), 2u);
  grow.SetStringValue(Path::indexRefMesh + 0, L"a");
  grow.SetStringValue(Path::indexRefMesh + 1, L"b");
  grow.SetIntegerValue(Path::indexMeshCount, 2);
  // A slot is group * meshes a group + position. With one mesh a group, "b" of group 1 is in slot
  // 1; with two it belongs in slot 2. Leaving the names where they were would hand it to group 0.
  const wchar_t *expected[4] = {L"a", nullptr, L"b", nullptr};
  for (int i = 0; i < 4; ++i) {
    const wchar_t *name = grow.GetStringValue(Path::indexRefMesh + i);
    if (expected[i] == nullptr) {
      EXPECT_EQ(name, nullptr) << i;
    } else {
      ASSERT_NE(name, nullptr) << i;
      EXPECT_STREQ(name, expected[i]) << i;
    }
  }
  grow.SetIntegerValue(Path::indexMeshCount, 1 << 30);
  EXPECT_EQ(grow.GetIntegerValue(Path::indexMeshCount), 1024) << "meshes a group are bounded";
  // Two groups of 1024 make 2048 slots, so 5000 is past the end: the write is dropped and the read
  // gives null.
  grow.SetStringValue(Path::indexRefMesh + 5000, L"past");
  EXPECT_EQ(grow.GetStringValue(Path::indexRefMesh + 5000), nullptr);
}

TEST_F(BezierPathMesh, TheChosenMeshOfEachPointAndTheGroupsWriteIntoTheirBuffers) {
  // The item needs two materials to have a second slot buffer for group 1.
  item->SetIntegerValue(S3DMeshBufferItemSerializer::indexMaterialCount, 2);
  S3DModelBuffer *model = composer.GetResourceAssets().GetModel(L"rail");
  ModelMesh wide = Slab();
  for (int v = 0; v < 4; ++v) wide.positions[4 * v] *= 4;
  mesh_controller_test::AddModelMesh(*model, L"wide", wide);
  const float a[3] = {0, 0, 0}, b[3] = {0, 0, 2};
  std::vector<S3DPathCurve::Point> points = Straight(a, b);
  // Point 0 keeps choice 0, so the two points pick different positions within a group.
  points[1].meshIndex = 1;
  Path *path = ReadPath(points, "");
  ASSERT_NE(path, nullptr);
  // Units of 1.5 on a path of length 2 run from 0 to 1.5 and from 1.5 to 3.
  path->SetRealValue(Path::indexUnitLength, 1.5);
  // The counts come before the names, because a name for a slot that does not exist yet would be
  // dropped. Slot 0 already holds "slab" from the text.
  path->SetIntegerValue(Path::indexMaterialCount, 2);
  path->SetIntegerValue(Path::indexMeshCount, 2);
  // Group 0: slab, wide; group 1: wide only at position 0.
  path->SetStringValue(Path::indexRefMesh + 1, L"wide");
  path->SetStringValue(Path::indexRefMesh + 2, L"wide");
  path->SetStringValue(Path::indexRefMesh + 3, L"nothing");
  std::vector<Mesh> first = Build(0);
  // The first unit ends inside the segment (point 0's choice), the second past the path's end
  // (point 1's).
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NEAR(first[0].Position(0)[0], -0.5f, 1e-5);
  // The wide mesh is the slab with x times 4, so its left side is at -0.5 * 4 = -2.
  EXPECT_NEAR(first[1].Position(0)[0], -2.0f, 1e-5);
  EXPECT_NEAR(first[1].Position(0)[2], 1.5f, 1e-4);
  std::vector<Mesh> second = ReadMeshes(item->GetSlotBuffer(1));
  ASSERT_EQ(second.size(), 1u) << "position 1 of group 1 names no mesh of the model";
  EXPECT_NEAR(second[0].Position(0)[0], -2.0f, 1e-5);

  SSystem::SStringArray choices;
  EXPECT_TRUE(path->ListValueChoices(Path::indexRefMesh + 3, choices));
  // The choices for a mesh slot are the meshes of the chosen model, "slab" and "wide", whatever
  // name the slot holds now.
  EXPECT_EQ(choices.GetLength(), 2u);
  SSystem::SStringArray models;
  EXPECT_TRUE(path->ListValueChoices(Path::indexRefModel, models));
  EXPECT_EQ(models.GetLength(), 1u);
  EXPECT_FALSE(path->ListValueChoices(Path::indexUnitLength, models));
}

TEST_F(BezierPathMesh, MalformedUnitsAndMeshesBuildNothingOrStayBounded) {
  const float a[3] = {0, 0, 0}, b[3] = {0, 0, 4};
  Path *path = ReadPath(Straight(a, b));
  ASSERT_NE(path, nullptr);
  const double nan = std::nan("");
  for (double unit : {0.0, -1.0, nan, 1e-300}) {
    path->SetRealValue(Path::indexUnitLength, unit);
    const uint64_t vertices = mesh_controller_test::TotalVertices(Build());
    // NaN fails this comparison and so belongs with zero and negative units, which build nothing.
    // A unit of 1e-300 is positive but would ask for about 4e300 copies, so the cap on units must
    // stop it.
    if (unit > 0) {
      EXPECT_LE(vertices, 4 * Path::kMaxUnits) << unit;
    } else {
      EXPECT_EQ(vertices, 0u) << unit;
    }
  }
  path->SetRealValue(Path::indexUnitLength, 1);
  // Four copies of four vertices. This shows that the path builds again, so the empty results
  // below come from the changed records.
  ASSERT_EQ(mesh_controller_test::TotalVertices(Build()), 16u);
  // The mesh's vertices no longer lie in the model's pool: it is skipped, not read past the pool.
  S3DModelBuffer *model = composer.GetResourceAssets().GetModel(L"rail");
  // Four vertices starting at 2 would need positions 2 to 5, but the slab brought only four.
  model->GetMeshRecord(0)->positionIndex = 2;
  // The record was changed in place, so the model name is taken away and set again to make the
  // path look at the model afresh.
  path->SetStringValue(Path::indexRefModel, L"");
  path->SetStringValue(Path::indexRefModel, L"rail");
  EXPECT_TRUE(Build().empty());
  // Each change is undone before the next, so every empty result has a single cause.
  model->GetMeshRecord(0)->positionIndex = 0;
  model->GetMeshRecord(0)->normalIndex = 1;
  path->SetStringValue(Path::indexRefModel, L"");
  path->SetStringValue(Path::indexRefModel, L"rail");
  EXPECT_TRUE(Build().empty()) << "normals past the shared normals";
  model->GetMeshRecord(0)->normalIndex = 0;
  // Two triangles need six indices, and only three are left.
  model->GetMeshRecord(0)->indices.resize(3);
  path->SetStringValue(Path::indexRefModel, L"");
  path->SetStringValue(Path::indexRefModel, L"rail");
  EXPECT_TRUE(Build().empty()) << "an index list shorter than its triangles";
}

}  // namespace bezier_path_mesh_test
