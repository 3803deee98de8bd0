// Animations: the time base (loops, round trips, segment tables), the Bezier curves of each
// class, rotation toward a direction, and the saved bodies with their malformed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/scene/animation/s3d_bezier_point.h"
#include "scene3d/scene/animation/s3d_scene_bezier.h"
#include "scene3d/scene/graph/s3d_rotate_to_direction.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "allocation_probe.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DScene;
using scene_test::ExpectNear3;

// Drives animation timers by hand and checks the parameter they derive, what the curve classes
// write to a space or its block, and the bytes their bodies save and load. A tick enters through
// OnTimer, which advances the stored time and passes the parameter to ApplyProgress; the probe
// overrides that call so the time base shows apart from any curve, while most curve tests call
// ApplyProgress directly. Targets are saved by name, so a test that saves one must install a
// NamingMapper in the thread's local storage first.
class SceneAnimation : public scene_test::SceneTest {};

// Records the parameters it is given.
class ProbeAnimation : public S3DScene::Animation {
 public:
  std::vector<double> seen;
  void ApplyProgress(S3DScene *, S3DScene::SpaceInfo *, double x) override { seen.push_back(x); }
};

// The steps of a row run in order on one animation, so time and loops carry over. In "one loop"
// 250 of 1000 gives 0.25; the next 800 takes the time to 1050, so the parameter is held at 1 and
// the animation is finished.
TEST_F(SceneAnimation, TimeBaseTurnsElapsedTimeIntoTheParameter) {
  struct Step {
    uint32_t elapsed;
    double x;
    bool finished;
  };
  struct Row {
    const char *name;
    uint32_t duration, mode;
    int32_t loops;
    // Each entry is the length of one segment, and the segments get equal shares of the parameter
    // whatever their lengths. With {100, 300} a time of 250 lies halfway through the second,
    // giving 0.5 + 0.5 x 150 / 300 = 0.75.
    std::vector<uint32_t> segments;
    std::vector<Step> steps;
  } rows[] = {
      {"duration 0 forward", 0, 0, 1, {}, {{5, 1.0, true}}},
      {"duration 0 round trip", 0, 1, 1, {}, {{5, 0.0, true}}},
      {"one loop", 1000, 0, 1, {}, {{250, 0.25, false}, {800, 1.0, true}}},
      {"endless", 1000, 0, -1, {}, {{1000, 0.0, false}, {1300, 0.3, false}}},
      {"round trip", 1000, 1, 1, {}, {{250, 0.5, false}, {250, 1.0, false}, {250, 0.5, false}, {250, 0.0, true}}},
      // An odd period turns at its halved middle: the parameter never passes 1.
      {"round trip of an odd period", 3, 1, 1, {}, {{1, 2.0 / 3, false}, {1, 2.0 / 3, false}}},
      {"segments", 400, 0, 1, {100, 300}, {{50, 0.25, false}, {50, 0.5, false}, {150, 0.75, false}}},
      // Past a table that ends early the time left is measured against the whole period.
      {"segments ending before the period", 400, 0, 1, {100}, {{250, 150.0 / 400, false}}},
      {"no loops left", 1000, 0, 0, {}, {{10, 1.0, true}}},
      {"three loops in one step", 100, 0, 3, {}, {{250, 0.5, false}, {49, 0.99, false}, {1, 1.0, true}}},
      {"all loops passed in one step", 100, 0, 3, {}, {{1000, 1.0, true}}},
      // A count below -1 never reaches 0: the animation runs on.
      {"count below -1", 100, 0, -2, {}, {{350, 0.5, false}, {100, 0.5, false}}},
  };
  for (const Row &row : rows) {
    ProbeAnimation animation;
    animation.duration_ = row.duration;
    animation.mode_ = row.mode;
    animation.loops_ = row.loops;
    animation.segments_ = row.segments;
    S3DScene::Space space;
    for (const Step &step : row.steps) {
      const bool finished = animation.OnTimer(nullptr, &space, step.elapsed);
      ASSERT_FALSE(animation.seen.empty()) << row.name;
      EXPECT_NEAR(animation.seen.back(), step.x, 1e-12) << row.name << " after " << step.elapsed;
      EXPECT_EQ(finished, step.finished) << row.name;
    }
  }
}

// A restored body may hold any time and count: one update settles it at once, and a count
// far below -1 is held at the lowest count instead of overflowing.
TEST_F(SceneAnimation, RestoredExtremeCountsSettleInOneUpdate) {
  // With a period of 1, this update passes 4294967295 loops. Subtracting them from -2147483647
  // would leave the int32_t range, so the count stops at its minimum. No part of a period is left
  // over, so the time is 0.
  ProbeAnimation endless;
  endless.duration_ = 1;
  endless.loops_ = std::numeric_limits<int32_t>::min() + 1;
  endless.time_ = 0;
  EXPECT_FALSE(endless.OnTimer(nullptr, nullptr, std::numeric_limits<uint32_t>::max()));
  EXPECT_EQ(endless.loops_, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(endless.time_, 0u);

  // Here the loops run out first: 2147483647 periods of 1 are taken off, the count reaches 0, and
  // the unused time stays in time_: 4294967295 - 2147483647 = 2147483648, which is 0x80000000.
  ProbeAnimation many;
  many.duration_ = 1;
  many.loops_ = std::numeric_limits<int32_t>::max();
  many.time_ = 0;
  EXPECT_TRUE(many.OnTimer(nullptr, nullptr, std::numeric_limits<uint32_t>::max()));
  EXPECT_EQ(many.loops_, 0);
  EXPECT_EQ(many.time_, 0x80000000u);
  ASSERT_FALSE(many.seen.empty());
  EXPECT_EQ(many.seen.back(), 1.0);
}

TEST_F(SceneAnimation, TargetlessAnimationDrivesTheRunningSpace) {
  S3DScene::Space space;
  // The test does not delete move. Timers start with the delete-when-done flag set, so the pointer
  // must not be used after the update that finishes it.
  auto *move = new S3DScene::MoveBezier;
  move->duration_ = 100;
  // Control points evenly spaced along x make the cubic run at an even speed, x = 3t, so half the
  // duration gives 1.5 and the end gives 3.
  for (int i = 0; i < 4; ++i) move->points_.insert(move->points_.end(), {1.0 * i, 2.0, 3.0});
  space.AddTimer(move);
  space.Update(nullptr, 50);
  ExpectNear3(space.GetPosition(), {1.5, 2, 3});
  space.Update(nullptr, 50);
  ExpectNear3(space.GetPosition(), {3, 2, 3});
  EXPECT_EQ(space.Timers().count, 0u);
}

TEST_F(SceneAnimation, TargetOwnerIsHeldWeakly) {
  ProbeAnimation animation;
  {
    S3DScene::Item item;
    animation.SetTarget(&item);
    EXPECT_EQ(animation.GetTarget(), &item.Info());
  }
  EXPECT_EQ(animation.GetTarget(), nullptr);
}

TEST_F(SceneAnimation, BezierSegmentsAndEndpoints) {
  // The parameter is stretched over the segments: with two, 0.75 becomes 1.5, which is segment 1
  // at t = 0.5. An exact boundary belongs to the earlier segment, so 0.5 is segment 0 at t = 1.
  // Outside 0 to 1 the segment is clamped but t is not: 1.5 gives segment 1 at t = 2.
  struct Row {
    uint64_t segments;
    double x;
    uint32_t segment;
    double t;
  } rows[] = {{2, 0.5, 0, 1.0}, {2, 0.75, 1, 0.5}, {2, -1.0, 0, -2.0}, {2, 1.5, 1, 2.0}, {1, 0.3, 0, 0.3}};
  for (const Row &row : rows) {
    double t = 0;
    EXPECT_EQ(MovenaGL::SceneBezierSegment(row.segments, row.x, &t), row.segment) << row.x;
    EXPECT_NEAR(t, row.t, 1e-12) << row.x;
  }
  const float points[12] = {1, 2, 3, 0, 0, 0, 5, 5, 5, 7, 8, 9};
  // The -1 marks show which elements a call wrote. Four points make one segment, so asking for
  // segment 1 must leave out as it was.
  float out[3] = {-1, -1, -1};
  MovenaGL::S3DBezierPoint({points, 4}, out, 0, 0.0);
  EXPECT_EQ(out[0], 1.0f);
  MovenaGL::S3DBezierPoint({points, 4}, out, 0, 1.0);
  EXPECT_EQ(out[2], 9.0f);
  out[0] = -1;
  MovenaGL::S3DBezierPoint({points, 4}, out, 1, 0.0);
  EXPECT_EQ(out[0], -1.0f);
}

TEST_F(SceneAnimation, RotationCurveWritesTheUnnormalisedQuaternionMatrix) {
  S3DScene::SpaceInfo block;
  S3DScene::RotationBezier rotation;
  // Four equal control points hold the curve at (2, 0, 0, 0), as the cubic weights add up to 1.
  // The scalar part comes first and is not normalised, so it reaches the diagonal squared: 2 x 2 =
  // 4.
  for (int i = 0; i < 4; ++i) rotation.points_.insert(rotation.points_.end(), {2.0, 0.0, 0.0, 0.0});
  rotation.ApplyProgress(nullptr, &block, 0.3);
  ExpectNear3(block.matrix, {4, 0, 0, 0, 4, 0, 0, 0, 4});
  // Twelve values are three quaternions, one short of a cubic. The matrix is then overwritten with
  // zeros, whereas MoveBezier leaves the position alone when it has too few points.
  rotation.points_.resize(12);
  rotation.ApplyProgress(nullptr, &block, 0.3);
  ExpectNear3(block.matrix, {0, 0, 0, 0, 0, 0, 0, 0, 0});
}

TEST_F(SceneAnimation, AngleZoomTransparencyAndColourCurves) {
  auto constant = [](std::vector<float> &points, float a, float b, float c) {
    for (int i = 0; i < 4; ++i) points.insert(points.end(), {a, b, c});
  };
  S3DScene::SpaceInfo block;
  S3DScene::AngleBezier angle;
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(angle.base_, identity, sizeof identity);
  constant(angle.points_, 0, 0, 90);
  angle.ApplyProgress(nullptr, &block, 0.5);
  ExpectNear3(block.matrix, {0, -1, 0, 1, 0, 0, 0, 0, 1}, 1e-12);
  // The turn goes in front of the base: R x B, not B x R.
  const double scaleX[9] = {2, 0, 0, 0, 1, 0, 0, 0, 1};
  // R x B scales x and then turns it, which puts the 2 in the second row. B x R would instead put
  // -2 in the first row, so this base tells the two orders apart.
  std::memcpy(angle.base_, scaleX, sizeof scaleX);
  angle.ApplyProgress(nullptr, &block, 0.5);
  ExpectNear3(block.matrix, {0, -1, 0, 2, 0, 0, 0, 0, 1}, 1e-12);

  S3DScene::ZoomBezier zoom;
  constant(zoom.points_, 2, 3, 4);
  // The block still holds the turn from above, so the zeros show that the zoom replaces the matrix
  // and does not scale what it finds there.
  zoom.ApplyProgress(nullptr, &block, 0.5);
  ExpectNear3(block.matrix, {0, 0, 0, 0, 0, 0, 0, 0, 0});

  struct Row {
    double value;
    // The curve value rounded to the nearest integer and kept within 0 to 256. Values such as 1e20
    // must be clamped before the conversion, because converting a double outside the integer's
    // range is undefined.
    int32_t stored;
  } rows[] = {{-3, 0}, {127.5, 128}, {300, 256}, {12.49, 12}, {1e20, 256}, {-1e20, 0},
              {std::numeric_limits<double>::infinity(), 256}};
  for (const Row &row : rows) {
    S3DScene::TransparencyBezier transparency;
    transparency.points_.assign(4, row.value);
    transparency.ApplyProgress(nullptr, &block, 0.5);
    EXPECT_EQ(block.transparency, row.stored) << row.value;
  }

  S3DScene::ColorBezier colour;
  // Each channel is rounded and clamped to a byte: 255.4 gives 0xFF, 255.6 rounds to 256 and is
  // cut to 0xFF, and -1 gives 0. The top byte of each word is kept. The offset curve has no points
  // yet, so its three channels become 0.
  constant(colour.multiplierPoints_, 255.4f, 255.6f, -1.0f);
  block.colorMultiplier = 0xAB000000;
  block.colorOffset = 0xCD123456;
  colour.ApplyProgress(nullptr, &block, 0.5);
  EXPECT_EQ(block.colorMultiplier, 0xABFFFF00u);
  EXPECT_EQ(block.colorOffset, 0xCD000000u);
  // Values past the range of a rounded integer still clamp to the top.
  constant(colour.offsetPoints_, 1e20f, std::numeric_limits<float>::infinity(), -1e20f);
  colour.ApplyProgress(nullptr, &block, 0.5);
  EXPECT_EQ(block.colorOffset, 0xCDFFFF00u);

  // Three points move nothing.
  S3DScene::MoveBezier move;
  move.points_.assign(9, 5.0);
  const double before[3] = {block.position[0], block.position[1], block.position[2]};
  move.ApplyProgress(nullptr, &block, 0.5);
  ExpectNear3(block.position, {before[0], before[1], before[2]});
}

TEST_F(SceneAnimation, LayerOpacityCurveFinishesAtItsDuration) {
  S3DScene::Space space;
  S3DScene::LayeredParamBezier layer;
  layer.duration_ = 500;
  layer.points_.assign(4, 0.25);
  EXPECT_FALSE(layer.OnTimer(nullptr, &space, 200));
  EXPECT_EQ(space.layerOpacity_, 0.25f);
  EXPECT_TRUE(layer.OnTimer(nullptr, &space, 300));

  // A tick past the end is held at the end of the curve, not carried past it.
  S3DScene::LayeredParamBezier ramp;
  ramp.duration_ = 500;
  // Evenly spaced values make the opacity equal to the parameter, so 250 of 500 gives 0.5. The
  // next tick takes the time to 750, where the cubic would be evaluated at 1.5 if the time were
  // not held.
  ramp.points_ = {0.0, 1.0 / 3, 2.0 / 3, 1.0};
  EXPECT_FALSE(ramp.OnTimer(nullptr, &space, 250));
  EXPECT_NEAR(space.layerOpacity_, 0.5f, 1e-6f);
  EXPECT_TRUE(ramp.OnTimer(nullptr, &space, 500));
  EXPECT_EQ(space.layerOpacity_, 1.0f);
}

TEST_F(SceneAnimation, RotateToDirection) {
  struct Row {
    const char *name;
    double d[3];
    // Stored row by row, so elements 2, 5 and 8 are the third column. For (2, -1, 2) the length is
    // 3 and that column is (2/3, -1/3, 2/3); element 3 is the height of the first column, here 0.
    double m[9];
  } rows[] = {
      {"along z", {0, 0, 5}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"along x", {1, 0, 0}, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
      {"along y", {0, 2, 0}, {1, 0, 0, 0, 0, 1, 0, -1, 0}},
      {"zero", {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      // Yaw then pitch: the third column is d / |d| and the first stays horizontal.
      {"yaw and pitch", {2, -1, 2},
       {std::sqrt(0.5), std::sqrt(0.5) / 3, 2.0 / 3, 0, std::sqrt(8.0) / 3, -1.0 / 3, -std::sqrt(0.5),
        std::sqrt(0.5) / 3, 2.0 / 3}},
  };
  for (const Row &row : rows) {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    MovenaGL::S3DRotateToDirection(m, row.d);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], row.m[i], 1e-12) << row.name << " element " << i;
  }
}

TEST_F(SceneAnimation, SavedBodiesRoundTripByName) {
  scene_test::NamingMapper mapper;
  S3DScene::Item item;
  mapper.Name(L"item", &item);
  mapper.Install();
  S3DScene::ColorBezier colour;
  colour.SetTarget(&item);
  // The values differ from field to field and the two point lists differ in length, so a swapped
  // or skipped field shows up. The delete flag is cleared because a new timer starts with it set.
  colour.segments_ = {10, 20};
  colour.duration_ = 30;
  colour.time_ = 7;
  colour.mode_ = 1;
  colour.loops_ = -1;
  colour.SetDeletedWhenDone(false);
  colour.multiplierPoints_ = {1, 2, 3, 4, 5, 6};
  colour.offsetPoints_ = {9, 8, 7};
  scene_test::MemoryFile file;
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(&colour, &file), 0);
  file.Seek(0, SSystem::SeekBegin);
  std::unique_ptr<MovenaGL::MGLObject> read(MovenaGL::MGLObject::ReadObject(&file));
  auto *back = BSLCast<S3DScene::ColorBezier>(static_cast<BSLObject *>(read.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetTarget(), &item.Info());
  EXPECT_EQ(back->segments_, colour.segments_);
  EXPECT_EQ(back->duration_, 30u);
  EXPECT_EQ(back->time_, 7u);
  EXPECT_EQ(back->mode_, 1u);
  EXPECT_EQ(back->loops_, -1);
  EXPECT_FALSE(back->IsDeletedWhenDone());
  EXPECT_EQ(back->multiplierPoints_, colour.multiplierPoints_);
  EXPECT_EQ(back->offsetPoints_, colour.offsetPoints_);
}

// An id beyond the 16-bit plane is written as a surrogate pair and read back as one code
// point; read as two, the mapper would no longer find what it named.
TEST_F(SceneAnimation, IdsOutsideTheBasicPlaneRoundTrip) {
  scene_test::NamingMapper mapper;
  S3DScene::Item item;
  mapper.Name(L"a\U0001F600", &item);
  mapper.Install();
  S3DScene::TransparencyBezier animation;
  animation.SetTarget(&item);
  scene_test::MemoryFile file;
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(&animation, &file), 0);
  // The length counts 16-bit units, so 'a' and a pair make 3. 0x1F600 - 0x10000 = 0xF600; its
  // upper bits give 0xD800 + 0x3D = 0xD83D, its lower ten bits 0xDC00 + 0x200 = 0xDE00, each
  // stored low byte first.
  const scene_test::Bytes id = {3, 0, 0, 0, 'a', 0, 0x3D, 0xD8, 0x00, 0xDE};
  const scene_test::Bytes data = file.Data();
  EXPECT_NE(std::search(data.begin(), data.end(), id.begin(), id.end()), data.end());
  file.Seek(0, SSystem::SeekBegin);
  std::unique_ptr<MovenaGL::MGLObject> read(MovenaGL::MGLObject::ReadObject(&file));
  auto *back = BSLCast<S3DScene::TransparencyBezier>(static_cast<BSLObject *>(read.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetTarget(), &item.Info());
}

TEST_F(SceneAnimation, AnimationBodyGoldenBytes) {
  scene_test::NamingMapper mapper;
  S3DScene::Item item;
  mapper.Name(L"ab", &item);
  mapper.Install();
  S3DScene::TransparencyBezier animation;
  animation.SetTarget(&item);
  animation.duration_ = 1000;
  animation.loops_ = -1;
  animation.points_ = {0.5};
  scene_test::MemoryFile file;
  ASSERT_EQ(animation.SaveObject(&file), 0);
  // The body is the flag word, name length, name in 16-bit units, position, segment count, four
  // timing words, point count and the points as doubles. The timing words begin with the duration
  // and end with the loop count, where -1 becomes 0xFFFFFFFF.
  scene_test::Bytes expected;
  scene_test::WriteU32(expected, 1);  // delete when done
  scene_test::WriteU32(expected, 2);  // "ab"
  expected.insert(expected.end(), {'a', 0, 'b', 0});
  scene_test::WriteU32(expected, 208);
  scene_test::WriteU32(expected, 0);  // no segments
  for (uint32_t w : {1000u, 0u, 0u, 0xFFFFFFFFu}) scene_test::WriteU32(expected, w);
  scene_test::WriteU32(expected, 1);
  const double half = 0.5;
  const auto *bytes = reinterpret_cast<const uint8_t *>(&half);
  expected.insert(expected.end(), bytes, bytes + 8);
  EXPECT_EQ(file.Data(), expected);

  // An item without an ID writes an empty one at position 0; no mapper fails after the flags.
  mapper.names.clear();
  scene_test::MemoryFile unnamed;
  ASSERT_EQ(animation.SaveObject(&unnamed), 0);
  uint32_t word;
  std::memcpy(&word, unnamed.Data().data() + 4, 4);
  EXPECT_EQ(word, 0u);
  std::memcpy(&word, unnamed.Data().data() + 8, 4);
  EXPECT_EQ(word, 0u);
  // With the mapper gone from thread storage the save fails, but the flag word is written before
  // the mapper is needed, so those 4 bytes stay in the file.
  SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName, nullptr);
  scene_test::MemoryFile lost;
  EXPECT_EQ(animation.SaveObject(&lost), 1);
  EXPECT_EQ(lost.Data().size(), 4u);
}

// This body names no target, so no mapper is installed. It holds the flag word, duration, time,
// point count and points, without segments, mode or loops.
TEST_F(SceneAnimation, LayerCurveBodyGoldenBytesAndItsFlagBit) {
  S3DScene::LayeredParamBezier layer;
  layer.duration_ = 500;
  layer.time_ = 20;
  layer.points_ = {0.25};
  scene_test::MemoryFile file;
  ASSERT_EQ(layer.SaveObject(&file), 0);
  scene_test::Bytes expected;
  for (uint32_t w : {1u, 500u, 20u, 1u}) scene_test::WriteU32(expected, w);
  const double quarter = 0.25;
  const auto *bytes = reinterpret_cast<const uint8_t *>(&quarter);
  expected.insert(expected.end(), bytes, bytes + 8);
  EXPECT_EQ(file.Data(), expected);

  // Only bit 0 of the flag word is the delete-when-done flag.
  for (const auto &[word, deleted] : {std::pair{2u, false}, std::pair{3u, true}}) {
    scene_test::Bytes body;
    // The last word is a point count of 0, which still makes a complete body. Flag word 2 has bit
    // 0 clear and loads as false; 3 has it set and loads as true.
    for (uint32_t w : {word, 500u, 0u, 0u}) scene_test::WriteU32(body, w);
    scene_test::MemoryFile read(body);
    S3DScene::LayeredParamBezier loaded;
    ASSERT_EQ(loaded.LoadObject(&read), 0) << word;
    EXPECT_EQ(loaded.IsDeletedWhenDone(), deleted) << word;
    EXPECT_EQ(loaded.duration_, 500u) << word;
  }
}

TEST_F(SceneAnimation, MalformedBodiesAnswerOneAndKeepTheTarget) {
  scene_test::NamingMapper mapper;
  S3DScene::Item item;
  S3DScene::Animation notABlock;
  mapper.Name(L"i", &item);
  mapper.Name(L"t", &notABlock);
  mapper.Install();
  // Builds a body from a flag word, a name of one character (none when nameChar is 0), the
  // position and raw tail words: segment count, segments, timing words, point count. Stopping
  // early or overstating a count gives the malformed rows.
  auto body = [](uint32_t nameChar, uint32_t position, std::initializer_list<uint32_t> tail) {
    scene_test::Bytes b;
    scene_test::WriteU32(b, 1);
    if (nameChar != 0) {
      scene_test::WriteU32(b, 1);
      b.push_back(static_cast<uint8_t>(nameChar));
      b.push_back(0);
    } else {
      scene_test::WriteU32(b, 0);
    }
    scene_test::WriteU32(b, position);
    for (uint32_t w : tail) scene_test::WriteU32(b, w);
    return b;
  };
  struct Row {
    const char *name;
    scene_test::Bytes bytes;
  } rows[] = {
      {"cut in the flags", scene_test::Bytes{1, 0}},
      {"position other than 208", body('i', 200, {0, 1, 0, 0, 1})},
      {"object without a block", body('t', 208, {0, 1, 0, 0, 1})},
      {"segment count past the end", body(0, 0, {0x20000000, 1, 2})},
      {"cut in the timing", body(0, 0, {0, 1000, 0})},
      {"point count past the end", body(0, 0, {0, 1, 0, 0, 1, 0x10000000})},
      {"name length past the end", scene_test::Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (Row &row : rows) {
    S3DScene::TransparencyBezier animation;
    S3DScene::Item previous;
    animation.SetTarget(&previous);
    scene_test::MemoryFile file(row.bytes);
    // Started once the file and both targets exist. A count of 0x10000000 doubles would ask for 2
    // GiB, so staying under 64 KiB shows that counts are checked against the bytes left before
    // memory is taken.
    scene_test::AllocationProbe probe;
    EXPECT_EQ(animation.LoadObject(&file), 1) << row.name;
    EXPECT_LT(probe.Largest(), size_t{1} << 16) << row.name;
    EXPECT_EQ(animation.GetTarget(), &previous.Info()) << row.name;
  }
}

TEST_F(SceneAnimation, RegistryKnowsEveryTimerClass) {
  for (const wchar_t *name :
       {L"MovenaGL::S3DScene::Animation", L"MovenaGL::S3DScene::RotationBezier", L"MovenaGL::S3DScene::AngleBezier",
        L"MovenaGL::S3DScene::ZoomBezier", L"MovenaGL::S3DScene::MoveBezier", L"MovenaGL::S3DScene::TransparencyBezier",
        L"MovenaGL::S3DScene::ColorBezier", L"MovenaGL::S3DScene::LayeredParamBezier"}) {
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(name);
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<BSLObject> made(factory());
    auto *timer = BSLCast<S3DScene::Timer>(made.get());
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->IsDeletedWhenDone());
  }
}

}  // namespace
