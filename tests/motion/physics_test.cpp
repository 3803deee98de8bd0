/*
 * Checks the bust and hair physics, the soft clamp on their outputs, and the controller passes
 * that step them and store the results in named variables. The direct tests place a mass, call
 * Step and read its state or outputs. The Pass tests run a twin with the same parameters through
 * the steps the controller is expected to take, then compare. Many of those comparisons are exact,
 * so the twin must be given the same float values in the same order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/controllers/mimic_bust_physics.h"
#include "motion/controllers/mimic_controller.h"
#include "motion/controllers/mimic_hair_physics.h"
#include "motion/controllers/mimic_soft_clamp.h"
#include "psb_json.h"
#include "rxs2/core/rxs_error.h"

namespace {

using motion::MimicController;

// A reference in double for the float version. The arctangent tends to pi / 2, and 1.5707963 /
// 0.039269909 is 40, which is the bound tested below; an input of 10 gives about 10.80.
double SoftClampInDouble(double v) { return std::atan(v * 0.045160394) / 0.039269909; }

TEST(MimicPhysics, SoftClampBoundsTheOutputs) {
  EXPECT_NEAR(motion::SoftClamp(10), 10.80, 0.005);
  EXPECT_NEAR(motion::SoftClamp(10), SoftClampInDouble(10), 1e-4);
  EXPECT_EQ(motion::SoftClamp(0), 0.0f);
  // Equality is allowed because a huge input may round to exactly 40 in float.
  EXPECT_LE(motion::SoftClamp(1e30f), 40.0f);
  EXPECT_GE(motion::SoftClamp(-1e30f), -40.0f);
}

motion::MimicBustPhysics Bust(const char *json) {
  motion::MimicBustPhysics b;
  b.ReadParam(motion_test::PsbVariantFromJson(json));
  return b;
}

TEST(MimicBustPhysics, AtRestGivesTheOffsetOnly) {
  auto b = Bust(R"({"gravity": 0, "spring": 0.5, "friction": 0.1, "scale_x": 1, "scale_y": 3})");
  // With the mass on its anchor the spring has no pull, so three steps must leave it in place. The
  // offset enters the vertical output negated and scaled before the clamp: -2 * 3 = -6.
  b.anchor = b.position = {5, 5, 0};
  b.ofs = 2;
  float lr = -1, ud = -1;
  // Step takes the base position first; its fifth to seventh arguments are the time step, the
  // weight and the rotation.
  for (int i = 0; i < 3; ++i) b.Step(0, 0, 0, 0, 1, 1, 0, lr, ud);
  EXPECT_EQ(lr, 0.0f);
  EXPECT_EQ(ud, motion::SoftClamp(-2.0f * 3.0f));
  EXPECT_NEAR(ud, SoftClampInDouble(-6), 1e-4);
}

TEST(MimicBustPhysics, DisplacementThroughTheSoftClamp) {
  // Neither gravity nor a spring is given, so the mass stays at 10 through both steps and only the
  // weight changes the second result: 10 * 0.5 = 5 goes into the clamp.
  auto b = Bust(R"({"scale_x": 1, "scale_y": 1})");
  b.anchor = {0, 0, 0};
  b.position = {10, 0, 0};
  float lr = 0, ud = 0;
  b.Step(0, 0, 0, 0, 1, 1, 0, lr, ud);
  EXPECT_NEAR(lr, 10.80, 0.005) << "displacement 10, gain 1, weight 1";
  b.Step(0, 0, 0, 0, 1, 0.5f, 0, lr, ud);
  EXPECT_NEAR(lr, SoftClampInDouble(5), 1e-4) << "the weight scales the displacement";
}

TEST(MimicBustPhysics, GravityTurnsWithTheRotation) {
  // The mass moves by (sin angle, cos angle): y points down at angle 0, and a quarter turn sends
  // the fall along +x. One unit step already moves it by 1, because the new velocity is used for
  // the position in the same step.
  const struct {
    float angle;
    float dx, dy;  // sign of the mass's movement
  } rows[] = {{0, 0, 1}, {float(M_PI / 2), 1, 0}, {float(M_PI), 0, -1}};
  for (const auto &r : rows) {
    auto b = Bust(R"({"gravity": 1, "scale_x": 1, "scale_y": 1})");
    float lr, ud;
    b.Step(0, 0, 0, 0, 1, 1, r.angle, lr, ud);
    // The tolerance is needed because a float pi leaves small remainders in the sine and cosine.
    EXPECT_NEAR(b.position.x, r.dx, 1e-6) << r.angle;
    EXPECT_NEAR(b.position.y, r.dy, 1e-6) << r.angle;
  }
  EXPECT_THROW(Bust("7"), RXS::eRXSVariantError);
}

TEST(MimicHairPhysics, VerticalOutputFromTheChosenJoint) {
  // The text stops after "ud_eft": so that the loop can append the joint number and the closing
  // brace.
  const char *base = R"({"gravity": 1, "friction_x": 0.1, "friction_y": 0.1, "b_rate": 0.5, "v_bound": 0.5,
      "length": [10, 10], "scale_x": [1, 1], "scale_y": [1, 2], "ud_eft": )";
  float ud0 = 0, ud1 = 0, ud7 = -1;
  for (int joint : {0, 1, 7}) {
    motion::MimicHairPhysics h;
    h.ReadParam(motion_test::PsbVariantFromJson(std::string(base) + std::to_string(joint) + "}"));
    EXPECT_EQ(h.position[1].y, 10.0f);
    // For joint 7 the output starts at -1, a mark that survives only if Step leaves it untouched.
    float lr0, lr1, ud = joint == 7 ? -1.0f : 0.0f;
    for (int i = 0; i < 5; ++i) h.Step(0, 0, 0, 0, 1, 1, 0, lr0, lr1, ud);
    (joint == 0 ? ud0 : joint == 1 ? ud1 : ud7) = ud;
  }
  EXPECT_NE(ud0, 0.0f);
  EXPECT_NE(ud1, ud0) << "the tip joint has its own displacement and gain";
  EXPECT_EQ(ud7, -1.0f) << "no vertical output from a joint that does not exist";

  motion::MimicHairPhysics h;
  EXPECT_THROW(h.ReadParam(motion_test::PsbVariantFromJson(R"({"scale_x": [1], "scale_y": [1]})")),
               RXS::eRXSVariantError)
      << "a missing length list";
}

TEST(MimicHairPhysics, SlackOrTinyLinksExertNoForce) {
  motion::MimicHairPhysics h;
  // Both rates are 1, so a force wrongly applied would show at full size.
  h.ReadParam(motion_test::PsbVariantFromJson(
      R"({"b_rate": 1, "v_bound": 1, "length": [10, 0.01], "scale_x": [1, 1], "scale_y": [1, 1]})"));
  h.position[0] = {0, 5, 0};  // closer than its rest length
  // The joints share y = 5, so the link is 0.012 long against a rest length of 0.01. It is
  // stretched by 0.002, yet the exact check below requires that the joint does not move.
  h.position[1] = {0.012f, 5, 0};  // stretched, but by less than the cut-off distance
  float lr0, lr1, ud;
  h.Step(0, 0, 0, 0, 1, 1, 0, lr0, lr1, ud);
  EXPECT_EQ(h.velocity[0].y, 0.0f);
  EXPECT_EQ(h.position[1].x, 0.012f);
}

TEST(MimicHairPhysics, AStretchedTipIsPulledBackAndDampedAlongItsLink) {
  motion::MimicHairPhysics h;
  h.ReadParam(motion_test::PsbVariantFromJson(
      R"({"v_bound": 0.5, "length": [10, 10], "scale_x": [1, 1], "scale_y": [1, 1]})"));
  // The tip is first set back from 25 to 20. Its speed of 2 loses half through v_bound = 0.5, and
  // the remaining 1 carries it to 21.
  h.position[1] = {0, 25, 0};  // 5 beyond its rest distance below joint 0
  h.velocity[1] = {0, 2, 0};
  float lr0, lr1, ud;
  h.Step(0, 0, 0, 0, 1, 1, 0, lr0, lr1, ud);
  EXPECT_EQ(h.velocity[1].y, 1.0f) << "half its speed along the link taken off";
  EXPECT_EQ(h.position[1].y, 21.0f) << "put back at 20, then moved";
}

// Holds a controller with one bust entry, and a twin that tests step by hand. Both parameter
// strings must stay identical, or the comparisons would measure the parameters and not the
// stepping.
struct Pass : ::testing::Test {
  Pass() : rec(RXS::tRXSVariant()) {
    rec.bustList.emplace_back();
    auto &e = rec.bustList[0];
    e.physics->ReadParam(motion_test::PsbVariantFromJson(
        R"({"gravity": 0.3, "spring": 0.2, "friction": 0.1, "scale_x": 1, "scale_y": 1})"));
    e.baseLayer = u"base";
    e.lrName = u"lr";
    e.udName = u"ud";
    twin.ReadParam(motion_test::PsbVariantFromJson(
        R"({"gravity": 0.3, "spring": 0.2, "friction": 0.1, "scale_x": 1, "scale_y": 1})"));
  }
  // Replaces the layer that the bust entry names as its base, which is how the tests move the body
  // under the mass.
  void MoveBase(double x, double y) {
    rec.player->layers[u"base"] = motion_test::PsbVariantFromJson(
        "{\"shape\": {\"type\": 0, \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + "}}");
  }
  MimicController rec;
  motion::MimicBustPhysics twin;
};

TEST_F(Pass, FirstStepWholeThenStepsOfAtMostOnePointOne) {
  MoveBase(0, 0);
  float lr, ud;
  rec.UpdateBustPhysics(2.5f, 0, 0);
  twin.Step(0, 0, 0, 0, 2.5f, 1, 0, lr, ud);
  EXPECT_EQ(rec.variables.at(u"lr"), double(lr));
  EXPECT_EQ(rec.variables.at(u"ud"), double(ud)) << "the first step never sub-steps";

  MoveBase(25, 0);
  rec.UpdateBustPhysics(2.5f, 0, 0);
  // A delta of 2.5 splits into 1.1 + 1.1 + 0.3. The base moves from x = 0 to 25 in proportion to
  // the time elapsed, so the twin sees it at about 11, 22 and 25.
  const float h[] = {1.1f, 1.1f, 0.3f};
  float m = 0;
  for (float step : h) {
    m += step;
    // The fraction is computed from the running sum in float, because the check below allows no
    // rounding difference.
    const float t = m / 2.5f;
    twin.Step(t * 25.0f, 0, 0, 0, step, 1, 0, lr, ud);
  }
  EXPECT_EQ(rec.variables.at(u"lr"), double(lr)) << "steps 1.1, 1.1, 0.3 along the base's path";
  EXPECT_EQ(rec.variables.at(u"ud"), double(ud));

  // Too small a delta steps nothing and writes nothing.
  rec.variables[u"lr"] = 123;
  rec.UpdateBustPhysics(0.00005f, 0, 0);
  EXPECT_EQ(rec.variables.at(u"lr"), 123.0);
}

TEST_F(Pass, WeightMovesBustOutputsOnly) {
  rec.hairList.emplace_back();
  auto &hair = rec.hairList[0];
  hair.physics->ReadParam(motion_test::PsbVariantFromJson(
      R"({"gravity": 1, "length": [10, 10], "scale_x": [1, 1], "scale_y": [1, 1], "ud_eft": 1})"));
  hair.lrName = u"h_lr";
  hair.lrmName = u"h_lrm";
  hair.udName = u"h_ud";
  // Each run puts both physics back to the same start, so the weight is the only difference
  // between them. The displacements of 10 and 5 matter: a mass at rest could give the same output
  // at every weight.
  auto run = [&](double weight) {
    MimicController &r = rec;
    r.physicsWeight = weight;
    for (auto &e : r.bustList) e.firstStep = true, *e.physics = twin;
    r.bustList[0].physics->position = {10, 0, 0};
    hair.firstStep = true;
    hair.physics->ReadParam(motion_test::PsbVariantFromJson(
        R"({"gravity": 1, "length": [10, 10], "scale_x": [1, 1], "scale_y": [1, 1], "ud_eft": 1})"));
    hair.physics->position[1].x = 5;
    r.Update(1);
    return std::pair<double, double>(r.variables.at(u"lr"), r.variables.at(u"h_lr"));
  };
  const auto full = run(1.0);
  const auto half = run(0.5);
  EXPECT_NE(full.first, half.first);
  EXPECT_EQ(full.second, half.second) << "hair keeps its own weight";

  // A vertical joint that does not exist writes 0 to the third output.
  hair.physics->udJoint = 7;
  hair.firstStep = false;
  rec.variables[u"h_ud"] = 99;
  rec.Update(1);
  EXPECT_EQ(rec.variables.at(u"h_ud"), 0.0);
}

TEST_F(Pass, BendSwingsTheJointsApartOnlyWhileTheVerticalOutputIsPastTwentyEight) {
  rec.hairList.emplace_back();
  auto &hair = rec.hairList[0];
  const char *param = R"({"bend_spd": 2, "bend_vol": 4, "length": [10, 10], "scale_x": [1, 1], "scale_y": [1, 1]})";
  hair.physics->ReadParam(motion_test::PsbVariantFromJson(param));
  hair.lrName = u"lr1";
  hair.lrmName = u"lr0";
  hair.udName = u"ud";
  // Hides the fixture's bust twin. This one gives the hair outputs before the swing is added.
  motion::MimicHairPhysics twin;
  twin.ReadParam(motion_test::PsbVariantFromJson(param));
  struct Row {
    const char *name;
    float ofs, delta, level;
  };
  // A large offset drives the clamp near 40; none keeps it at rest.
  const Row rows[] = {{"past 28: the level rises by 1/32 per unit", 1000, 2, 0.0625f},
                      {"within 28: it falls back", 0, 1, 0.03125f},
                      {"and stops at 0", 0, 1, 0.0f}};
  float phase = 0;
  for (const Row &row : rows) {
    hair.physics->ofs = twin.ofs = row.ofs;
    // One twin step per row is enough: the first step is taken whole even at delta 2, and the
    // later deltas of 1 are below the 1.1 limit.
    rec.UpdateHairPhysics(0, 0, rec.hairList, 1.0, row.delta);
    float lr0, lr1, ud;
    twin.Step(0, 0, 0, 0, row.delta, 1, 0, lr0, lr1, ud);
    EXPECT_EQ(hair.physics->bendLevel, row.level) << row.name;
    phase = hair.physics->bendPhase;
    // The swing is added to joint 1 and taken from joint 0. The phase is read from the controller,
    // so these checks fix the size and direction of the swing but not its rate.
    const double swing = std::sin(phase) * row.level * 4;
    EXPECT_NEAR(rec.variables.at(u"lr1"), lr1 + swing, 1e-4) << row.name;
    EXPECT_NEAR(rec.variables.at(u"lr0"), lr0 - swing, 1e-4) << row.name;
  }
  EXPECT_GT(phase, 0.0f);
}

}  // namespace
