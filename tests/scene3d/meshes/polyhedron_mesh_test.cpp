/*
 * Builds meshes with the polyhedron controller and compares positions, normals, texture
 * coordinates and indices with values worked out from plain geometry. A test sets parameters on a
 * controller and passes it to Meshes, which gives one Mesh per vertex list: a face, or a bevel
 * ring ahead of its face. An unswelled face is a fan with its corners first and its centre as the
 * last vertex, and many index expressions below rest on that order. Controllers handed over for
 * building are not deleted by the tests; the one that is never handed over is.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "scene3d/items/meshes/builders/s3d_polyhedron_mesh_controller.h"
#include "tests/scene3d/meshes/mesh_readback.h"

namespace {

using MovenaGL::S3DPolyhedronMeshController;
using B = S3DPolyhedronMeshController;
using mesh_readback::Mesh;

// The caller receives a raw pointer and has to pass it on for building or delete it.
B *Shape(const wchar_t *shape) {
  auto *b = new B;
  b->SetStringValue(B::indexShapeType, shape);
  return b;
}

// Set all parameters before this call: the tests do not touch a controller again once it has been
// passed in here.
std::vector<Mesh> Meshes(B *b) { return mesh_readback::Build(b)[0]; }

float Dot(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(PolyhedronMesh, TheHexahedronIsSixFansFacingOutOfTheCubeInTableOrder) {
  const std::vector<Mesh> faces = Meshes(new B);
  ASSERT_EQ(faces.size(), 6u);
  // The cube reaches from -1 to 1 on each axis, so a face's unit normal is also the position of
  // its centre. That is why this table serves for both checks.
  const float normals[6][3] = {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}};
  for (int f = 0; f < 6; ++f) {
    const Mesh &m = faces[f];
    // Four corners and the centre make 5 vertices, and four triangles around the centre make 12
    // indices.
    ASSERT_EQ(m.vertices, 5u) << f;
    ASSERT_EQ(m.indices.size(), 12u) << f;
    for (uint32_t k = 0; k < 5; ++k) {
      for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(m.N(k)[a], normals[f][a]) << f << " vertex " << k;
    }
    // The centre of the fan is the middle of the cube's face.
    for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(m.P(4)[a], normals[f][a]) << f;
  }
}

TEST(PolyhedronMesh, SwellDivisionsMakeRingsAndTheBackFaceTurnsEveryTriangleAndNormal) {
  struct Row {
    int32_t swellDiv;
    uint32_t vertices, indices;
  };
  // Three divisions give 3 rings of 4 corners plus the centre, 13 vertices; two bands of 8
  // triangles and a fan of 4 make 20 triangles, 60 indices. Values below 1 build like 1, although
  // the getter still returns what was set.
  for (const Row &row : {Row{3, 13, 60}, Row{1, 5, 12}, Row{0, 5, 12}, Row{-5, 5, 12}}) {
    B *b = new B;
    b->SetIntegerValue(B::indexSwellDiv, row.swellDiv);
    EXPECT_EQ(b->GetIntegerValue(B::indexSwellDiv), row.swellDiv) << "stored as given";
    const Mesh m = Meshes(b)[0];
    EXPECT_EQ(m.vertices, row.vertices) << row.swellDiv;
    EXPECT_EQ(m.indices.size(), row.indices) << row.swellDiv;
  }
  // Swelling lifts the centre along the face normal; the rim stays.
  B *swelled = new B;
  swelled->SetIntegerValue(B::indexSwellDiv, 2);
  swelled->SetRealValue(B::indexSwelling, 0.5);
  const Mesh dome = Meshes(swelled)[0];
  // Two rings of four take vertices 0 to 7, so 8 is the centre: it moves from y = -1 to -1.5,
  // along the face normal.
  EXPECT_FLOAT_EQ(dome.P(8)[1], -1.5f);
  EXPECT_FLOAT_EQ(dome.P(0)[1], -1.0f);

  const Mesh front = Meshes(new B)[0];
  B *b = new B;
  b->SetBooleanValue(B::indexBackFace, true);
  const Mesh back = Meshes(b)[0];
  ASSERT_EQ(back.indices.size(), front.indices.size());
  // Swapping the last two indices of a triangle reverses its winding while it keeps its starting
  // vertex.
  for (size_t t = 0; t < front.indices.size(); t += 3) {
    EXPECT_EQ(back.indices[t], front.indices[t]);
    EXPECT_EQ(back.indices[t + 1], front.indices[t + 2]);
    EXPECT_EQ(back.indices[t + 2], front.indices[t + 1]);
  }
  // Face 0 looks along -y, so the y component is the one that carries the sign.
  for (uint32_t k = 0; k < front.vertices; ++k) EXPECT_FLOAT_EQ(back.N(k)[1], -front.N(k)[1]) << k;
}

// Each solid, checked by rules of its own: the corners of all faces form a closed surface
// (V - E + F = 2, every edge in two faces), every fan turns its face normal outwards, and its
// triangles wind about that normal.
TEST(PolyhedronMesh, EverySolidIsAClosedSurfaceOfOutwardFaces) {
  struct Row {
    const wchar_t *shape;
    uint32_t faces;
    // Maps a number of corners to how many faces have it, as in 12 pentagons and 20 hexagons.
    std::map<uint32_t, uint32_t> facesOfCorners;
  };
  const Row rows[] = {
      {L"tetrahedron", 4, {{3, 4}}},
      {L"hexahedron", 6, {{4, 6}}},
      {L"octahedron", 8, {{3, 8}}},
      {L"dodecahedron", 12, {{5, 12}}},
      {L"icosahedron", 20, {{3, 20}}},
      {L"icosahedron_x4", 80, {{3, 80}}},
      {L"truncated_icosahedron", 32, {{5, 12}, {6, 20}}},
      {L"truncated_icosahedron_x4", 122, {{5, 12}, {6, 110}}},
  };
  for (const Row &row : rows) {
    const std::vector<Mesh> faces = Meshes(Shape(row.shape));
    // The cast makes a failure message show the pointer of the name and not its letters.
    ASSERT_EQ(faces.size(), row.faces) << static_cast<const void *>(row.shape);
    std::map<uint32_t, uint32_t> byCorners;
    std::map<std::tuple<long, long, long>, int> corners;
    std::map<std::pair<int, int>, int> edges;
    // Gives equal ids to corners that different faces computed separately. Rounding to 1e-4
    // absorbs small float differences, and emplace keeps the id already stored when the key is
    // known; a new key gets the next free number.
    auto cornerId = [&corners](const float *p) {
      const auto key = std::make_tuple(std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(p[2] * 1e4));
      return corners.emplace(key, static_cast<int>(corners.size())).first->second;
    };
    for (size_t f = 0; f < faces.size(); ++f) {
      const Mesh &m = faces[f];
      // Without the centre vertex, n is the number of corners, and the centre itself is at index
      // n.
      const uint32_t n = m.vertices - 1;
      ++byCorners[n];
      ASSERT_EQ(m.indices.size(), 3u * n);
      const float *centre = m.P(n), *normal = m.N(n);
      // The solids surround the origin, so a face looks outwards when its normal points the same
      // way as its centre.
      EXPECT_GT(Dot(centre, normal), 0) << static_cast<const void *>(row.shape) << " face " << f;
      for (size_t t = 0; t < m.indices.size(); t += 3) {
        const float *a = m.P(m.indices[t]), *b = m.P(m.indices[t + 1]), *c = m.P(m.indices[t + 2]);
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of two triangle sides points to the side from which the winding runs
        // counter-clockwise; it has to agree with the stored normal.
        const float cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        EXPECT_GT(Dot(cross, normal), 0) << static_cast<const void *>(row.shape) << " face " << f << " winding";
      }
      for (uint32_t i = 0; i < n; ++i) {
        const int a = cornerId(m.P(i)), b = cornerId(m.P((i + 1) % n));
        // Neighbouring faces may run along a shared edge in opposite directions. Ordering the ids
        // lets 3 to 7 and 7 to 3 count as the same edge.
        ++edges[{std::min(a, b), std::max(a, b)}];
      }
    }
    EXPECT_EQ(byCorners, row.facesOfCorners) << static_cast<const void *>(row.shape);
    // The pentagons of the sphere points come first.
    if (row.facesOfCorners.count(5) != 0 && row.facesOfCorners.count(6) != 0) {
      for (size_t f = 0; f < faces.size(); ++f) EXPECT_EQ(faces[f].vertices, f < 12 ? 6u : 7u) << f;
    }
    // For the hexahedron this is 8 - 12 + 6 = 2. The casts matter because the sizes are unsigned
    // and 8 - 12 would wrap.
    EXPECT_EQ(static_cast<long>(corners.size()) - static_cast<long>(edges.size()) + static_cast<long>(faces.size()), 2)
        << static_cast<const void *>(row.shape);
    // A hole would leave an edge with one use, and a doubled face would raise the count above two.
    for (const auto &[edge, uses] : edges) EXPECT_EQ(uses, 2) << static_cast<const void *>(row.shape);
  }
}

TEST(PolyhedronMesh, CachedSpheresFollowTheShapeAsItChanges) {
  B *b = new B;
  struct Row {
    const wchar_t *shape;
    uint64_t vertices;
  };
  MovenaGL::S3DMeshBufferItemSerializer item;
  item.SetStringValue(MovenaGL::S3DMeshBufferItemSerializer::indexDynamicMesh, L"updatable");
  item.AddController(b);
  // Vertices of all lists: 12 pentagons and 110 hexagons, 80 triangles, 12 and 20, each face
  // with its centre.
  for (const Row &row : {Row{L"truncated_icosahedron_x4", 842}, Row{L"icosahedron_x4", 320},
                         Row{L"truncated_icosahedron", 212}, Row{L"truncated_icosahedron_x4", 842},
                         Row{L"Hexahedron", 842}, Row{L"icosahedron_x4", 320}}) {
    b->SetStringValue(B::indexShapeType, row.shape);
    // A mode change asks for a rebuild.
    item.SetStringValue(MovenaGL::S3DMeshBufferItemSerializer::indexDynamicMesh, L"dynamic");
    item.SetStringValue(MovenaGL::S3DMeshBufferItemSerializer::indexDynamicMesh, L"updatable");
    item.PrepareInScene(nullptr);
    EXPECT_EQ(item.GetSlotBuffer(0)->CountOfTotalVertices(), row.vertices) << static_cast<const void *>(row.shape);
  }
}

TEST(PolyhedronMesh, FlatShapesProjectTextureCoordinatesOntoTheirSquare) {
  struct Row {
    const wchar_t *shape;
    float uPerX, vPerZ;
  };
  for (const Row &row : {Row{L"triangle", 1, -1}, Row{L"squeare", 0.5f, -0.5f}, Row{L"hexagon", 1, -1}}) {
    B *b = Shape(row.shape);
    const double uvPosition[2] = {3, 4};
    // The position is set on purpose and yet has no term in the expected formula: it must not
    // shift the coordinates of a flat shape.
    b->SetValue(B::indexUVPosition, uvPosition, 16);
    const Mesh m = Meshes(b)[0];
    for (uint32_t k = 0; k < m.vertices; ++k) {
      // u and v are stored in pairs, so vertex k has them at 2k and 2k + 1.
      EXPECT_NEAR(m.uv[2 * k], row.uPerX * m.P(k)[0] + 0.5f, 1e-6) << k;
      EXPECT_NEAR(m.uv[2 * k + 1], row.vPerZ * m.P(k)[2] + 0.5f, 1e-6) << k;
    }
  }
  // The cube layout puts a face looking down (-y) in the upper middle cell.
  B *cube = new B;
  cube->SetStringValue(B::indexUVProjection, L"cube");
  const Mesh bottom = Meshes(cube)[0];
  // Vertex 4 is the centre. The layout has 4 columns and 3 rows, so the middle of the second
  // column is 0.375 and the middle of the top row is 1/6.
  EXPECT_FLOAT_EQ(bottom.uv[2 * 4], 0.375f);
  EXPECT_FLOAT_EQ(bottom.uv[2 * 4 + 1], 1.0f / 6);
}

TEST(PolyhedronMesh, TheCubeLayoutGivesEachFaceOfTheHexahedronItsCell) {
  // Per face (in table order): its centre's and its first corner's coordinates in the cross.
  const float cells[6][4] = {
      {0.375f, 1.0f / 6, 0.5f, 0},           // -y, corner (1, -1, 1)
      {0.875f, 0.5f, 0.75f, 1.0f / 3},       // +z, corner (1, -1, 1)
      {0.625f, 0.5f, 0.5f, 1.0f / 3},        // +x, corner (1, -1, -1)
      {0.375f, 0.5f, 0.25f, 1.0f / 3},       // -z, corner (-1, -1, -1)
      {0.125f, 0.5f, 0, 1.0f / 3},           // -x, corner (-1, -1, 1)
      {0.375f, 5.0f / 6, 0.25f, 2.0f / 3}};  // +y, corner (-1, 1, 1)
  B *cube = new B;
  cube->SetStringValue(B::indexUVProjection, L"cube");
  const std::vector<Mesh> faces = Meshes(cube);
  ASSERT_EQ(faces.size(), 6u);
  for (int f = 0; f < 6; ++f) {
    // A cell is 1/4 wide and 1/3 high, so centre and corner differ by 1/8 in u and 1/6 in v.
    // Checking both fixes the cell and also which way round the face lies in it.
    EXPECT_NEAR(faces[f].uv[2 * 4], cells[f][0], 1e-6) << f;
    EXPECT_NEAR(faces[f].uv[2 * 4 + 1], cells[f][1], 1e-6) << f;
    EXPECT_NEAR(faces[f].uv[0], cells[f][2], 1e-6) << f;
    EXPECT_NEAR(faces[f].uv[1], cells[f][3], 1e-6) << f;
  }
  // "uv_scale" stretches the coordinates about the atlas's corner.
  B *scaled = new B;
  scaled->SetStringValue(B::indexUVProjection, L"cube");
  const double scale[2] = {2, 3};
  ASSERT_EQ(scaled->SetValue(B::indexUVScale, scale, 16), 16u);
  const Mesh bottom = Meshes(scaled)[0];
  // The unscaled centre (0.375, 1/6) times (2, 3) gives (0.75, 0.5).
  EXPECT_NEAR(bottom.uv[2 * 4], 0.75f, 1e-6);
  EXPECT_NEAR(bottom.uv[2 * 4 + 1], 0.5f, 1e-6);
}

TEST(PolyhedronMesh, ABevelRingIsCutInByTheShapesFactorAndACurvedOneSmoothsItsInnerEdge) {
  // The outer corner moves back along its direction by size x depth x the shape's factor
  // (two thirds of the size for a curved bevel); a flat shape's direction is -y.
  struct Row {
    const wchar_t *shape, *bevel;
    float depth;
  } rows[] = {
      {L"pentagon", L"flat", 0.1f * 0.58778524f},
      {L"pentagon", L"curved", 0.1f * 0.66667f * 0.58778524f},
      {L"icosahedron_x4", L"flat", 0.1f * 0.25881904f},
      {L"hexahedron", L"flat", 0.1f * 0.70710677f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::wstring(row.shape) + L" " + row.bevel);
    B *b = Shape(row.shape);
    b->SetStringValue(B::indexBevelType, row.bevel);
    const Mesh ring = Meshes(b)[0];
    const float *outer = ring.P(0);
    const float length = std::sqrt(Dot(outer, outer));
    if (std::wstring(row.shape) == L"pentagon") {
      // The flat shape lies at y = 0 and its direction is -y, so moving back raises the corner:
      // 0.1 x 0.58778524 = 0.0588 for the flat bevel.
      EXPECT_NEAR(outer[1], row.depth, 1e-6);
    } else {
      // The cube's corners are sqrt(3) from the middle, those of the sphere shape 1. The cube's
      // outer corner thus ends at 1.7321 - 0.0707 = 1.6614.
      const float corner = std::wstring(row.shape) == L"hexahedron" ? std::sqrt(3.0f) : 1.0f;
      EXPECT_NEAR(length, corner - row.depth, 1e-5);
    }
  }

  // The hexahedron's first face, corner (1, -1, 1): a flat bevel's inner edge keeps the corner's
  // direction, a curved one takes the face's; the back face turns the ring's triangles.
  const float k = 1 / std::sqrt(3.0f);
  for (const wchar_t *bevel : {L"flat", L"curved"}) {
    for (bool backFace : {false, true}) {
      B *b = new B;
      b->SetStringValue(B::indexBevelType, bevel);
      b->SetBooleanValue(B::indexBackFace, backFace);
      const Mesh ring = Meshes(b)[0];
      const float sign = backFace ? -1.0f : 1.0f;
      const bool curved = std::wstring(bevel) == L"curved";
      const float inner[3] = {curved ? 0 : k, -1.0f * (curved ? 1 : k), curved ? 0 : k};
      // Vertices 0 to 3 are the outer edge of the ring, so 4 is the first one of the inner edge.
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(ring.N(4)[a], sign * inner[a], 1e-6) << bevel << backFace << a;
      const std::vector<uint32_t> first(ring.indices.begin(), ring.indices.begin() + 6);
      // The first side of the ring is a quad of outer corners 0 and 1 and inner corners 4 and 5,
      // cut into two triangles. The back face swaps the last two indices of both.
      EXPECT_EQ(first, backFace ? (std::vector<uint32_t>{0, 5, 4, 0, 1, 5}) : (std::vector<uint32_t>{0, 4, 5, 0, 5, 1}))
          << bevel;
    }
  }
}

TEST(PolyhedronMesh, ASwelledRingLeansItsNormalOutwardsByHalfTheSwelling) {
  // Ring 1 of 2 (t = 0.5): the normal is F plus half the swelling along the corner's way out.
  B *b = new B;
  b->SetIntegerValue(B::indexSwellDiv, 2);
  b->SetRealValue(B::indexSwelling, 0.5);
  const Mesh dome = Meshes(b)[0];
  // Half of 0.5 is 0.25, spread equally over x and z: 0.25 / sqrt(2) = 0.1768. With y = -1 the
  // length is sqrt(1.0625), which gives about (0.1715, -0.9701, 0.1715).
  const float lean = 0.25f / std::sqrt(2.0f), length = std::sqrt(1 + 2 * lean * lean);
  const float expected[3] = {lean / length, -1 / length, lean / length};
  // Vertices 0 to 3 are the rim, so 4 is the first corner of ring 1.
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(dome.N(4)[a], expected[a], 1e-6) << a;
}

TEST(PolyhedronMesh, BevelsRingTheFaceOrCutItsCorners) {
  // The star's factor is 0: its outer bevel ring stays on the corners, the inner one is inset.
  for (const wchar_t *bevel : {L"flat", L"curved"}) {
    B *b = Shape(L"star");
    b->SetStringValue(B::indexBevelType, bevel);
    b->SetRealValue(B::indexBevelSize, 0.1);
    const std::vector<Mesh> lists = Meshes(b);
    ASSERT_EQ(lists.size(), 2u);
    const Mesh &ring = lists[0];
    // Ten outer and ten inner corners; ten quads of two triangles make the 60 indices.
    ASSERT_EQ(ring.vertices, 20u);
    ASSERT_EQ(ring.indices.size(), 60u);
    EXPECT_FLOAT_EQ(ring.P(0)[2], 0.5f) << "corner 0 at (0, 0, 0.5)";
    EXPECT_NEAR(ring.P(10)[2], 0.4f, 1e-6) << "inset by the bevel size";
    EXPECT_NEAR(lists[1].P(0)[2], 0.4f, 1e-6) << "the face body uses the inset corners";
  }
  B *cut = Shape(L"triangle");
  cut->SetStringValue(B::indexBevelType, L"cut_off");
  cut->SetRealValue(B::indexBevelSize, 0.75);
  const std::vector<Mesh> lists = Meshes(cut);
  ASSERT_EQ(lists.size(), 1u);
  // The corner starts at z = 0.5, and 0.5 - 0.75 = -0.25. The cut is not stopped at the centre,
  // and it adds no separate ring list.
  EXPECT_NEAR(lists[0].P(0)[2], -0.25f, 1e-6) << "a cut larger than the corner's distance passes the centre";
  B *named = new B;
  // Names are matched with their case, so "Flat" is unknown and the default stays.
  named->SetStringValue(B::indexBevelType, L"Flat");
  EXPECT_EQ(std::wstring(named->GetStringValue(B::indexBevelType)), L"no");
  delete named;
}

TEST(PolyhedronMesh, HugeSwellDivisionsBuildNothingRatherThanPassTheBudget) {
  // INT32_MAX rings of four corners would need 8,589,934,589 vertices with the centre, more than
  // 32 bits can count.
  for (int32_t d : {INT32_MAX, 1000000000, 1 << 24}) {
    for (const wchar_t *shape : {L"hexahedron", L"truncated_icosahedron_x4", L"star"}) {
      B *b = Shape(shape);
      b->SetIntegerValue(B::indexSwellDiv, d);
      b->SetStringValue(B::indexBevelType, L"flat");
      const std::vector<Mesh> lists = Meshes(b);
      uint64_t vertices = 0;
      for (const Mesh &m : lists) vertices += m.vertices;
      EXPECT_LE(vertices, MovenaGL::S3DMeshShaper::kMaxGridVertices) << d;
      EXPECT_LE(lists.size(), 1u) << d << ": at most the first bevel ring";
    }
  }
}

}  // namespace
