/*
 * Tests a whole update of the record: it runs the controls in substeps, then hands variables and
 * base state to the player. The hand-over works on copies, so clamping, mirroring and difference
 * timelines change what the player receives while the record's own table keeps its values.
 * Substeps are skipped when the delta is 0 and the record is clean, which is why tests that write
 * fields directly set the dirty flag before updating.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/controllers/mimic_controller.h"
#include "psb_json.h"

namespace {

using motion::MimicController;
using motion::MimicTimeline;

// A fresh record is dirty, so its first update runs a substep even with a delta of 0. Tests that
// need a clean one call that update first.
struct Record : ::testing::Test {
  Record() : rec(RXS::tRXSVariant()) {}
  MimicController rec;
};

TEST_F(Record, SubstepsOfAtMostOnePointOne) {
  // An eyebrow changes state once per substep: taking the command, taking the segment, then
  // running with the last substep's length.
  rec.eyebrowList.emplace_back();
  auto &brow = *rec.eyebrowList[0].control;
  brow.path.edges = {{0, 20}};
  brow.frame = 5;
  rec.eyebrowList[0].label = u"brow";
  // Going from 5 to 15 in 10 is 1 per unit of time. The first two substeps are spent on changing
  // state, so only the final 0.3 moves the value, to 5.3.
  brow.Set(false, 15, 10, 1);
  rec.Update(2.5);
  EXPECT_EQ(brow.phase, 2);
  EXPECT_NEAR(rec.variables.at(u"brow"), 5.3, 1e-5) << "substeps 1.1, 1.1, 0.3";
  EXPECT_FALSE(rec.dirty);
  // The player's time still takes in the full delta, not just the part in which the eyebrow moved.
  EXPECT_DOUBLE_EQ(rec.player->time, 2.5);
}

TEST_F(Record, ZeroUpdateWhenCleanOnlyHandsOver) {
  rec.Update(0);  // the fresh record is dirty: one substep of 0
  rec.eyebrowList.emplace_back();
  rec.eyebrowList[0].label = u"brow";
  rec.eyebrowList[0].control->path.edges = {{0, 20}};
  rec.eyebrowList[0].control->Set(false, 15, 10, 1);
  rec.variables[u"a"] = 4;
  rec.player->time = 7;
  // The player's copy of "a" is refreshed even though no control runs and the player's time stands
  // still.
  rec.Update(0);
  EXPECT_EQ(rec.eyebrowList[0].control->phase, 0) << "no substep";
  EXPECT_EQ(rec.player->variables.at(u"a"), 4.0);
  EXPECT_EQ(rec.player->time, 7.0);
}

TEST_F(Record, ClampsMapCopies) {
  // The first number picks the mapping and the next two are the range, shared by both variables of
  // the pair.
  rec.clampList.push_back({1, -30, 30, u"lr", u"ud"});
  rec.clampList.push_back({0, -30, 30, u"lr0", u"ud0"});
  rec.variables[u"lr"] = 30;
  rec.variables[u"ud"] = 30;
  rec.variables[u"lr0"] = 30;
  rec.variables[u"ud0"] = 0;
  rec.Update(0);
  // The point (30, 30) is about 42.43 from the centre and is drawn back to a radius of 30, which
  // leaves 30 / sqrt(2) = 21.2132 on each axis.
  EXPECT_NEAR(rec.player->variables.at(u"lr"), 21.2132, 1e-3);
  EXPECT_NEAR(rec.player->variables.at(u"ud"), 21.2132, 1e-3);
  EXPECT_EQ(rec.variables.at(u"lr"), 30.0) << "the table keeps its value";
  // A point on an axis is already on the disc's edge, so this mapping leaves it where it is.
  EXPECT_DOUBLE_EQ(rec.player->variables.at(u"lr0"), 30.0);
  EXPECT_DOUBLE_EQ(rec.player->variables.at(u"ud0"), 0.0);
  // Type 0 rounds the square's corner into the disc.
  rec.variables[u"ud0"] = 30;
  rec.Update(0);
  const double r = std::hypot(rec.player->variables.at(u"lr0"), rec.player->variables.at(u"ud0"));
  EXPECT_NEAR(r, 30.0, 1e-3);

  // An empty range leaves the pair as it is.
  rec.clampList.push_back({1, 5, 5, u"lr2", u"ud2"});
  rec.variables[u"lr2"] = 7;
  rec.Update(0);
  EXPECT_EQ(rec.player->variables.at(u"lr2"), 7.0);
  // This variable has no entry in the table. It is read as 0 and handed over all the same.
  EXPECT_EQ(rec.player->variables.at(u"ud2"), 0.0);
}

TEST_F(Record, LoopsRunTheirSegmentsAndPassOverUnusableOnes) {
  const struct {
    const char *name;
    std::vector<motion::MimicLoopController::Segment> segments;
    double step;
    std::vector<double> want;  // empty: the variable is left alone
  } rows[] = {
      {"two segments", {{0, 10, 4}, {10, 0, 4}}, 1, {2.5, 5, 7.5, 10, 7.5}},
      {"zero and NaN lengths skipped", {{5, 5, 0}, {0, 10, 4}, {3, 3, NAN}, {10, 0, 4}}, 1, {2.5, 5, 7.5, 10, 7.5}},
      {"many cycles in one substep", {{0, 10, 0.25f}, {10, 0, 0.25f}}, 1.04, {1.6, 3.2, 4.8, 6.4, 8}},
      {"no segments", {}, 1, {}},
      {"only unusable", {{0, 1, 0}, {0, 1, -2}, {0, 1, INFINITY}}, 1, {}},
  };
  for (const auto &r : rows) {
    MimicController rec2{RXS::tRXSVariant()};
    rec2.loopList.emplace_back();
    rec2.loopList[0].label = u"loop";
    rec2.loopList[0].control->segments = r.segments;
    // Lies outside the range of the usable segments, so a variable that was left alone can be told
    // from one that was written.
    rec2.variables[u"loop"] = -1;
    // Spends the fresh record's first substep on a delta of 0, so the five steps below count from
    // the loop's start.
    rec2.Update(0);
    for (size_t i = 0; i < 5; ++i) {
      rec2.Update(r.step);
      const double v = rec2.variables.at(u"loop");
      ASSERT_TRUE(std::isfinite(v)) << r.name;
      EXPECT_NEAR(v, r.want.empty() ? -1.0 : r.want[i], 1e-4) << r.name << " step " << i;
    }
  }
}

TEST_F(Record, BaseControlsReachThePlayer) {
  rec.Update(0);
  EXPECT_EQ(rec.player->color, 0xFF808080u);
  rec.rotateTween->angle = -0.5f;  // as a restored snapshot may hold it
  rec.dirty = true;
  rec.Update(0);
  // The tween holds radians and the player takes degrees: -0.5 * 180 / pi = -28.6479.
  EXPECT_NEAR(rec.player->state.rotation, -28.6479, 1e-4);
  rec.player->ownRotationMode = true;
  // Fields written from outside do not mark the record, and a clean one would skip its substep on
  // a delta of 0.
  rec.dirty = true;
  rec.Update(0);
  // In this mode the angle goes to the player's own rotation, brought into a positive turn: 360 -
  // 28.648 = 331.352.
  EXPECT_NEAR(rec.player->rotation, 331.352, 1e-3);
  EXPECT_GT(rec.player->rotationApplied, 0u);

  const float at[2] = {3, 4};
  rec.coordTween->Set(at, false, 0, 0);
  const float k = 2;
  rec.scaleTween->Set(&k, false, 0, 0);
  rec.metadataScale = 0.5;
  rec.dirty = true;
  rec.Update(0);
  EXPECT_EQ(rec.player->state.x, 3.0);
  EXPECT_EQ(rec.player->state.scaleY, 2.0);
  // The inverse is taken of both scales together, 1 / (2 * 0.5), while the player's state gets the
  // tween's 2 alone.
  EXPECT_EQ(rec.inverseScale, 1.0);
  rec.metadataScale = 0;
  rec.dirty = true;
  rec.Update(0);
  EXPECT_EQ(rec.inverseScale, 1.0) << "no scale gives no division by zero";
}

TEST_F(Record, MirroredNamesAreNegated) {
  rec.mirror = true;
  rec.mirrorPatterns = {u"_lr"};
  rec.variables[u"head_lr"] = 5;
  rec.variables[u"_lrx"] = 5;
  rec.variables[u"eye"] = 5;
  rec.Update(0);
  EXPECT_EQ(rec.player->variables.at(u"head_lr"), -5.0);
  EXPECT_EQ(rec.player->variables.at(u"_lrx"), 5.0) << "a fragment at the start does not count";
  EXPECT_EQ(rec.player->variables.at(u"eye"), 5.0);
  // Names are sorted into one of two sets as they are handed over, according to whether a pattern
  // matched.
  EXPECT_TRUE(rec.mirroredNames.count(u"head_lr"));
  EXPECT_TRUE(rec.plainNames.count(u"_lrx"));

  // A clamped pair: the mapped horizontal value is negated, the vertical one never is.
  rec.mirrorPatterns = {u"_lr", u"_ud"};
  rec.clampList.push_back({1, -30, 30, u"arm_lr", u"arm_ud"});
  rec.variables[u"arm_lr"] = 30;
  // This name matches a pattern as well, so its positive result below comes from being the
  // vertical half of a pair and not from failing to match.
  rec.variables[u"arm_ud"] = 30;
  rec.Update(0);
  EXPECT_NEAR(rec.player->variables.at(u"arm_lr"), -21.2132, 1e-3);
  EXPECT_NEAR(rec.player->variables.at(u"arm_ud"), 21.2132, 1e-3);
}

TEST_F(Record, DifferenceContributionsGoToCopies) {
  rec.timelines[u"d"].definition = motion_test::PsbVariantFromJson(
      R"({"loopBegin": -1, "lastTime": 100, "variableList": [{"label": "v", "frameList": [
          {"time": 0, "type": 1, "content": {"value": 4}}, {"time": 10, "type": 0}]}]})");
  rec.variables[u"v"] = 10;
  rec.PlayTimeline(u"d", MimicTimeline::kDifference);
  rec.BlendTimeline(u"d", 0.5, 0, 0, 0);
  // Brings the track's output to its full 4, since the travel lasts one less than the 10 between
  // the keys. At a blend of 0.5 the player gets 10 + 2.
  rec.Update(9);
  EXPECT_EQ(rec.player->variables.at(u"v"), 12.0);
  rec.Update(0.5);
  EXPECT_EQ(rec.player->variables.at(u"v"), 12.0) << "counted once per update, never stored back";
  EXPECT_EQ(rec.variables.at(u"v"), 10.0);
}

TEST_F(Record, DeltasOfNoNumberAdvanceNothing) {
  rec.Update(NAN);
  rec.Update(INFINITY);
  EXPECT_EQ(rec.player->time, 0.0);
  // The fresh record was dirty, so the cleared flag shows that the update still ran its course,
  // only without moving time.
  EXPECT_FALSE(rec.dirty);
}

TEST_F(Record, LayerPositionsAreReadFromPointShapesOnly) {
  // Layer (14, 25) around the state's (10, 20) at inverse scale 2: (18, 30).
  struct Row {
    const char *name;
    const char *layer;  // null: no layer of that name
    float first, second;
  };
  const Row rows[] = {
      {"no layer", nullptr, -1, -1},
      {"no shape", R"({"other": 1})", -1, -1},
      {"shape not an object", R"({"shape": 3})", -1, -1},
      {"shape of another type", R"({"shape": {"type": 1, "x": 14, "y": 25}})", -1, -1},
      {"point shape", R"({"shape": {"type": 0, "x": 14, "y": 25}})", 18, 30},
      {"no type", R"({"shape": {"x": 14, "y": 25}})", 18, 30},
      {"no coordinates", R"({"shape": {}})", -10, -20},
  };
  // Set by hand, because no update runs here that would fill in the state or the inverse scale.
  rec.player->state.x = 10;
  rec.player->state.y = 20;
  rec.inverseScale = 2;
  for (const Row &row : rows) {
    rec.player->layers.clear();
    if (row.layer != nullptr) rec.player->layers[u"base"] = motion_test::PsbVariantFromJson(row.layer);
    // Both start at -1, which no row with a usable shape produces, so an unchanged pair means that
    // nothing was read.
    float first = -1, second = -1;
    rec.ReadLayerPosition(u"base", first, second);
    // The offset from the state is multiplied by the inverse scale: (14 - 10) * 2 + 10 = 18.
    // Absent coordinates count as 0, giving (0 - 10) * 2 + 10 = -10, and an absent type counts as
    // a point.
    EXPECT_EQ(first, row.first) << row.name;
    EXPECT_EQ(second, row.second) << row.name;
  }
}

}  // namespace
