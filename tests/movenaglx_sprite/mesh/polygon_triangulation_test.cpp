// Ear clipping of polygons: triangle counts, winding and covered area.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace {

using MovenaGL::S3DMeshShaper;

// Points in the plane z = 0, four floats each.
std::vector<float> TriangulationTestPoints(const std::vector<std::pair<float, float>> &xy) {
  std::vector<float> points;
  // The fourth float is a non-zero 7 that neither the area helpers nor the plain walk reads, so a
  // triangulation that let it in could show up as a difference.
  for (const auto &p : xy) points.insert(points.end(), {p.first, p.second, 0.0f, 7.0f});
  return points;
}

std::vector<uint32_t> TriangulationTestRun(const std::vector<float> &points) {
  SSystem::SArray<uint32_t> output, work;
  const uint64_t result =
      S3DMeshShaper::TriangulatePolygon(output, work, points.data(), points.size() / 4);
  // The result is the length of the whole output after the call. It equals the number of indices
  // added only because the output starts empty here.
  EXPECT_EQ(result, output.count);
  return std::vector<uint32_t>(output.items, output.items + output.count);
}

// Signed area from half the cross product of two edges, positive when a, b, c run
// counterclockwise: (0,0), (1,0), (0,1) gives 0.5 and the reverse order -0.5.
double TriangulationTestArea(const std::vector<float> &points, uint32_t a, uint32_t b, uint32_t c) {
  const double ax = points[a * 4], ay = points[a * 4 + 1];
  const double bx = points[b * 4], by = points[b * 4 + 1];
  const double cx = points[c * 4], cy = points[c * 4 + 1];
  return ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2;
}

// Signed area of the whole polygon, with the last corner joined back to the first. The
// counterclockwise unit square sums 0 + 1 + 1 + 0 and gives 1.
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
  // All four corners are equally far from the centroid, and the first one wins the tie. Ear 0 is
  // written with its next corner 1 and previous corner 3; what remains is 1, 2, 3.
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

// The squared distances from the centroid are about 1.11, 1.44 and 4.11. From corner 2 the next
// corner wraps round to 0 and the previous one is 1, hence 2, 0, 1.
TEST(PolygonTriangulation, TriangleStartsFromTheFarthestCorner) {
  // The centroid is (1/3, 1); corner 2 lies farthest from it.
  EXPECT_EQ(TriangulationTestRun(TriangulationTestPoints({{0, 0}, {1, 0}, {0, 3}})),
            (std::vector<uint32_t>{2, 0, 1}));
}

TEST(PolygonTriangulation, RepeatedCornerIsMerged) {
  const std::vector<uint32_t> triangles =
      TriangulationTestRun(TriangulationTestPoints({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}));
  // Merging leaves four corners and so two triangles. It is the later corner of the equal pair, 2,
  // that goes, because each corner is compared with the one before it.
  ASSERT_EQ(triangles.size(), 6u);
  for (uint32_t index : triangles) EXPECT_NE(index, 2u);
}

TEST(PolygonTriangulation, ConcavePolygonsAreCoveredExactly) {
  std::vector<std::pair<float, float>> star;
  for (int i = 0; i < 10; ++i) {
    const double angle = i * 3.14159265358979 / 5;
    // Even corners are the tips and odd ones the notches, so every second corner is reflex.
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
    // A polygon of n corners splits into n - 2 triangles: 12 indices for the hexagon, 18 for the U
    // and 24 for the star.
    ASSERT_EQ(triangles.size(), 3 * (n - 2));
    double sum = 0;
    for (size_t t = 0; t < triangles.size(); t += 3) {
      for (size_t k = 0; k < 3; ++k) EXPECT_LT(triangles[t + k], n);
      const double area =
          TriangulationTestArea(row.points, triangles[t], triangles[t + 1], triangles[t + 2]);
      // All the cases run counterclockwise, so each triangle must have positive area. The sum
      // alone would not do, since a triangle turned over can cancel against an overlap.
      EXPECT_GT(area, 0) << "triangle " << t / 3 << " leaves the polygon or turns over";
      sum += area;
    }
    EXPECT_NEAR(sum, TriangulationTestShoelace(row.points), 1e-5);
  }
}

TEST(PolygonTriangulation, RefusedInputLeavesOutputUntouched) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The NaN is the y of the third corner, so the rows with counts 0 and 2 end before it and are
  // refused for their count.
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
    // An entry already in the output tells an untouched array from a cleared one. A refusal
    // returns 0 even though the output still holds this entry.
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
  // The second result counts both polygons, 6 + 3. The new indices refer to the triangle's own
  // points and are not shifted past the square's.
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
    // Six corners give at most four triangles, 12 indices. This is only an upper bound; beyond it
    // the indices must form whole triangles and stay in range.
    EXPECT_LE(triangles.size(), 12u);
    EXPECT_EQ(triangles.size() % 3, 0u);
    for (uint32_t index : triangles) EXPECT_LT(index, 6u);
  }
}

// The plain walk the triangulation must agree with: every pass takes the centroid (summed in
// double), the farthest corner and the free ears by looking at every remaining corner.
std::vector<uint32_t> TriangulationByWalking(const std::vector<float> &points) {
  // The vector helpers work in float. The result is compared index for index, so a change of
  // precision here could tip a close comparison and select another corner.
  struct V {
    float x, y, z;
  };
  const uint32_t n = static_cast<uint32_t>(points.size() / 4);
  auto at = [&](uint32_t i) { return V{points[i * 4], points[i * 4 + 1], points[i * 4 + 2]}; };
  auto sub = [](V a, V b) { return V{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto cross = [](V a, V b) { return V{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
  auto dot = [](V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  auto length = [&](V a) { return std::sqrt(dot(a, a)); };
  SSystem::SArray<uint32_t> work;
  // The remaining corners form a ring with two entries each, the previous corner at 2i and the
  // next at 2i + 1. With four corners, corner 0 holds 3 and 1. IsEarBlocked is given this same
  // array.
  work.SetLength(2 * n);
  for (uint32_t i = 0; i < n; ++i) {
    work.items[2 * i] = i == 0 ? n - 1 : i - 1;
    work.items[2 * i + 1] = i == n - 1 ? 0 : i + 1;
  }
  auto prev = [&](uint32_t i) { return work.items[2 * i]; };
  auto next = [&](uint32_t i) { return work.items[2 * i + 1]; };
  // Joins the two neighbours and marks the corner as gone through its previous link. That mark has
  // to come last, because both lines above it still read prev(i).
  auto remove = [&](uint32_t i) {
    work.items[2 * prev(i) + 1] = next(i);
    work.items[2 * next(i)] = prev(i);
    work.items[2 * i] = 0xFFFFFFFFu;
  };
  // Cross product of the edges to the two neighbours. For a counterclockwise convex corner it
  // points down, but the normal is summed from the same vectors, so only their agreement matters.
  auto corner = [&](uint32_t i) { return cross(sub(at(prev(i)), at(i)), sub(at(next(i)), at(i))); };
  V low = at(0), high = at(0);
  for (uint32_t i = 1; i < n; ++i) {
    const V p = at(i);
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  // A thousandth of the bounding box diagonal, about 0.0014 for the unit square. With all corners
  // on one spot it is 0, and the strict comparison below then merges nothing.
  const float tolerance = 0.001f * length(sub(high, low));
  V normal{0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    const V e = corner(i);
    const float l = length(e);
    // Each corner adds a vector of length one, so long edges carry no extra weight; in the L shape
    // five convex corners outweigh one reflex. Corners with no area are skipped, as they would
    // divide by zero.
    if (l > 0) normal = {normal.x + e.x / l, normal.y + e.y / l, normal.z + e.z / l};
  }
  uint32_t remaining = n;
  for (uint32_t i = 0; i < n && remaining > 2; ++i) {
    // The previous corner is the last one kept, so in a run of close corners each is measured
    // against the survivor. Corner 0 is measured against the end of the ring.
    if (length(sub(at(prev(i)), at(i))) < tolerance) {
      remove(i);
      --remaining;
    }
  }
  auto free = [&](uint32_t i) {
    const V e = corner(i);
    const float ear[3] = {e.x, e.y, e.z};
    // The answer depends on the current links, so a corner that is blocked now may become free
    // once others are clipped.
    return !S3DMeshShaper::IsEarBlocked(i, work, ear, points.data(), tolerance);
  };
  // Zero counts as convex, so corners on a straight line can be clipped too.
  auto convex = [&](uint32_t i) { return dot(normal, corner(i)) >= 0; };
  std::vector<uint32_t> out;
  while (remaining > 2) {
    double sum[3] = {0, 0, 0};
    for (uint32_t i = 0; i < n; ++i) {
      if (prev(i) == 0xFFFFFFFFu) continue;
      sum[0] += at(i).x, sum[1] += at(i).y, sum[2] += at(i).z;
    }
    const V c{static_cast<float>(sum[0] / remaining), static_cast<float>(sum[1] / remaining),
              static_cast<float>(sum[2] / remaining)};
    uint32_t v = 0;
    double farthest = -1;
    for (uint32_t i = 0; i < n; ++i) {
      if (prev(i) == 0xFFFFFFFFu) continue;
      const V d = sub(at(i), c);
      const double distance = double{d.x} * d.x + double{d.y} * d.y + double{d.z} * d.z;
      // The strict comparison keeps the lowest index on a tie, and starting from -1 lets a
      // remaining corner be chosen even when every distance is 0.
      if (distance > farthest) farthest = distance, v = i;
    }
    const uint32_t a = prev(v), b = next(v);
    // Looks through the ring beyond v and its two neighbours. If nothing there is free it gives v
    // back, blocked or not, so every pass removes a corner and the outer loop ends.
    auto around = [&]() {
      for (uint32_t w = next(b); w != a; w = next(w)) {
        if (convex(w) && free(w)) return w;
      }
      return v;
    };
    uint32_t u = v;
    if (convex(v)) {
      // The farthest corner comes first, then its next, then its previous neighbour, then the rest
      // of the ring. The order decides which triangles come out.
      u = free(v) ? v : convex(b) && free(b) ? b : convex(a) && free(a) ? a : around();
    } else {
      u = around();
    }
    // Both neighbours are read before u is unlinked, since remove overwrites its previous link.
    uint32_t candidate = next(u), pending = prev(u);
    bool hasPending = true;
    out.insert(out.end(), {u, candidate, pending});
    remove(u);
    if (--remaining < 3) break;
    // Clips on from the gap, alternating between its two sides without a new centroid. In a convex
    // pentagon with every ear free, starting at 0, this gives (0,1,4), (1,2,4), (4,2,3).
    while (remaining > 2) {
      if (prev(candidate) == 0xFFFFFFFFu) break;
      const bool isConvex = convex(candidate);
      if (!free(candidate)) {
        // A blocked candidate hands over to the other side once. If that is blocked as well, the
        // next pass starts from a new centroid.
        if (!hasPending) break;
        candidate = pending;
        hasPending = false;
        continue;
      }
      const uint32_t k = candidate, after = next(k), before = prev(k);
      // Unlike the first ear's search, this step also takes free reflex corners. Their neighbours
      // are written in the opposite order, so that the triangle still winds with the polygon's
      // normal.
      if (isConvex) {
        out.insert(out.end(), {k, after, before});
      } else {
        out.insert(out.end(), {k, before, after});
      }
      remove(k);
      --remaining;
      // After a switch to the other side only one more ear is clipped before a new pass begins.
      if (!hasPending) break;
      candidate = pending;
      pending = after;
    }
  }
  return out;
}

// Polygons of every sort, from one seed: convex and star-shaped rings, random corners that
// cross themselves everywhere, combs and spirals with deep pockets, a star tilted out of its
// plane, random corners in a cube, a star far from the origin, and a square with repeated and
// collinear corners.
std::vector<float> TriangulationTestShape(int kind, uint32_t n, uint32_t seed) {
  // The convex ring, comb, spiral and far star draw no random numbers, so for them the seed
  // changes nothing.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> points;
  const double tau = 6.283185307179586;
  for (uint32_t i = 0; i < n; ++i) {
    const double t = tau * i / n;
    float x = 0, y = 0, z = 0;
    switch (kind) {
      case 0:  // convex ring
        x = static_cast<float>(std::cos(t)), y = static_cast<float>(std::sin(t));
        break;
      case 1: {  // star-shaped, random radii
        const double r = 0.3 + 0.7 * unit(random);
        x = static_cast<float>(r * std::cos(t)), y = static_cast<float>(r * std::sin(t));
        break;
      }
      case 2:  // random corners: the polygon crosses itself everywhere
        x = unit(random), y = unit(random);
        break;
      case 3: {  // comb: teeth of depth 1 on a base
        const uint32_t teeth = std::max<uint32_t>(1, n / 4);
        const uint32_t k = i / 4, phase = i % 4;
        // Corners left over after the last full tooth run back beneath the comb. With n = 9 there
        // are two teeth, and corner 8 lands at (2, -1).
        if (i >= 4 * teeth) {
          x = static_cast<float>(teeth) * (1.0f - static_cast<float>(i - 4 * teeth) / (n - 4 * teeth + 1)), y = -1;
        } else {
          x = static_cast<float>(k) + (phase >= 2 ? 0.5f : 0.0f), y = phase == 1 || phase == 2 ? 1.0f : 0.0f;
        }
        break;
      }
      case 4: {  // double spiral
        const uint32_t half = n / 2;
        // s rises towards 1 on the way out and falls to 0 on the way back, which runs 0.15 further
        // out. Four turns widen the radius by 2, so neighbouring turns lie 0.5 apart.
        const double s = i < half ? static_cast<double>(i) / half : static_cast<double>(n - 1 - i) / half;
        const double r = 0.2 + 2 * s + (i < half ? 0.0 : 0.15);
        x = static_cast<float>(r * std::cos(4 * tau * s)), y = static_cast<float>(r * std::sin(4 * tau * s));
        break;
      }
      case 5: {  // star tilted out of the plane, a little uneven
        const double r = i % 2 == 0 ? 1.0 : 0.5;
        const double px = r * std::cos(t), py = r * std::sin(t);
        // The factors 0.8 and 0.6 turn the star about the x axis without stretching it, and the
        // random part lifts corners up to 0.01 off that plane.
        x = static_cast<float>(px), y = static_cast<float>(py * 0.8), z = static_cast<float>(py * 0.6 + 0.01 * unit(random));
        break;
      }
      case 6:  // random corners in a cube: no plane at all
        x = unit(random), y = unit(random), z = unit(random);
        break;
      case 7:  // a small star far from the origin, where floats are coarse
        // Neighbouring floats are 1/128 apart near 1e5 and 1/32 near 3e5, so the corners of this
        // star are visibly rounded.
        x = static_cast<float>(1e5 + (i % 2 == 0 ? 1.0 : 0.4) * std::cos(t)),
        y = static_cast<float>(-3e5 + (i % 2 == 0 ? 1.0 : 0.4) * std::sin(t));
        break;
      default: {  // square with repeated and collinear corners on its sides
        // Integer division picks the side and the remainder gives the place along it. With n = 9,
        // corner 4 gives 16 / 9 = 1 and 7/9, the point (1, 7/9).
        const uint32_t side = i * 4 / n;
        const float f = static_cast<float>(i * 4 % n) / n;
        // About one corner in five falls back to the start of its side, which produces the
        // repeats.
        const float s = random() % 5 == 0 ? 0.0f : f;
        x = side == 0 ? s : side == 1 ? 1 : side == 2 ? 1 - s : 0;
        y = side == 0 ? 0 : side == 1 ? s : side == 2 ? 1 : 1 - s;
        break;
      }
    }
    points.insert(points.end(), {x, y, z, 0.0f});
  }
  return points;
}

TEST(PolygonTriangulation, FindsTheTrianglesOfThePlainWalk) {
  // Indexed by kind, so the order must follow the cases of TriangulationTestShape; the ninth name
  // belongs to its default case.
  const char *const names[] = {"convex", "star", "random", "comb", "spiral", "tilted", "cube", "far", "collinear"};
  for (int kind = 0; kind < 9; ++kind) {
    for (uint32_t n : {4u, 5u, 9u, 17u, 64u, 203u, 320u}) {
      for (uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(std::string(names[kind]) + " n=" + std::to_string(n) + " seed=" + std::to_string(seed));
        const std::vector<float> points = TriangulationTestShape(kind, n, seed);
        // Order counts as well as content: the same triangles listed from another corner or in
        // another sequence fail.
        ASSERT_EQ(TriangulationTestRun(points), TriangulationByWalking(points));
      }
    }
  }
}

TEST(PolygonTriangulation, SixteenThousandRandomCornersTakeUnderASecond) {
  const std::vector<float> points = TriangulationTestShape(2, 16384, 7);
  // The clock starts after the points are built, but it does include copying the indices out.
  const auto start = std::chrono::steady_clock::now();
  const std::vector<uint32_t> triangles = TriangulationTestRun(points);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Corners closer than the tolerance are merged first; the rest all go into triangles.
  EXPECT_EQ(triangles.size() % 3, 0u);
  // More than 16,000 triangles means that fewer than 382 corners may be lost to merging.
  EXPECT_GT(triangles.size(), 3u * 16000);
  EXPECT_LE(triangles.size(), 3u * (16384 - 2));
  EXPECT_LT(seconds, 1.0) << "16,384 corners took " << seconds << " s";
}

}  // namespace
