// Lightning paths: joints, parameters, the wave and the jitter, and dropping old segments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace {

using LightningContext = MovenaGL::S3DMeshShaper::ThunderContext;
using MovenaGL::S3DMeshShaper;

std::vector<double> ThunderParamsOf(const LightningContext &context) {
  return std::vector<double>(context.params.items, context.params.items + context.params.count);
}

TEST(LightningPath, JointsAndParametersOfAStraightPath) {
  const S3DMeshShaper::ThunderParams still{0, 1, 0, 10};
  LightningContext context;
  int32_t seed = 5;
  const double origin[3] = {0, 0, 0};
  ASSERT_TRUE(context.Begin(seed, origin, still));
  EXPECT_EQ(ThunderParamsOf(context), (std::vector<double>{0}));
  EXPECT_EQ(context.segmentCounter, 1u);

  const double two[3] = {2, 0, 0};
  ASSERT_TRUE(context.AddPoint(seed, two, still));
  EXPECT_EQ(ThunderParamsOf(context), (std::vector<double>{0, 1.5, 2}));
  EXPECT_EQ(context.segmentCounter, 2u);
  // Without amplitudes the joints lie on the segment at k / n.
  ASSERT_EQ(context.points.count, 3u);
  EXPECT_EQ(context.points.items[1].x, 1.0f);
  EXPECT_EQ(context.points.items[2].x, 2.0f);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(context.points.items[i].y, 0.0f);
    EXPECT_EQ(context.points.items[i].z, 0.0f);
    EXPECT_EQ(context.points.items[i].w, 0.0f);
  }

  // An oblique segment of 4 joints, then one of a hundred joint lengths (16 joints at most),
  // then one shorter than half a joint (still one joint).
  const double oblique[3] = {2, 3, 4};      // length 5: llround(5) joints
  const double far[3] = {2, 3, 104};        // length 100
  const double near[3] = {2, 3, 104.3};     // length 0.3
  ASSERT_TRUE(context.AddPoint(seed, oblique, still));
  ASSERT_EQ(context.points.count, 8u);
  for (uint32_t k = 1; k <= 5; ++k) {
    const MovenaGL::MGLVector4 &p = context.points.items[2 + k];
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(p.y, 3.0f * k / 5, 1e-5f);
    EXPECT_NEAR(p.z, 4.0f * k / 5, 1e-5f);
    EXPECT_DOUBLE_EQ(context.params.items[2 + k], 2.0 + k / 5.0);
  }
  ASSERT_TRUE(context.AddPoint(seed, far, still));
  EXPECT_EQ(context.points.count, 8u + 16u);
  EXPECT_DOUBLE_EQ(context.params.items[8], 3.0 + 1.0 / 16);
  ASSERT_TRUE(context.AddPoint(seed, near, still));
  EXPECT_EQ(context.points.count, 25u);
  EXPECT_NEAR(context.points.items[24].z, 104.3f, 1e-4f);
  EXPECT_EQ(context.segmentCounter, 5u);

  // A point closer than 1e-7 is ignored altogether.
  ASSERT_TRUE(context.AddPoint(seed, near, still));
  EXPECT_EQ(context.points.count, 25u);
  EXPECT_EQ(context.segmentCounter, 5u);
}

TEST(LightningPath, DroppingSegments) {
  const S3DMeshShaper::ThunderParams still{0, 1, 0, 10};
  LightningContext context;
  int32_t seed = 1;
  const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
  context.Begin(seed, a, still);
  context.AddPoint(seed, b, still);
  context.DropSegments(1);
  EXPECT_EQ(ThunderParamsOf(context), (std::vector<double>{0.5, 1}));
  EXPECT_EQ(context.segmentCounter, 1u);
  ASSERT_EQ(context.points.count, 2u);
  EXPECT_EQ(context.points.items[0].x, 1.0f) << "the points move down with their parameters";
  EXPECT_EQ(context.points.items[1].x, 2.0f);

  // More than the counter is limited to it: the newest point stays, at parameter 0.
  context.DropSegments(1000);
  EXPECT_EQ(ThunderParamsOf(context), (std::vector<double>{0}));
  ASSERT_EQ(context.points.count, 1u);
  EXPECT_EQ(context.points.items[0].x, 2.0f);
  EXPECT_EQ(context.segmentCounter, 0u);
  // A path with only its first point loses it: every parameter lies below the limit.
  context.Begin(seed, a, still);
  context.DropSegments(7);
  EXPECT_EQ(context.params.count, 0u);
  EXPECT_EQ(context.points.count, 0u);
  EXPECT_EQ(context.segmentCounter, 0u);

  // The counter after a drop keeps numbering the new segments.
  context.Begin(seed, a, still);
  context.AddPoint(seed, b, still);
  const double c[3] = {2, 2, 0};
  context.AddPoint(seed, c, still);
  context.DropSegments(2);
  EXPECT_EQ(ThunderParamsOf(context), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(context.segmentCounter, 1u);
}

TEST(LightningPath, SeedDrivesTheWaveAndJitter) {
  const S3DMeshShaper::ThunderParams wild{0.25, 0.5, 2, 1.5};
  const double a[3] = {0, 0, 0}, b[3] = {3, 1, -2}, c[3] = {6, -1, 0};
  auto build = [&](int32_t seed, LightningContext &context) {
    context.Begin(seed, a, wild);
    context.AddPoint(seed, b, wild);
    context.AddPoint(seed, c, wild);
    return seed;
  };
  LightningContext first, second, other;
  const int32_t endFirst = build(-77, first);
  const int32_t endSecond = build(-77, second);
  build(78, other);
  EXPECT_EQ(endFirst, endSecond);
  ASSERT_EQ(first.points.count, second.points.count);
  EXPECT_EQ(std::memcmp(first.points.items, second.points.items,
                        first.points.count * sizeof(MovenaGL::MGLVector4)),
            0);
  EXPECT_NE(std::memcmp(first.points.items + 1, other.points.items + 1,
                        (first.points.count - 1) * sizeof(MovenaGL::MGLVector4)),
            0);

  // The first draws: x <- x * 251 + 9685387 modulo 2^32, read as signed, times 2^-31.
  LightningContext context;
  int32_t seed = 0;
  const S3DMeshShaper::ThunderParams unit{0, 1, 1, 1};
  context.Begin(seed, a, unit);
  EXPECT_EQ(context.waveTargetA, 9685387.0 / 2147483648.0);
  const uint32_t second32 = 9685387u * 251u + 9685387u;
  EXPECT_EQ(context.waveTargetB, static_cast<int32_t>(second32) / 2147483648.0);
  // Wrapping past 2^31 is arithmetic modulo 2^32, not an overflow.
  seed = std::numeric_limits<int32_t>::max();
  context.Begin(seed, a, unit);
  const uint32_t wrapped = 0x7FFFFFFFu * 251u + 9685387u;
  EXPECT_EQ(context.waveTargetA, static_cast<int32_t>(wrapped) / 2147483648.0);
}

TEST(LightningPath, OffsetsArePerpendicularToTheSegment) {
  // A long wave length keeps the wave at its previous offset: every joint stands off the
  // segment by the same sideways vector.
  const S3DMeshShaper::ThunderParams wave{0, 1, 3, 1e6};
  LightningContext context;
  int32_t seed = 99;
  const double a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
  context.Begin(seed, a, wave);
  context.AddPoint(seed, b, wave);
  const double d[3] = {3, 4, 0};
  ASSERT_EQ(context.points.count, 6u);
  for (uint32_t k = 1; k <= 5; ++k) {
    const MovenaGL::MGLVector4 &p = context.points.items[k];
    const double off[3] = {p.x - (a[0] + d[0] * k / 5), p.y - (a[1] + d[1] * k / 5),
                           p.z - (a[2] + d[2] * k / 5)};
    EXPECT_NEAR(off[0] * d[0] + off[1] * d[1] + off[2] * d[2], 0.0, 1e-4) << k;
    const double length = std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]);
    EXPECT_GT(length, 1e-3) << k;
    EXPECT_LE(length, 3 * std::sqrt(2.0) + 1e-4) << k;
    const MovenaGL::MGLVector4 &firstJoint = context.points.items[1];
    EXPECT_NEAR(off[0], firstJoint.x - (a[0] + d[0] / 5), 1e-4) << k;
    EXPECT_NEAR(off[1], firstJoint.y - (a[1] + d[1] / 5), 1e-4) << k;
    EXPECT_NEAR(off[2], firstJoint.z - (a[2] + d[2] / 5), 1e-4) << k;
  }
}

TEST(LightningPath, DegenerateParametersGiveFinitePoints) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char *name;
    S3DMeshShaper::ThunderParams params;
    uint32_t joints;  // joints of a segment of length 5
  } cases[] = {
      {"joint length 0", {0.5, 0, 1, 2}, 16},
      {"joint length below 0", {0.5, -2, 1, 2}, 1},
      {"joint length NaN", {0.5, nan, 1, 2}, 1},
      {"joint length infinite", {0.5, std::numeric_limits<double>::infinity(), 1, 2}, 1},
      {"wave length 0", {0.5, 1, 1, 0}, 5},
      {"wave length below 0", {0.5, 1, 1, -3}, 5},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    LightningContext context;
    int32_t seed = 1234;
    const double a[3] = {0, 0, 0}, b[3] = {0, 5, 0};
    context.Begin(seed, a, row.params);
    context.AddPoint(seed, b, row.params);
    ASSERT_EQ(context.points.count, 1 + row.joints);
    for (uint32_t i = 0; i < context.points.count; ++i) {
      EXPECT_TRUE(std::isfinite(context.points.items[i].x) &&
                  std::isfinite(context.points.items[i].y) &&
                  std::isfinite(context.points.items[i].z))
          << i;
    }
  }
}

}  // namespace
