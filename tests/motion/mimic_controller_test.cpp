/*
 * Checks the record that holds a player's controllers and tweens, and how SetVariable sends a name
 * to the right one. A name is looked up in bindings, which give a kind and an index into that
 * kind's list; a name without a binding goes to the plain variable table. The Bound fixture fills
 * these lists by hand, so the rules can be tested without metadata. FinishTransitions is then
 * shown to bring queued and moving changes to their targets.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/controllers/mimic_controller.h"

namespace {

using motion::MimicController;
using motion::MimicVariableBinding;

// An update of 0 reads the tween without letting time pass. The buffer has room for four values,
// as many as the colour tween writes.
float Value(motion::MimicTween &t, int i = 0) {
  float v[4];
  t.Update(0, v);
  return v[i];
}

TEST(MimicController, FreshRecord) {
  MimicController rec{RXS::tRXSVariant()};
  EXPECT_TRUE(rec.variables.empty());
  EXPECT_TRUE(rec.playingLabels.empty());
  // A new record starts out dirty, so tests that watch for a change clear the flag first.
  EXPECT_TRUE(rec.dirty);
  EXPECT_EQ(Value(*rec.coordTween, 0), 0.0f);
  EXPECT_EQ(Value(*rec.coordTween, 1), 0.0f);
  EXPECT_EQ(Value(*rec.scaleTween), 1.0f);
  EXPECT_EQ(rec.rotateTween->Update(0), 0.0f);
  const float grey[] = {128, 128, 128, 255};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Value(*rec.colorTween, i), grey[i]);
  EXPECT_EQ(rec.physicsWeight, 1.0);
  ASSERT_FALSE(rec.player->nodes.empty()) << "the root node";
}

TEST(MimicController, EasingBecomesAnExponent) {
  const struct {
    // From 0 up the exponent is easing + 1; below 0 it is 1 / (1 - easing), so -3 gives 1 / 4 =
    // 0.25. Opposite easings therefore give reciprocal exponents, and NaN passes through.
    double easing, exponent;
  } rows[] = {{0, 1}, {1, 2}, {-1, 0.5}, {3, 4}, {-3, 0.25}};
  for (const auto &r : rows) EXPECT_EQ(motion::EasingToExponent(r.easing), r.exponent) << r.easing;
  EXPECT_TRUE(std::isnan(motion::EasingToExponent(NAN)));
}

struct Bound : ::testing::Test {
  Bound() : rec(RXS::tRXSVariant()) {
    rec.bustList.emplace_back();
    // The second member is an index into the list for that kind, so the entry must be in bustList
    // at that position.
    rec.bindings[u"bust_lr"] = {MimicVariableBinding::kBust, 0};
    rec.mouthList.emplace_back();
    rec.mouthList[0].label = u"mouth";
    rec.mouthList[0].talkLabel = u"talk";
    rec.bindings[u"mouth"] = {MimicVariableBinding::kMouth, 0};
    // Two names lead to the same mouth: its label sets the frame, its talk label moves the value.
    rec.bindings[u"talk"] = {MimicVariableBinding::kMouth, 0};
    rec.transitionList.emplace_back();
    rec.transitionList[0].label = u"blush";
    rec.bindings[u"blush"] = {MimicVariableBinding::kTransition, 0};
    rec.selectorList.emplace_back();
    rec.bindings[u"pose"] = {MimicVariableBinding::kSelector, 0};
    rec.bindings[u"stale"] = {MimicVariableBinding::kEye, 5};  // past the list's end
    rec.dirty = false;
  }
  MimicController rec;
};

TEST_F(Bound, UnboundNamesEnterTheTableOnly) {
  // The table has no tween behind it: 3.5 is stored at once, although a duration of 10 is given.
  rec.SetVariable(u"free", 3.5, 10, 0);
  EXPECT_EQ(rec.variables.at(u"free"), 3.5);
  EXPECT_FALSE(rec.dirty);

  rec.SetVariable(u"bust_lr", 7, 0, 0);
  EXPECT_TRUE(rec.dirty);
  EXPECT_EQ(rec.variables.count(u"bust_lr"), 0u) << "physics outputs are written by their controllers";

  rec.dirty = false;
  rec.SetVariable(u"stale", 1, 0, 0);
  // The binding is found, so the record is marked dirty, but index 5 has no entry and the value
  // goes nowhere, not even to the table.
  EXPECT_TRUE(rec.dirty);
  EXPECT_EQ(rec.variables.size(), 1u);
}

TEST_F(Bound, MouthLabelSetsTheFrameWithSaturation) {
  const struct {
    // The fraction is cut toward zero (-3.9 gives -3), values beyond int32 stop at its ends and
    // NaN gives 0. A plain cast would be undefined for the last three rows.
    double value;
    int32_t frame;
  } rows[] = {{3.9, 3}, {-3.9, -3}, {1e10, 2147483647}, {-1e10, -2147483647 - 1}, {NAN, 0}};
  for (const auto &r : rows) {
    // The duration of 5 has no effect on a frame: it changes at once and queues no command.
    rec.SetVariable(u"mouth", r.value, 5, 0);
    EXPECT_EQ(rec.mouthList[0].control->beginFrame, r.frame) << r.value;
    float frame = 0, value = 0;
    rec.mouthList[0].control->Update(1, &frame, &value);
    EXPECT_EQ(frame, float(r.frame));
  }
  EXPECT_TRUE(rec.mouthList[0].control->commands().empty());
  rec.SetVariable(u"talk", 2, 4, 1);
  ASSERT_EQ(rec.mouthList[0].control->commands().size(), 1u);
  // The easing of 1 has been turned into the exponent 2 by the time the command is queued.
  EXPECT_EQ(rec.mouthList[0].control->commands().front().exponent, 2.0f);
}

TEST_F(Bound, DisabledTransitionsAndInactiveSelectorsIgnoreTheirNames) {
  rec.SetVariable(u"blush", 5, 0, 0);
  EXPECT_EQ(Value(*rec.transitionList[0].tween), 5.0f);
  rec.transitionList[0].enabled = false;
  rec.SetVariable(u"blush", 9, 0, 0);
  EXPECT_EQ(Value(*rec.transitionList[0].tween), 5.0f);

  rec.SetVariable(u"pose", 1, 0, 0);
  EXPECT_EQ(rec.selectorList[0].control->selected, 0);
  rec.selectorList[0].active = true;
  rec.SetVariable(u"pose", 1, 0, 0);
  EXPECT_EQ(rec.selectorList[0].control->selected, 1);
}

TEST_F(Bound, FinishTransitionsCompletesEveryController) {
  rec.SetVariable(u"talk", 6, 10, 0);
  rec.SetVariable(u"blush", 2, 10, 0);
  // Cleared here so that the check below can see FinishTransitions set both flags again, which
  // makes the physics start afresh.
  rec.bustList[0].firstStep = false;
  rec.bustList[0].physics->first = false;
  rec.SetCoordinate(3, 4, 10, 1);
  rec.SetScale(2, 10, 1);
  const float red[4] = {255, 0, 0, 255};
  rec.colorTween->Set(red, false, 0, 0);
  rec.dirty = false;
  rec.FinishTransitions();
  EXPECT_FALSE(rec.dirty);
  EXPECT_EQ(rec.mouthList[0].control->value, 6.0f);
  EXPECT_EQ(Value(*rec.transitionList[0].tween), 2.0f);
  EXPECT_TRUE(rec.bustList[0].firstStep && rec.bustList[0].physics->first);
  EXPECT_EQ(Value(*rec.coordTween, 1), 4.0f);
  EXPECT_EQ(Value(*rec.scaleTween), 2.0f);

  // A mouth already moving, its command taken up, finishes at its target.
  rec.SetVariable(u"talk", 8, 10, 0);
  float frame = 0, value = 0;
  // One update takes the command out of the queue and starts the movement, so the target is now
  // held by the control and no longer by a command.
  rec.mouthList[0].control->Update(1, &frame, &value);
  ASSERT_TRUE(rec.mouthList[0].control->commands().empty());
  ASSERT_EQ(rec.mouthList[0].control->phase, 1);
  rec.FinishTransitions();
  EXPECT_EQ(rec.mouthList[0].control->value, 8.0f);
  EXPECT_EQ(rec.mouthList[0].control->phase, 0);

  // A rotation under way finishes at its target brought into range.
  const struct {
    float goal, end;
  } rows[] = {{7.0f, 7.0f - 6.2832f}, {-1.0f, -1.0f + 6.2832f}};
  // Each goal is tried twice: still queued, where the result is exact, and after two updates,
  // where rounding in the steps calls for a tolerance. A goal of 7 ends at 7 - 6.2832 = 0.7168,
  // and -1 ends at 5.2832.
  for (const auto &r : rows) {
    rec.rotateTween->Set(0.5f, false, 0, 0);
    rec.rotateTween->Set(r.goal, false, 10, 1);
    rec.FinishTransitions();
    EXPECT_EQ(rec.rotateTween->angle, r.end) << "queued " << r.goal;
    rec.rotateTween->Set(6.0f, false, 0, 0);
    rec.rotateTween->Set(r.goal, false, 10, 1);
    rec.rotateTween->Update(1);
    rec.rotateTween->Update(1);
    rec.FinishTransitions();
    EXPECT_NEAR(rec.rotateTween->angle, r.end, 1e-4f) << "moving toward " << r.goal;
  }
  rec.rotateTween->Set(1.0f, false, 10, 1);
  rec.rotateTween->Set(2.0f, true, 10, 1);
  rec.FinishTransitions();
  EXPECT_EQ(rec.rotateTween->angle, 2.0f) << "the newest of two queued turns";
}

TEST(MimicController, PhysicsWeightIsKeptAtFloatPrecision) {
  MimicController rec{RXS::tRXSVariant()};
  rec.SetPhysicsWeight(0.1);
  // 0.1f widened to double is about 0.1000000015, not 0.1, so an exact comparison proves that the
  // value went through float.
  EXPECT_EQ(rec.physicsWeight, double(0.1f));
}

}  // namespace
