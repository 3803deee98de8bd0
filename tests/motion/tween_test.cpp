/*
 * Checks the two tweens step by step, one over a fixed number of floats and one over an angle that
 * wraps at a full turn. Commands are given with Set, either replacing what is there or appended to
 * a queue, and Update moves time and yields the present value. The curves are compared with stored
 * vectors by exact float equality, so even a reordered calculation can fail them. The tweens
 * differ in when they begin to move after a command, which the expected numbers depend on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/controllers/mimic_angle_tween.h"
#include "motion/controllers/mimic_tween.h"

namespace {

#include "controller_vectors.inc"

// The buffer has room for four floats and Update writes one per component, so this suits tweens of
// up to four. It returns the first.
float Value(motion::MimicTween &t, float dt) {
  float v[4];
  t.Update(dt, v);
  return v[0];
}

TEST(MimicTween, EasedTravelMatchesTheOracle) {
  motion::MimicTween t(1);
  const float goal = 10.0f;
  t.Set(&goal, false, 10.0f, 2.0f);
  for (size_t i = 0; i < std::size(kTweenQuadratic); ++i) EXPECT_EQ(Value(t, 1.0f), kTweenQuadratic[i]) << "update " << i;
  EXPECT_EQ(t.phase, 0);

  motion::MimicTween u(1);
  const float one = 1.0f, back = -2.0f;
  // A duration of 0 puts the value at 1, so the next command travels from 1 to -2 over 3. Steps of
  // 0.7 do not divide 3 evenly, so the last one overshoots the end.
  u.Set(&one, false, 0.0f, 1.0f);
  u.Set(&back, false, 3.0f, 1.0f);
  for (size_t i = 0; i < std::size(kTweenLinearThird); ++i) EXPECT_EQ(Value(u, 0.7f), kTweenLinearThird[i]) << i;
}

TEST(MimicTween, AppendedCommandsRunOneAfterAnother) {
  motion::MimicTween t(1);
  const float a = 10.0f, b = 20.0f;
  t.Set(&a, true, 10.0f, 1.0f);
  t.Set(&b, true, 10.0f, 1.0f);
  // The value rises by 1 per update, so it stays below 10 for nine updates and meets the target
  // exactly on the tenth.
  for (int i = 1; i <= 9; ++i) EXPECT_LT(Value(t, 1.0f), 10.0f) << i;
  EXPECT_EQ(Value(t, 1.0f), 10.0f);  // tenth update: first target
  EXPECT_EQ(t.phase, 0);
  EXPECT_GT(Value(t, 1.0f), 10.0f);  // the second starts on the eleventh, moving at once
}

TEST(MimicTween, ReplacingSetStartsFromTheCurrentValue) {
  motion::MimicTween t(2);
  const float a[2] = {10.0f, 10.0f}, b[2] = {0.0f, 0.0f}, c[2] = {-4.0f, 4.0f};
  t.Set(a, false, 10.0f, 1.0f);
  t.Set(b, true, 5.0f, 1.0f);
  float v[2];
  for (int i = 0; i < 5; ++i) t.Update(1.0f, v);
  EXPECT_EQ(v[0], 5.0f);
  // A replacing call drops the queued command along with the running travel, and starts from the 5
  // reached so far, not from the old target of 10.
  t.Set(c, false, 2.0f, 1.0f);
  EXPECT_EQ(t.phase, 0);
  EXPECT_TRUE(t.commands().size() == 1);
  t.Update(1.0f, v);
  EXPECT_FLOAT_EQ(v[0], 0.5f);  // halfway from 5 to -4
  // The second component is halfway from 5 to 4.
  EXPECT_FLOAT_EQ(v[1], 4.5f);
  t.Update(1.0f, v);
  EXPECT_EQ(v[0], -4.0f);
  t.Update(1.0f, v);
  EXPECT_EQ(v[0], -4.0f) << "the dropped command must not run";
}

TEST(MimicTween, FinishJumpsToTheNewestCommandOrTheRunningTarget) {
  motion::MimicTween t(1);
  const float a = 3.0f, b = 7.0f, c = 9.0f;
  t.Set(&a, true, 4.0f, 1.0f);
  t.Set(&b, true, 4.0f, 1.0f);
  t.Set(&c, true, 4.0f, 1.0f);
  Value(t, 1.0f);
  // The first command is already running by now, so only the other two are in the queue.
  t.Finish();  // b and c still queued: the newest wins
  EXPECT_EQ(Value(t, 0.0f), 9.0f);
  EXPECT_TRUE(t.commands().empty());

  t.Set(&a, false, 4.0f, 1.0f);
  Value(t, 1.0f);
  // The queue is empty this time, so the jump goes to the running target of 3.
  t.Finish();
  EXPECT_EQ(t.phase, 0);
  EXPECT_EQ(Value(t, 0.0f), 3.0f);
}

TEST(MimicTween, NaNDurationSetsAtOnce) {
  motion::MimicTween t(1);
  const float a = 2.0f;
  // A duration that is no number counts as none, so an update of 0 already yields the goal.
  t.Set(&a, false, std::nanf(""), 1.0f);
  EXPECT_EQ(Value(t, 0.0f), 2.0f);
  EXPECT_TRUE(t.commands().empty());
}

TEST(MimicAngleTween, TurnsTheShorterWayAndStaysInRange) {
  motion::MimicAngleTween t;
  t.Set(6.0f, false, 0.0f, 1.0f);
  // Going down from 6 to 0.5 would take 5.5, while going up through 6.2832 takes 0.2832 + 0.5 =
  // 0.7832, so the angle rises and wraps.
  t.Set(0.5f, false, 4.0f, 1.0f);
  float lowest = 10.0f, highest = -1.0f;
  for (size_t i = 0; i < std::size(kAngleUpThroughTurn); ++i) {
    const float a = t.Update(1.0f);
    EXPECT_EQ(a, kAngleUpThroughTurn[i]) << "update " << i;
    lowest = std::fmin(lowest, a);
    highest = std::fmax(highest, a);
  }
  EXPECT_GE(lowest, 0.0f);
  EXPECT_LT(highest, 6.2832f);
  EXPECT_NEAR(t.target - t.start, 0.78f, 0.01f) << "upward through the turn";

  motion::MimicAngleTween d;
  d.Set(0.25f, false, 0.0f, 1.0f);
  // The opposite case: 5.25 upward against 1.0332 downward through 0, so the angle falls.
  d.Set(5.5f, false, 3.0f, 2.0f);
  for (size_t i = 0; i < std::size(kAngleDownQuadratic); ++i) EXPECT_EQ(d.Update(1.0f), kAngleDownQuadratic[i]) << i;
}

TEST(MimicAngleTween, SetBringsAnglesIntoRange) {
  const struct {
    float in;
    float out;
  } rows[] = {
      {7.0f, 7.0f - 6.2832f},  {-1.0f, -1.0f + 6.2832f}, {6.2832f, 0.0f},
      {1e30f, std::fmod(1e30f, 6.2832f)}, {INFINITY, 0.0f}, {std::nanf(""), 0.0f},
  };
  for (const auto &r : rows) {
    motion::MimicAngleTween t;
    t.Set(r.in, false, 0.0f, 1.0f);
    EXPECT_EQ(t.Update(0.0f), r.out) << r.in;
  }
  // A value just below 0 rounds up to a whole turn on the way in: it must not oscillate.
  const float w = motion::WrapMimicAngle(-1e-10f);
  EXPECT_GE(w, 0.0f);
  EXPECT_LT(w, 6.2832f);
}

TEST(MimicAngleTween, TravelTowardAnAngleOutOfRangeEndsInRange) {
  const struct {
    float start, goal, end;
  } rows[] = {{0.5f, 7.0f, 0.7168f}, {5.0f, -1.0f, 5.2832f}};
  for (const auto &r : rows) {
    motion::MimicAngleTween t;
    t.Set(r.start, false, 0.0f, 1.0f);
    t.Set(r.goal, false, 2.0f, 1.0f);
    // Four updates cover the one that only takes the command and the travel of 2, with one to
    // spare, so the angle is at rest when read.
    for (int i = 0; i < 4; ++i) t.Update(1.0f);
    EXPECT_EQ(t.phase, 0);
    EXPECT_NEAR(t.angle, r.end, 1e-5f) << r.goal;
  }
}

TEST(MimicAngleTween, StartsMovingOneUpdateAfterTheCommand) {
  motion::MimicAngleTween t;
  t.Set(1.0f, false, 2.0f, 1.0f);
  // The first update only takes the command and the angle stays at 0. The value tween above
  // differs: it moves in the very update that takes the command.
  EXPECT_EQ(t.Update(1.0f), 0.0f);
  EXPECT_EQ(t.Update(1.0f), 0.5f);
  EXPECT_EQ(t.Update(1.0f), 1.0f);
  EXPECT_EQ(t.phase, 0);
}

}  // namespace
