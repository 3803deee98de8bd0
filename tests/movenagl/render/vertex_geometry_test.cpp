/*
 * Checks array transforms, strip index generation, normals and tangents on small meshes with known
 * results. The transform test runs twice, because its fixture switches the global CPU feature
 * flags between none and SSE to SSE3, and both runs must agree with a formula written out in the
 * test. The normal and tangent tests read their results from scratch objects, some of them reused
 * between calls, and concentrate on input that could lead to a division by zero or a read past the
 * vertices.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "system/platform/system_info.h"

namespace {

using MovenaGL::MGLMatrix3x4;
using MovenaGL::MGLVector4;

// Runs the body once on the scalar path and once on the vector path.
class VertexGeometry : public ::testing::TestWithParam<bool> {
 protected:
  // The feature flags are shared by the whole process, so the old value is saved before it is
  // overwritten.
  void SetUp() override {
    saved_ = SSystem::SystemInfo.cpuFeatures;
    SSystem::SystemInfo.cpuFeatures =
        GetParam() ? (SSystem::kCpuFeatureSSE | SSystem::kCpuFeatureSSE2 | SSystem::kCpuFeatureSSE3) : 0;
  }
  // Runs even after a fatal assertion in the test body, so later tests get the real CPU flags
  // back.
  void TearDown() override { SSystem::SystemInfo.cpuFeatures = saved_; }
  uint64_t saved_ = 0;
};

// The 9s in the fourth column must not reach the results: the translation comes from kShift, and
// reading the column as well would shift each coordinate by 9.
const MGLMatrix3x4 kMatrix{{{0.3f, -1.7f, 2.2f, 9}, {1.1f, 0.4f, -0.9f, 9}, {-2.5f, 0.6f, 1.3f, 9}}};
const float kShift[3] = {0.25f, -3.5f, 7.125f};

// 37 is a multiple of neither 2 nor 4, so a loop that takes vertices in such groups has a
// remainder to handle. The w of 5 takes no part in the expected sums.
std::vector<MGLVector4> Cloud() {
  std::vector<MGLVector4> v;
  for (int i = 0; i < 37; ++i) v.push_back({i * 0.37f - 3.1f, 1.0f / (i + 1), i * i * 0.013f, 5.0f});
  return v;
}

TEST_P(VertexGeometry, TransformsMatchTheScalarFormBitForBit) {
  const std::vector<MGLVector4> source = Cloud();
  std::vector<MGLVector4> out(source.size());
  MovenaGL::mglTransformVertexArray(kMatrix, out.data(), source.data(), static_cast<uint32_t>(source.size()), kShift);
  std::vector<float> weights(source.size());
  // Every third weight is zero, starting with the first; those vertices must keep the x and z they
  // were filled with.
  for (size_t i = 0; i < weights.size(); ++i) weights[i] = (i % 3 == 0) ? 0.0f : 0.1f * static_cast<float>(i);
  std::vector<MGLVector4> accumulated(source.size(), MGLVector4{1, 2, 3, 4});
  MovenaGL::mglAccumulateWeightedTransform(kMatrix, accumulated.data(), source.data(), weights.data(),
                                           static_cast<uint32_t>(source.size()), kShift);
  for (size_t i = 0; i < source.size(); ++i) {
    const MGLVector4 &s = source[i];
    // The sum runs from left to right and adds the shift last. Float addition is not associative,
    // so a different order could change the last bit and fail the comparison below.
    float x = kMatrix.m[0][0] * s.x + kMatrix.m[0][1] * s.y + kMatrix.m[0][2] * s.z + kShift[0];
    float y = kMatrix.m[1][0] * s.x + kMatrix.m[1][1] * s.y + kMatrix.m[1][2] * s.z + kShift[1];
    float z = kMatrix.m[2][0] * s.x + kMatrix.m[2][1] * s.y + kMatrix.m[2][2] * s.z + kShift[2];
    EXPECT_EQ(std::memcmp(&out[i].x, &x, 4), 0) << i;
    EXPECT_EQ(std::memcmp(&out[i].y, &y, 4), 0) << i;
    EXPECT_EQ(std::memcmp(&out[i].z, &z, 4), 0) << i;
    const float w = weights[i];
    EXPECT_EQ(accumulated[i].x, w == 0 ? 1.0f : 1.0f + w * x) << i;
    EXPECT_EQ(accumulated[i].z, w == 0 ? 3.0f : 3.0f + w * z) << i;
    EXPECT_EQ(accumulated[i].w, 4.0f);
  }
  // In place.
  std::vector<MGLVector4> inPlace = source;
  // Source and destination are the same array here, so a vertex has to be read in full before it
  // is written. The 12 bytes compared are x, y and z of the first vertex.
  MovenaGL::mglTransformVertexArray(kMatrix, inPlace.data(), inPlace.data(), static_cast<uint32_t>(source.size()), kShift);
  EXPECT_EQ(std::memcmp(inPlace.data(), out.data(), 12), 0);
}

INSTANTIATE_TEST_SUITE_P(ScalarAndVector, VertexGeometry, ::testing::Values(false, true));

TEST(VertexGeometryStrip, StripTrianglesKeepOneWinding) {
  std::vector<uint32_t> indices;
  MovenaGL::mglMakeStripTriangleIndices(indices, 4);
  // Four triangles use 4 + 2 = 6 vertices. Odd triangles swap their last two indices: number 1
  // would be 1, 2, 3 in strip order, which turns the other way, and becomes 1, 3, 2.
  EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));
  std::vector<uint32_t> longer(20, 9);
  MovenaGL::mglMakeStripTriangleIndices(longer, 0);
  EXPECT_EQ(longer, std::vector<uint32_t>(20, 9)) << "n = 0 leaves the array as it was";
}

TEST(VertexGeometryNormals, UnitNormalsAndDegenerateFaces) {
  // Vertices 0-2 a triangle in z = 0, 3-5 collinear, 6 used by no one.
  const std::vector<MGLVector4> p = {{0, 0, 0, 0}, {2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0},
                                     {1, 1, 1, 0}, {2, 2, 1, 0}, {5, 5, 5, 0}};
  const uint32_t indices[] = {0, 1, 2, 3, 4, 5, 0, 1, 99};
  MovenaGL::MGLNormalScratch scratch;
  // Three triangles over seven vertices. The first has the cross product (2, 0, 0) x (0, 3, 0) =
  // (0, 0, 6), scaled to length 1. The collinear one gives zero, which must stay zero instead of
  // being divided by its length, and index 99 lies outside the seven vertices.
  MovenaGL::mglCalculateIndexedNormals(scratch, 3, 7, p.data(), indices);
  ASSERT_EQ(scratch.GetCount(), 7u);
  const MGLVector4 *n = scratch.GetData();
  for (int i : {0, 1, 2}) EXPECT_FLOAT_EQ(n[i].z, 1.0f) << "unit length, whatever the area; index 99 skipped";
  for (int i : {3, 4, 5, 6}) {
    EXPECT_EQ(n[i].x, 0.0f) << i;
    EXPECT_EQ(n[i].y, 0.0f) << i;
    EXPECT_EQ(n[i].z, 0.0f) << i;
  }

  // Strip: four triangles in the plane all face the same way.
  const std::vector<MGLVector4> strip = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0},
                                         {1, 1, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}};
  MovenaGL::mglCalculateStripNormals(scratch, 4, strip.data());
  // The same scratch held seven normals before; its count follows the latest call.
  ASSERT_EQ(scratch.GetCount(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(scratch.GetData()[i].z, -1.0f) << i;

  // A strip without a triangle still has its two vertices, each with a zero normal.
  MovenaGL::MGLNormalScratch two;
  MovenaGL::mglCalculateStripNormals(two, 0, strip.data());
  ASSERT_EQ(two.GetCount(), 2u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(two.GetData()[i].z, 0.0f) << i;
  MovenaGL::MGLTangentScratch twoTangents;
  const float twoUv[] = {0, 0, 1, 1};
  MovenaGL::mglCalculateStripTangents(twoTangents, 0, strip.data(), twoUv);
  EXPECT_EQ(twoTangents.GetCount(), 2u);

  // Takes no indices: the three vertices are used in the order they are stored.
  MovenaGL::mglCalculateFlatNormals(scratch, 1, 3, p.data());
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(scratch.GetData()[i].z, 1.0f) << i;
}

TEST(VertexGeometryTangents, AveragesAndZeroDeterminant) {
  const std::vector<MGLVector4> p = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {3, 3, 3, 0}};
  // Triangle 0: u along x, v along y. Triangle 1: all corners at u = 0.5 (d = 0).
  const float uv[] = {0, 0, 1, 0, 0, 1, 0.5f, 0.5f, 0.5f, 0.5f};
  const uint32_t indices[] = {0, 1, 2, 1, 3, 2};
  const float sameU[] = {0.5f, 0, 0.5f, 1, 0.5f, 2, 0.5f, 3, 0, 0};
  MovenaGL::MGLTangentScratch scratch;
  MovenaGL::mglCalculateIndexedTangents(scratch, 2, 5, p.data(), sameU, indices);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(scratch.GetTangentU()[i].x, 0.0f) << i;
  // Vertex 1 is a corner of both triangles, so its count is 2 although neither adds a tangent.
  EXPECT_EQ(scratch.GetUseCounts()[1], 2u) << "a zero determinant still counts";

  // Triangle 1 has the corners (1, 0), (0.5, 0.5) and (0, 1), which lie on one line: d = -0.5 x 1
  // - (-1 x 0.5) = 0. Vertex 1 therefore gets (1 + 0) / 2 = 0.5, while vertex 0 belongs to
  // triangle 0 alone and keeps 1.
  MovenaGL::mglCalculateIndexedTangents(scratch, 2, 5, p.data(), uv, indices);
  EXPECT_FLOAT_EQ(scratch.GetTangentU()[0].x, 1.0f);
  EXPECT_FLOAT_EQ(scratch.GetTangentV()[0].y, 1.0f);
  EXPECT_FLOAT_EQ(scratch.GetTangentU()[1].x, 0.5f) << "averaged with the zero of the d = 0 triangle";
  EXPECT_EQ(scratch.GetTangentU()[4].x, 0.0f) << "unused vertex: zero, not 0 / 0";
  EXPECT_EQ(scratch.GetTangentV()[4].y, 0.0f);
}

}  // namespace
