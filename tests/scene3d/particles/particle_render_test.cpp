// What the render target is handed: transparency, fades and stretch, blur copies, frames, and
// what the shooter makes its emitter emit.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/scene3d/particles/particle_support.h"

namespace {

using namespace particle_test;

TEST(ParticleRender, TransparencyScalesTheAlphaOrHandsNothingOver) {
  struct Row {
    double transparency;
    int calls;
    uint32_t alpha;
  } rows[] = {{1.0, 0, 0}, {0.0, 1, 255}, {0.5, 1, 127}};  // 0.5: A = 128 * 255 >> 8 = 127
  for (const Row &row : rows) {
    S3DParticleSerializer emitter;
    RecordingTarget target;
    emitter.SetRenderTarget(&target);
    emitter.SetRealValue(S3DParticleSerializer::indexTransparency, row.transparency);
    emitter.Particles().push_back(MakeParticle(1, 2, 3));
    emitter.OnRenderPhase(nullptr, 2);
    ASSERT_EQ(target.calls, row.calls) << row.transparency;
    // Full transparency makes no call at all, rather than one with an alpha of 0, so there are no
    // recorded buffers to read.
    if (row.calls == 0) continue;
    EXPECT_EQ(target.count, 1u);
    EXPECT_EQ(target.colours[0] >> 24, row.alpha) << row.transparency;
    EXPECT_EQ(target.positions[1], 2);
    EXPECT_FALSE(target.withOrientations);  // no orientation mode
  }
  // Only the "prerender" phase builds.
  S3DParticleSerializer emitter;
  RecordingTarget target;
  emitter.SetRenderTarget(&target);
  emitter.Particles().push_back(MakeParticle(0, 0, 0));
  emitter.OnRenderPhase(nullptr, 9);
  EXPECT_EQ(target.calls, 0);
}

TEST(ParticleRender, AFastParticleIsStretchedAlongItsMotion) {
  S3DParticleSerializer emitter;
  RecordingTarget target;
  emitter.SetRenderTarget(&target);
  emitter.SetBooleanValue(S3DParticleSerializer::indexUseMoveAspect, true);
  emitter.SetRealValue(S3DParticleSerializer::indexBaseAspectSpeed, 1);
  emitter.Particles().push_back(MakeParticle(0, 0, 0, 4, 0, 0));
  // The first particle moves at four times the base speed: its size becomes 4 and its aspect 1 /
  // 4, so their product stays 1. This one, at 0.5, is below the base speed.
  emitter.Particles().push_back(MakeParticle(0, 0, 0, 0.5f, 0, 0));
  emitter.OnRenderPhase(nullptr, 2);
  ASSERT_EQ(target.count, 2u);
  ASSERT_TRUE(target.withAspects && target.withOrientations);
  EXPECT_FLOAT_EQ(target.sizes[0], 4);
  EXPECT_FLOAT_EQ(target.aspects[0], 0.25f);
  // The facing stays across the motion.
  EXPECT_NEAR(target.orientations[0], 0, 1e-6);
  // Slower than the base speed: unchanged, facing the default (0, 0, -1).
  EXPECT_FLOAT_EQ(target.sizes[1], 1);
  EXPECT_FLOAT_EQ(target.aspects[1], 1);
  EXPECT_FLOAT_EQ(target.orientations[6], -1);
}

TEST(ParticleRender, BlurCopiesPerFrameAreThirtyTwoOverTheFrames) {
  // History points 10 apart: the supplement spaces the copies, the frames bound them.
  struct Row {
    // The supplement is the distance between copies: 10 / 5 gives two a segment. 0.001 would ask
    // for 10000 and is held to 32 / frames, rounded down, so three frames get 10 each. A
    // supplement of 0 also gives that limit, a negative one a single copy. The leading 1 is the
    // particle itself.
    int32_t frames;
    double supplement;
    uint64_t entries;
  } rows[] = {{1, 0.001, 1 + 32}, {2, 0.001, 1 + 2 * 16}, {3, 0.001, 1 + 3 * 10}, {4, 0.001, 1 + 4 * 8},
              {7, 0.001, 1 + 4 * 8}, {0, 0.001, 1},          {2, 5, 1 + 2 * 2},     {2, 0, 1 + 2 * 16},
              {2, -1, 1 + 2}};
  for (const Row &row : rows) {
    S3DParticleSerializer emitter;
    RecordingTarget target;
    emitter.SetRenderTarget(&target);
    emitter.SetIntegerValue(S3DParticleSerializer::indexBlurFrames, row.frames);
    emitter.SetRealValue(S3DParticleSerializer::indexBlurSupplement, row.supplement);
    S3DParticleSerializer::Particle p = MakeParticle(0, 0, 0);
    p.historyCount = 4;
    // The points lie at -10, -20, -30 and -40 behind a particle at 0. There are four of them,
    // which is why 7 frames give the same count as 4.
    for (int h = 0; h < 4; ++h) p.history[h][0] = -10.0f * (h + 1);
    emitter.Particles().push_back(p);
    emitter.OnRenderPhase(nullptr, 2);
    ASSERT_EQ(target.count, row.entries) << row.frames << " " << row.supplement;
    if (row.frames == 0) continue;
    // The last copy sits on the oldest history point used, faded out.
    const int32_t used = std::min(row.frames, 4);
    // Positions take four floats an entry and colours two values, hence the different strides.
    // With three frames the last entry is number 30, at positions[120], and its x is -30.
    EXPECT_FLOAT_EQ(target.positions[(row.entries - 1) * 4], -10.0f * used) << row.frames;
    EXPECT_EQ(target.colours[(row.entries - 1) * 2] >> 24, 0u) << row.frames;
  }
}

TEST(ParticleRender, FramesFollowTheAnimationAndAStillTargetShowsFrameZero) {
  // The frame is time / duration x frame count, rounded down: 0.5 x 5 = 2.5 gives 2. At time 7 it
  // is held at the last frame, 4, where a repeating animation would show 0. A duration of 0 cannot
  // be divided by and gives frame 0.
  struct Row {
    bool animated;
    double duration;
    int32_t frames;
    float time;
    int64_t frame;
  } rows[] = {{false, 0, 8, 0.5f, 0}, {true, 1, 5, 0.5f, 2}, {true, 1, 5, 7, 4}, {true, 0, 5, 0.5f, 0}};
  for (const Row &row : rows) {
    S3DParticleSerializer emitter;
    RecordingTarget target;
    target.animated = row.animated;
    target.duration = row.duration;
    target.frameCount = row.frames;
    emitter.SetRenderTarget(&target);
    S3DParticleSerializer::Particle p = MakeParticle(0, 0, 0);
    p.animationTime = row.time;
    emitter.Particles().push_back(p);
    emitter.OnRenderPhase(nullptr, 2);
    ASSERT_EQ(target.count, 1u);
    EXPECT_EQ(target.frames[0], row.frame) << row.duration << " " << row.time;
  }
}

TEST(ParticleRender, InstancesCarryTheirHistoryAndASizedMatrix) {
  S3DParticleSerializer emitter;
  RecordingTarget target;
  target.instanceMode = true;
  emitter.SetRenderTarget(&target);
  S3DParticleSerializer::Particle p = MakeParticle(1, 0, 0);
  p.size = 2;
  p.historyCount = 2;
  p.serial = 9;
  emitter.Particles().push_back(p);
  emitter.OnRenderPhase(nullptr, 2);
  ASSERT_EQ(target.instances.size(), 1u);
  EXPECT_EQ(target.instances[0].positionCount, 3);
  EXPECT_EQ(target.instances[0].serial, 9);
  // The identity facing (0, 0, 0, 1): rolled by 1 radian, scaled by the size.
  EXPECT_NEAR(target.matrices[0], 2 * std::cos(1.0), 1e-6);
  // Index 10 is the third diagonal entry of a 4x4 matrix. A roll about z does not touch it, so it
  // shows the size alone.
  EXPECT_NEAR(target.matrices[10], 2, 1e-6);
}

// Over its life a particle fades in and out and grows toward its end scale.
TEST(ParticleRender, FadesAndScaleFollowTheParticlesAge) {
  struct Row {
    const char *name;
    float age;
    uint32_t alpha;
    float size;
  } rows[] = {
      {"fading in", 0.5f, 64, 1.1f},    // 255 * 0.5 / 2
      {"steady", 5, 255, 2},            // 1 + 5 / 10 * (3 - 1)
      {"fading out", 9, 64, 2.8f},      // 255 * (10 - 9) / 4
  };
  for (const Row &row : rows) {
    S3DParticleSerializer emitter;
    RecordingTarget target;
    emitter.SetRenderTarget(&target);
    emitter.SetBooleanValue(S3DParticleSerializer::indexUseDuration, true);
    emitter.SetRealValue(S3DParticleSerializer::indexLifeDuration, 10);
    emitter.SetRealValue(S3DParticleSerializer::indexFadeInDuration, 2);
    // The fade out takes the last 4 of the 10 seconds and so starts at 6; age 5 lies between the
    // two fades. Both faded rows come to 63.75 and expect 64, so the alpha is rounded, not cut
    // off.
    emitter.SetRealValue(S3DParticleSerializer::indexFadeOutDuration, 4);
    emitter.SetRealValue(S3DParticleSerializer::indexParticleScaleEnd, 3);
    S3DParticleSerializer::Particle p = MakeParticle(0, 0, 0);
    p.age = row.age;
    emitter.Particles().push_back(p);
    emitter.OnRenderPhase(nullptr, 2);
    ASSERT_EQ(target.count, 1u) << row.name;
    EXPECT_EQ(target.colours[0] >> 24, row.alpha) << row.name;
    EXPECT_FLOAT_EQ(target.sizes[0], row.size) << row.name;
  }
}

// The facing each orientation mode hands over: a 3D rotation from the particle's angles, a
// face direction alone with 1.0 as its fourth value.
TEST(ParticleRender, OrientationModesGiveTheirFacings) {
  const double halfPi = std::acos(0.0);
  {
    S3DParticleSerializer emitter;
    RecordingTarget target;
    emitter.SetRenderTarget(&target);
    emitter.SetStringValue(S3DParticleSerializer::indexRotationType, L"rotation_3d");
    S3DParticleSerializer::Particle p = MakeParticle(0, 0, 0);
    // A quarter turn in the second angle takes the facing (0, 0, -1) to (-1, 0, 0). The third
    // angle leaves the facing alone and is handed over as the fourth value.
    p.angles[1] = static_cast<float>(halfPi);
    p.angles[2] = 0.25f;
    emitter.Particles().push_back(p);
    emitter.OnRenderPhase(nullptr, 2);
    ASSERT_TRUE(target.withOrientations);
    EXPECT_NEAR(target.orientations[0], -1, 1e-6);
    EXPECT_NEAR(target.orientations[1], 0, 1e-6);
    EXPECT_NEAR(target.orientations[2], 0, 1e-6);
    EXPECT_FLOAT_EQ(target.orientations[3], 0.25f);
  }
  {
    S3DParticleSerializer emitter;
    RecordingTarget target;
    emitter.SetRenderTarget(&target);
    emitter.SetBooleanValue(S3DParticleSerializer::indexUseFaceDir, true);
    S3DParticleSerializer::Particle p = MakeParticle(0, 0, 0);
    p.faceDirection[1] = 1;
    // An angle other than 1 lets the check below tell the fixed 1.0 from an angle passed through.
    p.angles[2] = 0.25f;
    emitter.Particles().push_back(p);
    emitter.OnRenderPhase(nullptr, 2);
    ASSERT_TRUE(target.withOrientations);
    EXPECT_FLOAT_EQ(target.orientations[1], 1);
    EXPECT_FLOAT_EQ(target.orientations[3], 1.0f);
    EXPECT_FALSE(target.withAspects);
  }
}

// Links a shooter to an emitter for the tests below. GoogleTest builds a new fixture object for
// each test, so the draws start from seed 777 each time and no particles carry over.
class ShooterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeQuiet(emitter);
    emitter.SetSeed(777);
    shooter.SetTarget(static_cast<MovenaGL::S3DScene::Item *>(&emitter));
  }
  // One particle a frame, shot straight along the emitter's direction at speed 10.
  void ShootOneStraight() {
    // Without indefinition no draw lowers the speed, and an angle of 0 takes away the spread, so
    // the velocity is the same wherever the generator stands. A count of exactly 1 leaves no
    // fraction to settle.
    emitter.SetRealValue(S3DParticleSerializer::indexEmissionIndefinition, 0);
    emitter.SetRealValue(S3DParticleSerializer::indexEmissionSpeed, 10);
    emitter.SetRealValue(S3DParticleSerializer::indexEmissionAngle, 0);
    shooter.SetRealValue(S3DParticleShootSerializer::indexGenCount, 1);
    shooter.SetBooleanValue(S3DParticleShootSerializer::indexCountPerFrame, true);
  }
  // Members are destroyed in reverse order, so the shooter, which is linked to the emitter, goes
  // first. Keep the emitter declared above it.
  S3DParticleSerializer emitter;
  S3DParticleShootSerializer shooter;
};

TEST_F(ShooterFixture, TwoAndAHalfPerFrameEmitsTwoOrThree) {
  shooter.SetRealValue(S3DParticleShootSerializer::indexGenCount, 2.5);
  shooter.SetBooleanValue(S3DParticleShootSerializer::indexCountPerFrame, true);
  int threes = 0;
  for (int frame = 0; frame < 4000; ++frame) {
    emitter.Particles().clear();
    // Counted per second, 2.5 would come to 0.04 of a particle in a 16 ms frame, and the check for
    // 2 or 3 would fail.
    shooter.Shoot(frame % 2 == 0 ? 16 : 1000);  // the frame time does not count
    const size_t n = emitter.GetParticles().size();
    ASSERT_TRUE(n == 2 || n == 3) << n;
    threes += n == 3 ? 1 : 0;
  }
  EXPECT_NEAR(threes / 4000.0, 0.5, 0.03);
}

TEST_F(ShooterFixture, ANegativeCountEmitsNothingAndDrawsNothing) {
  shooter.SetRealValue(S3DParticleShootSerializer::indexGenCount, -10);
  // The seed is the generator's state, so an unchanged value shows that no draw was taken and that
  // later births are not shifted.
  const uint32_t seed = emitter.GetSeed();
  shooter.Shoot(1000);
  EXPECT_TRUE(emitter.GetParticles().empty());
  EXPECT_EQ(emitter.GetSeed(), seed);
  // A linked item that is no emitter takes nothing either.
  S3DParticleShootSerializer other;
  // A shooter is a scene item too, so it can be linked, and Shoot has to find out that it is no
  // emitter. The count below is positive again, so that the empty list cannot be put down to the
  // count.
  shooter.SetTarget(static_cast<MovenaGL::S3DScene::Item *>(&other));
  shooter.SetRealValue(S3DParticleShootSerializer::indexGenCount, 10);
  shooter.Shoot(1000);
  EXPECT_TRUE(emitter.GetParticles().empty());
}

TEST_F(ShooterFixture, TheSpaceScaleScalesSizeAndSpeeds) {
  ShootOneStraight();
  shooter.SetRealValue(S3DParticleShootSerializer::indexEmissionSpeed, 3);
  const double doubled[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  shooter.SetMatrix(doubled);
  shooter.SetBooleanValue(S3DParticleShootSerializer::indexUseSpeed, true);  // speed 0: no base speed
  for (bool useScale : {true, false}) {
    emitter.Particles().clear();
    shooter.SetBooleanValue(S3DParticleShootSerializer::indexUseSpaceScale, useScale);
    shooter.Shoot(16);
    ASSERT_EQ(emitter.GetParticles().size(), 1u);
    const S3DParticleSerializer::Particle &p = emitter.GetParticles()[0];
    const double s = useScale ? 2 : 1;
    EXPECT_NEAR(p.size, s, 1e-6) << useScale;
    const double speed = std::sqrt(p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1] +
                                   p.velocity[2] * p.velocity[2]);
    // The emitter's 10 and the shooter's own 3 are both scaled: 20 + 6 = 26 with the space scale,
    // 13 without. Comparing lengths keeps the direction out of it.
    EXPECT_NEAR(speed, 10 * s + 3 * s, 1e-4) << useScale;
  }
}

TEST_F(ShooterFixture, ACountPerSecondFollowsTheFrameTime) {
  shooter.SetRealValue(S3DParticleShootSerializer::indexGenCount, 10);
  // 10 x 0.5 s is exactly 5, so there is no fraction for the draw to round up.
  shooter.Shoot(500);
  EXPECT_EQ(emitter.GetParticles().size(), 5u);
  // A frame of no time emits nothing, but the count's draw is still taken.
  emitter.Particles().clear();
  const uint32_t seed = emitter.GetSeed();
  // Unlike a negative count, a count of 0 moves the generator on. Leaving out the draw for such
  // frames would change the births that follow.
  shooter.Shoot(0);
  EXPECT_TRUE(emitter.GetParticles().empty());
  EXPECT_NE(emitter.GetSeed(), seed);
}

// Switched on, the shooter's base speed (its turned speed direction times its speed) replaces
// the emitter's own, also when that speed is 0.
TEST_F(ShooterFixture, TheShootersBaseSpeedReplacesTheEmittersWhenSwitchedOn) {
  ShootOneStraight();
  shooter.Shoot(16);
  ASSERT_EQ(emitter.GetParticles().size(), 1u);
  // This is a copy because the loop below clears the emitter's list, which would leave a reference
  // dangling. It is taken before a base speed is set, as the baseline for the rows.
  const S3DParticleSerializer::Particle straight = emitter.GetParticles()[0];
  emitter.SetVectorValue(S3DParticleSerializer::indexEmissionBaseSpeed, {{0, 0, 7}});
  // Written row by row, this turns +x into +y: (1, 0, 0) becomes (0, 1, 0), so a speed of 2 adds
  // (0, 2, 0).
  const double quarterTurn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  shooter.SetMatrix(quarterTurn);
  shooter.SetVectorValue(S3DParticleShootSerializer::indexSpeedDir, {{1, 0, 0}});
  struct Row {
    const char *what;
    bool on;
    double speed;
    double added[3];  // on top of the straight shot's velocity
  } rows[] = {
      {"off: the emitter's own", false, 2, {0, 0, 7}},
      {"on with speed 0: none", true, 0, {0, 0, 0}},
      {"on: turned with the shooter", true, 2, {0, 2, 0}},
  };
  for (const Row &row : rows) {
    emitter.Particles().clear();
    shooter.SetBooleanValue(S3DParticleShootSerializer::indexUseSpeed, row.on);
    shooter.SetRealValue(S3DParticleShootSerializer::indexSpeed, row.speed);
    shooter.Shoot(16);
    ASSERT_EQ(emitter.GetParticles().size(), 1u) << row.what;
    const S3DParticleSerializer::Particle &p = emitter.GetParticles()[0];
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(p.velocity[k], straight.velocity[k] + row.added[k], 1e-4) << row.what << " " << k;
    }
  }
}

// The shooter's own direction and facing, turned with it, replace the emitter's only when
// switched on.
TEST_F(ShooterFixture, DirectionAndFacingTurnWithTheShooterWhenSwitchedOn) {
  ShootOneStraight();
  const double quarterTurn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  shooter.SetMatrix(quarterTurn);
  shooter.SetVectorValue(S3DParticleShootSerializer::indexDirection, {{1, 0, 0}});
  shooter.SetVectorValue(S3DParticleShootSerializer::indexFaceDir, {{1, 0, 0}});
  struct Row {
    // The matrix stays set when the switch is off, yet the shot still goes along the emitter's own
    // -y. The turn acts on the shooter's vectors, not on the emitter's.
    bool on;
    double velocity[3], face[3];
  } rows[] = {
      {true, {0, 10, 0}, {0, 1, 0}},
      {false, {0, -10, 0}, {0, 0, 1}},  // the emitter's own direction, facing +z
  };
  for (const Row &row : rows) {
    emitter.Particles().clear();
    shooter.SetBooleanValue(S3DParticleShootSerializer::indexUseDirection, row.on);
    shooter.SetBooleanValue(S3DParticleShootSerializer::indexUseFaceDir, row.on);
    shooter.Shoot(16);
    ASSERT_EQ(emitter.GetParticles().size(), 1u);
    const S3DParticleSerializer::Particle &p = emitter.GetParticles()[0];
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(p.velocity[k], row.velocity[k], 1e-4) << row.on << " velocity " << k;
      EXPECT_NEAR(p.faceDirection[k], row.face[k], 1e-6) << row.on << " face " << k;
    }
  }
}

}  // namespace
