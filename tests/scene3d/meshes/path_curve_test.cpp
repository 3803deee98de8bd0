/*
 * Checks how a path curve is written to a binary block and to base64 text, how both are read back,
 * and how a position is evaluated along it. At makes points, Block turns them into bytes through
 * the curve itself, and the tests then patch bytes at fixed offsets: the tag at 0, the point count
 * at 16, the points from 32 on at 60 bytes apiece. The two readers treat a bad block differently:
 * the text reader empties the curve but keeps the text, whereas the binary reader leaves the
 * earlier points in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "scene3d/items/meshes/data/s3d_path_curve.h"
#include "system/string/base64.h"

namespace path_curve_test {

using MovenaGL::S3DPathCurve;
using Bytes = std::vector<uint8_t>;

// Both control handles sit on the position, so a segment between two such points runs straight.
// Fields not set here stay zero.
S3DPathCurve::Point At(float x, float y, float z) {
  S3DPathCurve::Point p{};
  const float v[3] = {x, y, z};
  std::memcpy(p.position, v, 12);
  std::memcpy(p.inControl, v, 12);
  std::memcpy(p.outControl, v, 12);
  p.sectionScale[0] = p.sectionScale[1] = p.lengthScale = 1;
  p.color = 0xFFFFFFFF;
  return p;
}

// A block as the curve writes it, read back as bytes.
Bytes Block(const std::vector<S3DPathCurve::Point> &points) {
  S3DPathCurve curve;
  EXPECT_TRUE(curve.SetPoints(static_cast<uint32_t>(points.size()), points.data()));
  // A null buffer of size 0 asks for the size needed; the second call must then report exactly
  // that many bytes.
  Bytes out(curve.GetBinary(nullptr, 0));
  EXPECT_EQ(curve.GetBinary(out.data(), static_cast<uint32_t>(out.size())), out.size());
  return out;
}

std::wstring Base64(const Bytes &bytes) {
  SSystem::SString text;
  text.EncodeBase64(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The returned wstring takes its copy of the characters before the local text is destroyed.
  return text.GetWideCharArray();
}

uint32_t Word(const Bytes &b, size_t offset) {
  uint32_t v;
  // memcpy, because an offset into a byte vector need not be aligned for a uint32_t.
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

TEST(PathCurve, BlocksHaveTheirHeaderAndTheirTextReadsBackToTheSamePoints) {
  const Bytes one = Block({At(1, 2, 3)});
  ASSERT_EQ(one.size(), 92u);
  // Word 2 counts the bytes after the first 16 (92 - 16 = 76), and word 4, at byte 16, is the
  // number of points.
  const uint32_t header[8] = {0x300, 0, 76, 0, 1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Word(one, 4 * i), header[i]) << i;

  S3DPathCurve::Point a = At(1, 2, 3), b = At(-4, 5, 6);
  b.twist = 90, b.color = 0x11223344, b.meshIndex = 7, b.sectionScale[1] = 0.5f;
  const Bytes two = Block({a, b});
  ASSERT_EQ(two.size(), 152u);
  S3DPathCurve read;
  read.ReadText(Base64(two).c_str());
  ASSERT_EQ(read.GetPointCount(), 2u);
  // 120 bytes are two points of 60, so the points in memory must have the very layout of the
  // block.
  EXPECT_EQ(std::memcmp(read.GetPoints(), two.data() + 32, 120), 0);
  EXPECT_EQ(std::wstring(read.GetText()), Base64(two));

  S3DPathCurve empty;
  EXPECT_EQ(empty.GetBinary(nullptr, 0), 32u);
  uint32_t head[4] = {9, 9, 9, 9};
  // Exactly 16 bytes may be asked for as the start of the header. The 20 bytes tried below match
  // neither that nor the 152 of the two-point block, so nothing is written.
  EXPECT_EQ(empty.GetBinary(head, 16), 16u);
  EXPECT_EQ(head[0], 0x300u);
  EXPECT_EQ(head[2], 16u);
  EXPECT_EQ(read.GetBinary(head, 20), 0u) << "neither the header nor the whole block";
}

TEST(PathCurve, TextThatIsNotAWholeBlockLeavesNoPointsAndIsKeptAsGiven) {
  const Bytes good = Block({At(1, 0, 0), At(2, 0, 0)});
  Bytes wrongTag = good;
  // Turns the tag 0x300 into 0x200, the low byte being stored first.
  wrongTag[1] = 0x02;
  Bytes overCount = good;
  overCount[16] = 3;
  Bytes huge = good;
  const uint32_t many = 0xFFFFFFFF;
  std::memcpy(huge.data() + 16, &many, 4);
  // The buffer really holds kMaxPoints + 1 points, so a shortage of bytes cannot be the reason for
  // the refusal.
  Bytes tooMany(32 + 60 * (S3DPathCurve::kMaxPoints + 1));
  std::memcpy(tooMany.data(), good.data(), 32);
  const uint32_t over = S3DPathCurve::kMaxPoints + 1;
  std::memcpy(tooMany.data() + 16, &over, 4);
  const Bytes shortBlock(good.begin(), good.begin() + 91);
  const Bytes headerOnly(good.begin(), good.begin() + 32);
  const struct {
    const char *name;
    std::wstring text;
  } rows[] = {
      {"wrong tag", Base64(wrongTag)},
      {"91 bytes", Base64(shortBlock)},
      {"a header alone", Base64(headerOnly)},
      {"more points announced than present", Base64(overCount)},
      {"a count that overflows 32 bits", Base64(huge)},
      {"more points than a curve may hold, all present", Base64(tooMany)},
      {"not base64", L"QUJD*"},
      {"empty", L""},
  };
  for (const auto &row : rows) {
    S3DPathCurve curve;
    // Two good points are loaded first, so that a count of 0 afterwards proves the failed read
    // cleared them.
    curve.ReadText(Base64(good).c_str());
    ASSERT_EQ(curve.GetPointCount(), 2u);
    curve.ReadText(row.text.c_str());
    EXPECT_EQ(curve.GetPointCount(), 0u) << row.name;
    EXPECT_EQ(std::wstring(curve.GetText()), row.text) << row.name;
  }
  S3DPathCurve none;
  none.ReadText(nullptr);
  EXPECT_EQ(none.GetText(), nullptr);
}

TEST(PathCurve, ABinaryBlockIsTakenOnlyWhenItHoldsThePointsItAnnounces) {
  const Bytes good = Block({At(1, 0, 0), At(2, 0, 0), At(3, 0, 0)});
  S3DPathCurve curve;
  EXPECT_EQ(curve.SetBinary(good.data(), static_cast<uint32_t>(good.size())), 212u);
  ASSERT_EQ(curve.GetPointCount(), 3u);
  const struct {
    const char *name;
    uint32_t size;
    uint8_t tagByte;
  } rows[] = {
      {"one byte short of its points", 211, 0x00},
      {"a header cut short", 20, 0x00},
      {"wrong tag", 212, 0x01},
  };
  for (const auto &row : rows) {
    Bytes given = good;
    // 0x00 is already the tag's low byte, so the first two rows fail by their size alone.
    given[0] = row.tagByte;
    EXPECT_EQ(curve.SetBinary(given.data(), row.size), 0u) << row.name;
    EXPECT_EQ(curve.GetPointCount(), 3u) << row.name;
  }
  // More points than a curve may hold, all present.
  Bytes many(32 + 60 * (S3DPathCurve::kMaxPoints + 1));
  std::memcpy(many.data(), good.data(), 32);
  const uint32_t over = S3DPathCurve::kMaxPoints + 1;
  std::memcpy(many.data() + 16, &over, 4);
  EXPECT_EQ(curve.SetBinary(many.data(), static_cast<uint32_t>(many.size())), 0u);
  EXPECT_EQ(curve.GetPointCount(), 3u);
  // Trailing bytes are not used and not counted.
  Bytes longer = good;
  longer.resize(300);
  EXPECT_EQ(curve.SetBinary(longer.data(), 300), 212u);
  EXPECT_EQ(curve.SetBinary(nullptr, 300), 0u);
}

TEST(PathCurve, PointsAreTakenFromTheSegmentHoldingTAndTIsClampedToTheCurve) {
  S3DPathCurve::Point a = At(0, 0, 0), b = At(3, 0, 0), c = At(6, 0, 0);
  // These handles bend the first segment. With two segments t = 0.25 is its middle, giving x = (0
  // + 3 + 6 + 3) / 8 = 1.5 and y = (0 + 9 + 9 + 0) / 8 = 2.25.
  a.outControl[0] = 1, a.outControl[1] = 3;
  b.inControl[0] = 2, b.inControl[1] = 3;
  S3DPathCurve curve;
  ASSERT_TRUE(curve.SetPoints(3, std::vector<S3DPathCurve::Point>{a, b, c}.data()));
  // NaN compares false with every number, so a plain pair of range checks would let it through;
  // the curve's start is expected for it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char *name;
    double t;
    float x, y;
  } rows[] = {
      {"start", 0, 0, 0},
      {"middle of the first segment: (P0 + 3 P1 + 3 P2 + P3) / 8", 0.25, 1.5f, 2.25f},
      {"the second point", 0.5, 3, 0},
      {"the last point", 1, 6, 0},
      {"past the end", 7, 6, 0},
      {"before the start", -2, 0, 0},
      {"not a number", nan, 0, 0},
  };
  for (const auto &row : rows) {
    // Filled with -1 so that the z of 0 checked below shows that Evaluate wrote the array.
    float p[3] = {-1, -1, -1};
    ASSERT_TRUE(curve.Evaluate(p, row.t)) << row.name;
    EXPECT_NEAR(p[0], row.x, 1e-5) << row.name;
    EXPECT_NEAR(p[1], row.y, 1e-5) << row.name;
    EXPECT_EQ(p[2], 0) << row.name;
  }
  // Eight points fill the array exactly: t = 1 must not reach for a ninth.
  std::vector<S3DPathCurve::Point> eight;
  for (int i = 0; i < 8; ++i) eight.push_back(At(static_cast<float>(i), 0, 0));
  ASSERT_TRUE(curve.SetPoints(8, eight.data()));
  float end[3] = {};
  ASSERT_TRUE(curve.Evaluate(end, 1));
  EXPECT_EQ(end[0], 7);

  S3DPathCurve single;
  // One point makes no segment: Evaluate must report failure and leave the output untouched.
  ASSERT_TRUE(single.SetPoints(1, &a));
  float p[3] = {-1, -1, -1};
  EXPECT_FALSE(single.Evaluate(p, 0.5));
  EXPECT_EQ(p[0], -1);
}

}  // namespace path_curve_test
