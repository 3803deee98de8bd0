/*
 * Builds grid-based meshes with the standard controller and checks their vertices, triangles,
 * colours and stored parameters. Grid prepares a controller with a shape and its divisions, and
 * Build passes it through a mesh buffer item and copies the first mesh of slot 0 into plain
 * vectors. Vertices run row by row, with one more column and one more row than there are
 * divisions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/meshes/builders/s3d_standard_mesh_controller.h"

namespace {

using MovenaGL::S3DMeshBufferItemSerializer;
using MovenaGL::S3DStandardMeshController;
using B = S3DStandardMeshController;

// Positions and normals take 4 floats per vertex, colours 2 words per vertex. When nothing was
// built, meshes is 0 and the vectors are empty.
struct Mesh {
  uint64_t meshes = 0;
  uint32_t vertices = 0;
  std::vector<float> positions, normals;
  std::vector<uint32_t> colours, indices;
};

// Builds the controller once in a mesh buffer item and reads slot 0 back.
Mesh Build(B *builder) {
  S3DMeshBufferItemSerializer item;
  item.SetStringValue(S3DMeshBufferItemSerializer::indexDynamicMesh, L"updatable");
  item.AddController(builder);
  item.PrepareInScene(nullptr);
  Mesh mesh;
  MovenaGL::S3DVertexBuffer *buffer = item.GetSlotBuffer(0);
  mesh.meshes = buffer->GetMeshCount();
  if (mesh.meshes == 0) return mesh;
  MovenaGL::MeshInfo info{};
  // The first call, with no arrays set, yields the counts. The vectors are sized from them, and
  // the second call fills them through the pointers.
  EXPECT_EQ(buffer->GetMeshInfoAt(&info, 0, 0, 0, 0), 0);
  mesh.vertices = info.countVertex;
  mesh.positions.resize(4 * info.countVertex);
  mesh.normals.resize(4 * info.countVertex);
  mesh.colours.resize(2 * info.countVertex);
  mesh.indices.resize(3 * info.countPrimitive);
  info.pvVertex = mesh.positions.data();
  info.pvNormal = mesh.normals.data();
  info.pColor = mesh.colours.data();
  info.pIndexedList = mesh.indices.data();
  EXPECT_EQ(buffer->GetMeshInfoAt(&info, 0, info.countVertex, 0, 0), 0);
  return mesh;
}

B *Grid(const wchar_t *shape, int32_t h, int32_t v) {
  auto *b = new B;
  b->SetStringValue(B::indexShapeType, shape);
  b->SetIntegerValue(B::indexHorzDiv, h);
  b->SetIntegerValue(B::indexVertDiv, v);
  return b;
}

TEST(StandardMeshBuilder, APlaneQuadIsTwoTrianglesWhoseWindingAndNormalsTheBackFaceTurns) {
  for (bool back : {false, true}) {
    B *b = Grid(L"plane", 1, 1);
    b->SetBooleanValue(B::indexBackFace, back);
    const Mesh m = Build(b);
    ASSERT_EQ(m.vertices, 4u);
    ASSERT_EQ(m.indices.size(), 6u);
    // a = 0, b = 1, c = 2, d = 3
    const std::vector<uint32_t> expected = back ? std::vector<uint32_t>{0, 1, 2, 1, 3, 2}
                                                : std::vector<uint32_t>{0, 2, 1, 1, 2, 3};
    EXPECT_EQ(m.indices, expected) << back;
    EXPECT_FLOAT_EQ(m.positions[0], -0.5f);
    EXPECT_FLOAT_EQ(m.positions[2], 0.5f) << "row 0 at z = +0.5";
    // Vertex 3 is the last corner; with 4 floats per vertex its x is at 12 and its z at 14.
    EXPECT_FLOAT_EQ(m.positions[4 * 3 + 0], 0.5f);
    EXPECT_FLOAT_EQ(m.positions[4 * 3 + 2], -0.5f);
    EXPECT_FLOAT_EQ(m.normals[1], back ? 1.0f : -1.0f);
  }
}

TEST(StandardMeshBuilder, ASphereRunsFromPoleToPoleWithUnitNormals) {
  const Mesh m = Build(Grid(L"sphere", 8, 4));
  // Eight divisions need 9 columns, because the seam has vertices at both ends of a row; four need
  // 5 rows.
  ASSERT_EQ(m.vertices, 9u * 5u);
  ASSERT_EQ(m.indices.size(), 6u * 8 * 4);
  EXPECT_NEAR(m.positions[1], -1.0f, 1e-6) << "row 0 is the pole below";
  EXPECT_NEAR(m.positions[4 * (9 * 4) + 1], 1.0f, 1e-6);
  for (uint32_t k = 0; k < m.vertices; ++k) {
    const float *p = &m.positions[4 * k], *n = &m.normals[4 * k];
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0, 1e-5) << k;
    // For a point at distance 1 the product is 1 when the unit normal equals the position; a
    // normal turned inwards would give -1.
    EXPECT_NEAR(n[0] * p[0] + n[1] * p[1] + n[2] * p[2], 1.0, 1e-5) << k;
  }
}

TEST(StandardMeshBuilder, ParametersAreStoredAsTheControllerDefinesThem) {
  B b;
  struct Row {
    int32_t given, stored;
  };
  for (const Row &row : {Row{-5, 1}, Row{0, 1}, Row{1, 1}, Row{3, 3}}) {
    b.SetIntegerValue(B::indexHorzDiv, row.given);
    EXPECT_EQ(b.GetIntegerValue(B::indexHorzDiv), row.stored) << row.given;
  }
  MovenaGL::S3DSceneComposer::Vector3 colour;
  // Components are limited to 0 to 255 and rounded, so 127.5 becomes 128.
  colour.v[0] = 300, colour.v[1] = -4, colour.v[2] = 127.5;
  b.SetVectorValue(B::indexColorMul, colour);
  const auto back = b.GetVectorValue(B::indexColorMul);
  EXPECT_EQ(back.v[0], 255);
  EXPECT_EQ(back.v[1], 0);
  EXPECT_EQ(back.v[2], 128);
  b.SetStringValue(B::indexShapeType, L"torus");
  // This controller does not know "cube", so the earlier value stays.
  b.SetStringValue(B::indexShapeType, L"cube");
  EXPECT_EQ(std::wstring(b.GetStringValue(B::indexShapeType)), L"torus");
  double uv[3] = {2, 3, 0};
  // The parameter is two doubles, 16 bytes. Reading it with a size of 24 gives 0, and a null
  // buffer asks for the size.
  EXPECT_EQ(b.SetValue(B::indexUVScale, uv, 16), 16u);
  EXPECT_EQ(b.GetValue(uv, 24, B::indexUVScale), 0u);
  EXPECT_EQ(b.GetValue(nullptr, 0, B::indexUVScale), 16u);
}

TEST(StandardMeshBuilder, AlphaIsShadedAcrossTheGridAndScaledByTheMaster) {
  const Mesh half = Build([] {
    B *b = Grid(L"plane", 2, 2);
    b->SetRealValue(B::indexAlphaMaster, 0.5);
    return b;
  }());
  // Alpha is the top byte of a vertex's first colour word; 0.5 x 255 = 127.5 rounds to 128.
  for (uint32_t k = 0; k < half.vertices; ++k) EXPECT_EQ(half.colours[2 * k] >> 24, 128u) << k;
  EXPECT_EQ(half.colours[0] & 0xFFFFFF, 0xFFFFFFu);

  const Mesh top = Build([] {
    B *b = Grid(L"plane", 2, 4);
    b->SetRealValue(B::indexAlphaTop, 0);
    return b;
  }());
  ASSERT_EQ(top.vertices, 15u);
  for (uint32_t k = 0; k < top.vertices; ++k) {
    // Two divisions make three columns, so k / 3 is the row. The fade ends at the middle row: 0,
    // 128, then 255.
    const uint32_t row = k / 3;
    const uint32_t expected = row == 0 ? 0 : row == 1 ? 128 : 255;
    EXPECT_EQ(top.colours[2 * k] >> 24, expected) << k;
  }
}

TEST(StandardMeshBuilder, DivisionsBeyondWhatOneBuildMayAppendBuildNothing) {
  struct Row {
    int32_t h, v;
  };
  // 65537 x 65537 vertices no longer fit in 32 bits. The last row has about 2 x 10^9, which do
  // fit, and is refused all the same.
  for (const Row &row : {Row{INT32_MAX, INT32_MAX}, Row{1 << 16, 1 << 16}, Row{1000000000, 1}}) {
    EXPECT_EQ(Build(Grid(L"sphere", row.h, row.v)).meshes, 0u) << row.h << " x " << row.v;
  }
}

}  // namespace
