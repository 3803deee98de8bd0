/*
 * Pins down how a path of frame intervals, joined by nodes that jump between them, is read and
 * searched, and how two controls travel the route found. The path is tested alone first: JSON
 * becomes edges and nodes, then Find gives the segments and their length. The eye and eyebrow
 * controls read the same kind of entry, take a target through Set and move in Update. They differ
 * in rhythm: the eye can cross into the next segment within one update, while the eyebrow spends
 * an update on each change of state.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL_timer.h>

#include <cmath>
#include <vector>

#include "motion/controllers/mimic_eye_control.h"
#include "motion/controllers/mimic_eyebrow_control.h"
#include "motion/controllers/mimic_frame_path.h"
#include "motion/player/rxb_prop_accessor.h"
#include "psb_json.h"
#include "rxs2/core/rxs_error.h"

namespace {

#include "controller_vectors.inc"

using motion::FrameRoute;
using motion::FrameSegment;

motion::MimicFramePath PathOf(const char *json) {
  rxbPropAccessor entry(motion_test::PsbVariantFromJson(json));
  motion::MimicFramePath path;
  path.Read(entry);
  return path;
}

// From 5 to 25 the way runs up to 10, jumps to 20 and runs on to 25. The jump adds no distance, so
// the length is 5 + 5 = 10.
constexpr const char *kTwoIntervals = R"({"beginFrame": 5, "edge": [[0, 10], [20, 30]], "node": [[10, 20]]})";

// A target that can't be reached gives one segment lying on the target, with length 0, not an
// empty route. In the shorter-route row the node offers 40 before 20: that way costs 5 + 10 + 4 =
// 19 (5 to 10, 40 to 50, 21 to 25), and the later try through 20 wins with 10.
TEST(MimicFramePath, RoutesThroughEdgesAndNodes) {
  const struct {
    const char *name;
    const char *json;
    float from, to;
    FrameRoute route;
    float length;
  } rows[] = {
      {"run, jump, run", kTwoIntervals, 5, 25, {{5, 10}, {20, 25}}, 10},
      {"same interval", kTwoIntervals, 7, 2, {{7, 2}}, 5},
      {"target in no interval", kTwoIntervals, 5, 15, {{15, 15}}, 0},
      {"start in no interval", kTwoIntervals, -3, 25, {{25, 25}}, 0},
      {"no node at the upper end: downward", R"({"edge": [[0, 10], [20, 30]], "node": [[0, 20]]})", 5, 25,
       {{5, 0}, {20, 25}}, 10},
      {"node frame outside every interval", R"({"edge": [[0, 10], [20, 30]], "node": [[10, 50]]})", 5, 25,
       {{25, 25}}, 0},
      {"node ending in -1", R"({"edge": [[0, 10], [20, 30]], "node": [[10, -1]]})", 5, 25, {{25, 25}}, 0},
      {"-1 is no frame to jump to, even inside the target's interval",
       R"({"edge": [[0, 10], [-5, -1]], "node": [[10, -1]]})", 5, -3, {{-3, -3}}, 0},
      {"two jumps", R"({"edge": [[0, 10], [20, 30], [40, 50]], "node": [[10, 20], [30, 40]]})", 5, 45,
       {{5, 10}, {20, 30}, {40, 45}}, 20},
      {"a dead end after a jump steps back and turns downward",
       R"({"edge": [[0, 10], [20, 30], [40, 50]], "node": [[10, 20], [0, 40]]})", 5, 45, {{5, 0}, {40, 45}}, 10},
      {"a later attempt, past the frames visited before, finds a shorter route",
       R"({"edge": [[0, 10], [20, 30], [40, 50]], "node": [[10, 40, 20], [50, 21]]})", 5, 25, {{5, 10}, {20, 25}}, 10},
      {"no edges", R"({"edge": [], "node": []})", 1, 2, {{2, 2}}, 0},
  };
  for (const auto &r : rows) {
    auto path = PathOf(r.json);
    FrameRoute got;
    // Find answers in two places: the segments go to got, their total to path.routeLength.
    path.Find(r.from, r.to, got);
    EXPECT_EQ(got, r.route) << r.name;
    EXPECT_EQ(path.routeLength, r.length) << r.name;
  }
}

TEST(MimicFramePath, ReadRefusesMissingOrNonObjectLists) {
  const char *rows[] = {
      R"({"node": [[10, 20]]})",
      R"({"edge": [[0, 10]]})",
      R"({"edge": 3, "node": []})",
      R"({"edge": [5], "node": []})",
      R"({"edge": [[0, 10]], "node": [7]})",
      R"({"edge": [[0, {"$octet": [1]}]], "node": []})",
  };
  // What Read throws passes through PathOf, so one call covers each bad shape: a list that is
  // absent, a number where a list belongs, an octet where a number belongs.
  for (const char *json : rows) EXPECT_THROW(PathOf(json), RXS::eRXSVariantError) << json;
  // Strings and reals convert; missing pair elements read 0.
  auto path = PathOf(R"({"edge": [["3", 9.9], [4]], "node": [["10", 2.7]]})");
  ASSERT_EQ(path.edges.size(), 2u);
  // 9.9 is cut to 9, not rounded to 10.
  EXPECT_EQ(path.edges[0], (std::pair<float, float>(3, 9)));
  EXPECT_EQ(path.edges[1], (std::pair<float, float>(4, 0)));
  EXPECT_EQ(path.nodes[0], (std::vector<float>{10, 2}));
}

struct Eye {
  explicit Eye(const char *json) {
    rxbPropAccessor entry(motion_test::PsbVariantFromJson(json));
    eye.ReadParam(entry);
  }
  float Step(float dt) {
    float out = 0;
    eye.Update(dt, &out);
    return out;
  }
  motion::MimicEyeControl eye;
};

TEST(MimicEyeControl, TravelsTheWholeRouteUnderOneEase) {
  Eye e(kTwoIntervals);
  e.eye.Set(false, 25, 4, 2);
  for (size_t i = 0; i < std::size(kEyeRouteQuadratic); ++i) EXPECT_EQ(e.Step(1), kEyeRouteQuadratic[i]) << i;
  EXPECT_EQ(e.eye.phase, 0);

  // Linear: a constant rate; the step that reaches a segment's end is taken again on the next
  // segment, within the same update.
  Eye l(kTwoIntervals);
  // Length 10 over 5 frames is 2 per update. The third step finds only 1 left before 10, so it is
  // taken whole from 20 and gives 22, not 21; the last one stops at 25.
  l.eye.Set(false, 25, 5, 1);
  const float linear[] = {7, 9, 22, 24, 25};
  for (float want : linear) EXPECT_FLOAT_EQ(l.Step(1), want);
}

TEST(MimicEyeControl, ZeroLengthSegmentTakesTheRestOfTheUpdate) {
  Eye e(R"({"beginFrame": 10, "edge": [[0, 10], [20, 30]], "node": [[10, 20]]})");
  // The route is (10, 10) and (20, 25), length 5 over 5 frames, so an update that moves covers 1.
  e.eye.Set(false, 25, 5, 1);
  EXPECT_EQ(e.Step(1), 10);  // the segment (10, 10) is taken and nothing moves
  EXPECT_EQ(e.eye.segments.front(), FrameSegment(20, 25));
  EXPECT_EQ(e.Step(1), 21);
}

TEST(MimicEyeControl, SetAndFinish) {
  Eye e(kTwoIntervals);
  e.eye.Set(false, 25, 10, 1);
  e.Step(1);
  e.eye.Finish();
  EXPECT_EQ(e.eye.frame, 25) << "the end of the last segment";
  EXPECT_TRUE(e.eye.segments.empty());

  e.eye.Set(false, 2, 4, 1);
  e.eye.Set(true, 8, 4, 1);
  e.eye.Finish();
  EXPECT_EQ(e.eye.frame, 8) << "the newest command";
  EXPECT_TRUE(e.eye.commands().empty());

  e.eye.Set(false, 3, 0, 1);
  EXPECT_EQ(e.eye.frame, 3);
  // 15 lies in neither interval: a command that sets at once needs no route to its target.
  e.eye.Set(false, 15, std::nanf(""), 1);
  EXPECT_EQ(e.eye.frame, 15) << "a NaN duration sets at once";
}

TEST(MimicEyebrowControl, OneChangeOfStatePerUpdate) {
  rxbPropAccessor entry(motion_test::PsbVariantFromJson(kTwoIntervals));
  motion::MimicEyebrowControl brow;
  brow.ReadParam(entry);
  EXPECT_EQ(brow.frame, 5);
  // Length 10 over 4 frames makes 2.5 per update that moves; the updates that only change state
  // add nothing, so the travel takes longer than 4 updates.
  brow.Set(false, 25, 4, 1);
  // Command taken; segment taken; runs; the end reached (no overshoot to take off); the
  // next segment taken; runs with the distance done so far.
  const float want[] = {5, 5, 7.5, 10, 20, 22.5, 25, 25};
  for (size_t i = 0; i < std::size(want); ++i) {
    float out = -1;
    brow.Update(1, &out);
    EXPECT_EQ(out, want[i]) << "update " << i;
  }
  // The way back is 25 to 20, then 10 to 2. Two updates take the command and the first segment, so
  // Finish meets a route with a segment still waiting.
  brow.Set(false, 2, 4, 1);
  brow.Update(1, nullptr);
  brow.Update(1, nullptr);
  brow.Finish();
  EXPECT_EQ(brow.frame, 2) << "back down across the node: the end of the last segment";
}

TEST(MimicEyebrowControl, OvershootKeepsTheDistanceCovered) {
  // The first step runs past the end of a one-frame segment; with a fractional exponent a
  // distance that went below zero would turn every later frame into NaN.
  rxbPropAccessor entry(
      motion_test::PsbVariantFromJson(R"({"beginFrame": 9, "edge": [[0, 10], [20, 30]], "node": [[10, 20]]})"));
  motion::MimicEyebrowControl brow;
  brow.ReadParam(entry);
  // The route is 9 to 10 and 20 to 25, length 6 over 2 frames, so the first moving step asks for
  // more than the 1 frame its segment has.
  brow.Set(false, 25, 2, 1.5f);
  float out = -1;
  for (int i = 0; i < 3; ++i) brow.Update(1, &out);
  EXPECT_EQ(out, 10) << "the end of the first segment";
  EXPECT_NEAR(brow.lengthDone, 1, 1e-5) << "the distance covered, the overshoot taken off";
  for (int i = 0; i < 4; ++i) {
    brow.Update(1, &out);
    ASSERT_TRUE(std::isfinite(out)) << "update " << i;
    EXPECT_GE(out, 10);
    EXPECT_LE(out, 25);
  }
  EXPECT_EQ(out, 25);
}

}  // namespace
