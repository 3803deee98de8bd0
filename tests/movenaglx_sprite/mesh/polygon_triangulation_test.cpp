// Ear clipping of polygons: triangle counts, winding and covered area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace {

using MovenaGL::S3DMeshShaper;

// Points in the plane z = 0, four floats each.
std::vector<float> TriangulationTestPoints(const std::vector<std::pair<float, float>> &xy) {
  std::vector<float> points;
  for (const auto &p : xy) points.insert(points.end(), {p.first, p.second, 0.0f, 7.0f});
  return points;
}

std::vector<uint32_t> TriangulationTestRun(const std::vector<float> &points) {
  SSystem::SArray<uint32_t> output, work;
  const uint64_t result =
      S3DMeshShaper::TriangulatePolygon(output, work, points.data(), points.size() / 4);
  EXPECT_EQ(result, output.count);
  return std::vector<uint32_t>(output.items, output.items + output.count);
}

double TriangulationTestArea(const std::vector<float> &points, uint32_t a, uint32_t b, uint32_t c) {
  const double ax = points[a * 4], ay = points[a * 4 + 1];
  const double bx = points[b * 4], by = points[b * 4 + 1];
  const double cx = points[c * 4], cy = points[c * 4 + 1];
  return ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2;
}

double TriangulationTestShoelace(const std::vector<float> &points) {
  const size_t n = points.size() / 4;
  double area = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    area += static_cast<double>(points[i * 4]) * points[j * 4 + 1] -
            static_cast<double>(points[j * 4]) * points[i * 4 + 1];
  }
  return area / 2;
}

TEST(PolygonTriangulation, SquareGivesTwoTrianglesWindingLikeIt) {
  const std::vector<float> square = TriangulationTestPoints({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_EQ(TriangulationTestRun(square), (std::vector<uint32_t>{0, 1, 3, 1, 2, 3}));
  // The same square clockwise: the triangles turn with it.
  const std::vector<float> clockwise = TriangulationTestPoints({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  const std::vector<uint32_t> triangles = TriangulationTestRun(clockwise);
  ASSERT_EQ(triangles.size(), 6u);
  for (size_t t = 0; t < 2; ++t) {
    EXPECT_LT(TriangulationTestArea(clockwise, triangles[t * 3], triangles[t * 3 + 1],
                                    triangles[t * 3 + 2]),
              0);
  }
}

TEST(PolygonTriangulation, TriangleStartsFromTheFarthestCorner) {
  // The centroid is (1/3, 1); corner 2 lies farthest from it.
  EXPECT_EQ(TriangulationTestRun(TriangulationTestPoints({{0, 0}, {1, 0}, {0, 3}})),
            (std::vector<uint32_t>{2, 0, 1}));
}

TEST(PolygonTriangulation, RepeatedCornerIsMerged) {
  const std::vector<uint32_t> triangles =
      TriangulationTestRun(TriangulationTestPoints({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}));
  ASSERT_EQ(triangles.size(), 6u);
  for (uint32_t index : triangles) EXPECT_NE(index, 2u);
}

TEST(PolygonTriangulation, ConcavePolygonsAreCoveredExactly) {
  std::vector<std::pair<float, float>> star;
  for (int i = 0; i < 10; ++i) {
    const double angle = i * 3.14159265358979 / 5;
    const double radius = i % 2 == 0 ? 1.0 : 0.4;
    star.push_back({static_cast<float>(radius * std::cos(angle)),
                    static_cast<float>(radius * std::sin(angle))});
  }
  const struct {
    const char *name;
    std::vector<float> points;
  } cases[] = {
      {"L-shaped hexagon", TriangulationTestPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})},
      {"U shape", TriangulationTestPoints({{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})},
      {"five-pointed star", TriangulationTestPoints(star)},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    const size_t n = row.points.size() / 4;
    const std::vector<uint32_t> triangles = TriangulationTestRun(row.points);
    ASSERT_EQ(triangles.size(), 3 * (n - 2));
    double sum = 0;
    for (size_t t = 0; t < triangles.size(); t += 3) {
      for (size_t k = 0; k < 3; ++k) EXPECT_LT(triangles[t + k], n);
      const double area =
          TriangulationTestArea(row.points, triangles[t], triangles[t + 1], triangles[t + 2]);
      EXPECT_GT(area, 0) << "triangle " << t / 3 << " leaves the polygon or turns over";
      sum += area;
    }
    EXPECT_NEAR(sum, TriangulationTestShoelace(row.points), 1e-5);
  }
}

TEST(PolygonTriangulation, RefusedInputLeavesOutputUntouched) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> nanCorner = {0, 0, 0, 0, 1, 0, 0, 0, 1, nan, 0, 0, 0, 1, 0, 0};
  const std::vector<float> infCorner = {0, 0, 0, 0, inf, 0, 0, 0, 1, 1, 0, 0};
  const std::vector<float> tooMany(4 * (S3DMeshShaper::kMaxPolygonCorners + 1), 0.0f);
  const struct {
    const char *name;
    const std::vector<float> *points;
    uint64_t count;
  } cases[] = {
      {"no corner", &nanCorner, 0},
      {"two corners", &nanCorner, 2},
      {"a corner not a number", &nanCorner, 4},
      {"an infinite corner", &infCorner, 3},
      {"too many corners", &tooMany, S3DMeshShaper::kMaxPolygonCorners + 1},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    SSystem::SArray<uint32_t> output, work;
    output.Add(42);
    EXPECT_EQ(S3DMeshShaper::TriangulatePolygon(output, work, row.points->data(), row.count), 0u);
    ASSERT_EQ(output.count, 1u);
    EXPECT_EQ(output.items[0], 42u);
  }
}

TEST(PolygonTriangulation, SecondCallAppends) {
  const std::vector<float> square = TriangulationTestPoints({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  const std::vector<float> triangle = TriangulationTestPoints({{0, 0}, {1, 0}, {0, 3}});
  SSystem::SArray<uint32_t> output, work;
  EXPECT_EQ(S3DMeshShaper::TriangulatePolygon(output, work, square.data(), 4), 6u);
  EXPECT_EQ(S3DMeshShaper::TriangulatePolygon(output, work, triangle.data(), 3), 9u);
  EXPECT_EQ(std::vector<uint32_t>(output.items, output.items + 9),
            (std::vector<uint32_t>{0, 1, 3, 1, 2, 3, 2, 0, 1}));
}

TEST(PolygonTriangulation, DegeneratePolygonsStillEndWithMinusTwoTriangles) {
  // All corners on one spot (no tolerance to merge with) and a polygon folded onto a line.
  const std::vector<float> spot(4 * 6, 1.0f);
  const std::vector<float> line =
      TriangulationTestPoints({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0.0f}, {1, 0}});
  for (const std::vector<float> *points : {&spot, &line}) {
    const std::vector<uint32_t> triangles = TriangulationTestRun(*points);
    EXPECT_LE(triangles.size(), 12u);
    EXPECT_EQ(triangles.size() % 3, 0u);
    for (uint32_t index : triangles) EXPECT_LT(index, 6u);
  }
}

}  // namespace
