// The particle simulation on its own: emission counts, the tick cap, lives, animation ends,
// the particle limit, roll-back of failed work, and one particle's arithmetic against the
// Python model in tools/particle_model.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bindings/lindrel/objects/sprite/particles/particle_state.h"

namespace {

using BVSSpriteObjects::Particle;
using BVSSpriteObjects::ParticleParameters;
using BVSSpriteObjects::ParticleState;

// Drives ParticleState directly, with no sprite, timer or script around it, and from a fixed seed
// so that a run can be repeated draw for draw. The tests set the state's public fields, call
// Generate to emit particles or Step to advance time, and then read back the particles and the
// random state. Both calls report refusal by returning false, and a refused call must leave the
// particles and the random state as they were. Expected values come from small sums on rate, tick
// length and speed, or from figures computed by a separate model.
constexpr uint32_t kSeed = 0x12345678;
// Step takes one total animation time per image. A total of 0 gives the animation no end, so
// particles stepped with this list are not removed by their animation.
const std::vector<uint64_t> kNoImages = {0};

TEST(ParticleSimulation, EmissionFollowsTheRateAndTheTickIsCappedAtASecond) {
  ParticleState state(kSeed);
  // The rate counts particles per 100,000 ms, so a tick makes rate * dt / 100,000, here 100,000 *
  // 16 / 100,000 = 16 with no fraction left over.
  state.generationRate = 100000;
  for (int tick = 1; tick <= 3; ++tick) {
    ASSERT_TRUE(state.Step(16, kNoImages, 0, 0));
    EXPECT_EQ(state.particles.size(), 16u * tick) << "rate 100,000 at dt 16 makes 16 a tick";
  }
  ParticleState capped(kSeed);
  // The arguments are the number of particles, the number of images to choose from and the
  // emission origin.
  ASSERT_TRUE(capped.Generate(1, 1, 0, 0));
  ASSERT_TRUE(capped.Step(5000, kNoImages, 0, 0));
  EXPECT_EQ(capped.particles[0].age, 1000u) << "a 5,000 ms tick counts 1,000";

  // 50 per 100 s at dt 1,000: 0 or 1 a tick, about half the ticks.
  ParticleState sparse(kSeed);
  sparse.generationRate = 50;
  size_t previous = 0, emittingTicks = 0;
  for (int tick = 0; tick < 200; ++tick) {
    ASSERT_TRUE(sparse.Step(1000, kNoImages, 0, 0));
    // The difference equals the number emitted only while no particle dies. A death would make
    // this unsigned subtraction wrap, and the next check would then fail.
    const size_t made = sparse.particles.size() - previous;
    ASSERT_LE(made, 1u);
    emittingTicks += made;
    previous = sparse.particles.size();
  }
  // At 0.5 a tick, 200 ticks should give about 100 emissions. The bounds leave 30 on either side,
  // and the fixed seed keeps the outcome the same from run to run.
  EXPECT_GT(emittingTicks, 70u);
  EXPECT_LT(emittingTicks, 130u);
}

TEST(ParticleSimulation, LivesAndAnimationsEndParticles) {
  struct Row {
    const char *name;
    uint32_t duration, flags, speed;
    uint64_t total;  // the image's animation time
    uint32_t tick, ticks;
    size_t alive;
    uint32_t animationTime;  // of the survivor
  };
  // The life and animation limits are inclusive: reaching them ends the particle. Animation time
  // advances by dt * speed / 256, so at speed 512 a 10 ms tick adds 20: 24 ticks give 480 of 500
  // and the particle lives, 25 give 500 and it ends. With flag 1 the 26th tick reaches 520 and
  // wraps to 20.
  const Row rows[] = {
      {"duration 0 never ends a life", 0, 0, 256, 0, 1000, 30, 1, 30 * 1000},
      {"duration 1 ends it on the first tick", 1, 0, 256, 0, 1, 1, 0, 0},
      {"duration 100 at age 99 lives", 100, 0, 256, 0, 33, 3, 1, 99},
      {"duration 100 at age 100 ends", 100, 0, 256, 0, 50, 2, 0, 0},
      {"animation 500 at speed 512 after 240 ms lives", 0, 0, 512, 500, 10, 24, 1, 480},
      {"animation 500 at speed 512 ends at 250 ms", 0, 0, 512, 500, 10, 25, 0, 0},
      {"a looping animation wraps", 0, 1, 512, 500, 10, 26, 1, 20},
  };
  for (const Row &row : rows) {
    ParticleState state(kSeed);
    state.parameters.nDuration = row.duration;
    state.parameters.nFlags = row.flags;
    state.parameters.nAnimationSpeed = row.speed;
    ASSERT_TRUE(state.Generate(1, 1, 0, 0)) << row.name;
    for (uint32_t i = 0; i < row.ticks; ++i) ASSERT_TRUE(state.Step(row.tick, {row.total}, 0, 0)) << row.name;
    ASSERT_EQ(state.particles.size(), row.alive) << row.name;
    if (row.alive != 0) {
      EXPECT_EQ(state.particles[0].animationTime, row.animationTime) << row.name;
    }
  }
}

TEST(ParticleSimulation, TheLimitAndNonFiniteValuesFailWithoutChangingAnything) {
  ParticleState state(kSeed);
  ASSERT_TRUE(state.Generate(ParticleState::kMaxParticles, 1, 0, 0)) << "65,536 is allowed";
  EXPECT_FALSE(state.Generate(1, 1, 0, 0));
  state.parameters.nDuration = 1;  // every particle would die in the step: no room is made
  // At dt 1 this rate asks for exactly one new particle, the smallest number that passes the full
  // limit.
  state.generationRate = 100000;
  const uint32_t random = state.randomState;
  EXPECT_FALSE(state.Step(1, kNoImages, 0, 0));
  EXPECT_EQ(state.particles.size(), ParticleState::kMaxParticles);
  EXPECT_EQ(state.particles[0].age, 0u);
  EXPECT_EQ(state.randomState, random);

  ParticleState fresh(kSeed);
  EXPECT_FALSE(fresh.Generate(ParticleState::kMaxParticles + 1, 1, 0, 0));
  EXPECT_TRUE(fresh.particles.empty());
  EXPECT_FALSE(fresh.Generate(3, 1, std::numeric_limits<float>::infinity(), 0));
  // Huge widths overflow f32 positions: the whole call rolls back, random state included.
  fresh.parameters.rGenWidth = 1e300;
  EXPECT_FALSE(fresh.Generate(3, 1, 0, 0));
  EXPECT_TRUE(fresh.particles.empty());
  // Three refused calls precede this check, for the count, the infinite origin and the huge width,
  // so it shows that none of them used up a draw.
  EXPECT_EQ(fresh.randomState, kSeed);
  fresh.parameters.rGenWidth = std::nan("");
  EXPECT_FALSE(fresh.parameters.IsValid());
  EXPECT_FALSE(fresh.Step(16, kNoImages, 0, 0));

  // A shrink above 1 is no rate to run with; flags and transparency out of range still run.
  ParticleState shrinking(kSeed);
  shrinking.parameters.rShrink = 1.5;
  EXPECT_FALSE(shrinking.Generate(1, 1, 0, 0));
  EXPECT_FALSE(shrinking.Step(16, kNoImages, 0, 0));
  shrinking.parameters.rShrink = 0;
  // IsValid refuses both of these values, yet Generate and Step accept them, so the two calls must
  // not simply depend on IsValid.
  shrinking.parameters.nFlags = 2;
  shrinking.parameters.nFadeTransparency = 300;
  EXPECT_TRUE(shrinking.Generate(1, 1, 0, 0));
  EXPECT_TRUE(shrinking.Step(16, kNoImages, 0, 0));

  // A particle that went non-finite fails the step as a whole, also in a value that the step
  // itself does not move (the zoom is only drawn).
  const struct {
    const char *name;
    void (*spoil)(Particle &);
  } spoiled[] = {
      {"angular speed", [](Particle &q) { q.angularSpeed = std::numeric_limits<double>::infinity(); }},
      {"zoom", [](Particle &q) { q.zoom = std::nan(""); }},
  };
  for (const auto &row : spoiled) {
    ParticleState moving(kSeed);
    ASSERT_TRUE(moving.Generate(2, 1, 0, 0));
    // The second particle is spoiled, not the first, so that a step working through the list in
    // order would already have moved particle 0 when it meets the bad value.
    row.spoil(moving.particles[1]);
    const std::vector<Particle> before = moving.particles;
    const uint32_t randomBefore = moving.randomState;
    EXPECT_FALSE(moving.Step(16, kNoImages, 0, 0)) << row.name;
    EXPECT_EQ(moving.particles[0].age, before[0].age) << row.name;
    EXPECT_EQ(moving.randomState, randomBefore) << row.name;
  }
}

TEST(ParticleSimulation, ValidityRefusesFlagsTransparencyShrinkAndNonFiniteReals) {
  struct Row {
    const char *name;
    void (*change)(ParticleParameters &);
    bool valid;
  };
  // Each row changes one field of default parameters. The largest accepted values, 1 for the
  // flags, 256 for the transparency and 1.0 for the shrink, stand beside refused ones.
  const Row rows[] = {
      {"defaults", [](ParticleParameters &) {}, true},
      {"nFlags 1", [](ParticleParameters &p) { p.nFlags = 1; }, true},
      {"nFlags 2", [](ParticleParameters &p) { p.nFlags = 2; }, false},
      {"nFadeTransparency 256", [](ParticleParameters &p) { p.nFadeTransparency = 256; }, true},
      {"nFadeTransparency 257", [](ParticleParameters &p) { p.nFadeTransparency = 257; }, false},
      {"rShrink 1", [](ParticleParameters &p) { p.rShrink = 1.0; }, true},
      {"rShrink 1.5", [](ParticleParameters &p) { p.rShrink = 1.5; }, false},
      {"infinite flicker", [](ParticleParameters &p) { p.pfFlickness[1].rFrequencyRange = INFINITY; }, false},
      {"NaN gravity", [](ParticleParameters &p) { p.vGravity[1] = NAN; }, false},
      {"NaN gen speed range", [](ParticleParameters &p) { p.rGenSpeedRange = NAN; }, false},
  };
  for (const Row &row : rows) {
    ParticleParameters parameters;
    row.change(parameters);
    EXPECT_EQ(parameters.IsValid(), row.valid) << row.name;
  }
}

// The values tools/particle_model.py prints for its parameters, seed and origin.
TEST(ParticleSimulation, OneParticleMatchesTheModel) {
  ParticleState state(kSeed);
  ParticleParameters &p = state.parameters;
  p.rGenWidth = 40;
  p.rGenHeight = 10;
  p.rGenAngle = 30;
  p.rGenAngleRange = 60;
  p.rGenVelocity = 100;
  p.rGenVelocityRange = 50;
  p.rGenSpeedRange = 0.5;
  p.vGenSpeed[0] = 5;
  p.vGenSpeed[1] = -3;
  p.rRevSpeed = 90;
  p.rRevSpeedRange = 10;
  p.rZoom = 1;
  p.rZoomRange = 0.5;
  p.pfFlickness[0] = {4, 2, 0.5, 0.25};
  p.rShrink = 0.5;
  p.vGravity[1] = 98;
  p.vStream[0] = -10;
  ASSERT_TRUE(state.Generate(1, 3, 100, 50));
  // The state after emission depends on how many draws were made, so an added or dropped draw
  // shows here even if the fields below still look plausible.
  EXPECT_EQ(state.randomState, 0x8DFA8E4Du);
  const Particle &q = state.particles[0];
  EXPECT_EQ(q.image, 2u);
  EXPECT_FLOAT_EQ(q.basePosition[0], 109.35302734375f);
  EXPECT_FLOAT_EQ(q.basePosition[1], 59.67529296875f);
  EXPECT_FLOAT_EQ(q.velocity[0], 18.48917007446289f);
  EXPECT_FLOAT_EQ(q.velocity[1], 122.5303726196289f);
  EXPECT_DOUBLE_EQ(q.angularSpeed, 99.84375);
  EXPECT_DOUBLE_EQ(q.zoom, 1.057861328125);
  EXPECT_DOUBLE_EQ(q.flicker[0].rAmplitude, 5.5439453125);
  EXPECT_DOUBLE_EQ(q.flicker[0].rFrequency, 0.5133056640625);
  // The sway runs at right angles to the velocity: (18.49, 122.53) has the direction (0.149,
  // 0.989), and turned it is (0.989, -0.149).
  EXPECT_FLOAT_EQ(q.swayDirection[0], 0.9888062477111816f);
  EXPECT_FLOAT_EQ(q.swayDirection[1], -0.1492055058479309f);
  EXPECT_NEAR(q.phase, 4.144816088867002, 1e-12);

  ASSERT_TRUE(state.Step(16, {0, 0, 0}, 100, 50));
  // Fetched again after the step instead of reusing q, since a step may change the vector.
  const Particle &moved = state.particles[0];
  EXPECT_EQ(moved.age, 16u);
  EXPECT_FLOAT_EQ(moved.basePosition[0], 109.48558807373047f);
  // The path moves by velocity * 0.016 plus the whole gravity drift: 59.6753 + 121.179 * 0.016 +
  // 1.568 = 63.1822.
  EXPECT_FLOAT_EQ(moved.basePosition[1], 63.18215560913086f);
  // The sway is amplitude * sin(phase + 2 pi * age / period), with rFrequency serving as the
  // period in seconds: 5.544 * sin(4.1448 + 0.1959) = -5.165, which the sway direction turns into
  // -5.107 in x.
  EXPECT_FLOAT_EQ(moved.position[0], 104.37809753417969f);
  EXPECT_FLOAT_EQ(moved.position[1], 63.95284652709961f);
  // Shrink leaves (1 - 0.5) to the power 0.016, or 0.98897, of the velocity: 18.4892 becomes
  // 18.2853.
  EXPECT_FLOAT_EQ(moved.velocity[0], 18.28525161743164f);
  EXPECT_FLOAT_EQ(moved.gravityDrift[1], 1.5679999589920044f);
  EXPECT_NEAR(moved.angle, 1.5975, 1e-12);

  // A still emission draws once more for its sway direction.
  ParticleState still(kSeed);
  still.parameters = p;
  // Without a velocity there is no direction to turn by a right angle, so the sway direction has
  // to be drawn.
  still.parameters.rGenVelocity = still.parameters.rGenVelocityRange = 0;
  still.parameters.vGenSpeed[0] = still.parameters.vGenSpeed[1] = 0;
  ASSERT_TRUE(still.Generate(1, 3, 100, 50));
  EXPECT_EQ(still.randomState, 0x6057DDD2u);
}

// A sway component sways only with both an amplitude and a period: one of period 0 adds
// nothing (and no division by it).
TEST(ParticleSimulation, ASwayWithoutAPeriodLeavesTheParticleOnItsPath) {
  ParticleState state(kSeed);
  state.parameters.rGenVelocity = 100;
  state.parameters.pfFlickness[0].rAmplitude = 5;
  ASSERT_TRUE(state.Generate(1, 1, 0, 0));
  ASSERT_TRUE(state.Step(100, kNoImages, 0, 0));
  ASSERT_EQ(state.particles.size(), 1u);
  EXPECT_EQ(state.particles[0].position[0], state.particles[0].basePosition[0]);
  EXPECT_EQ(state.particles[0].position[1], state.particles[0].basePosition[1]);
}

TEST(ParticleSimulation, FullShrinkStopsParticlesExceptOnAZeroTick) {
  ParticleState state(kSeed);
  state.parameters.rGenVelocity = 100;
  state.parameters.rShrink = 1.0;
  ASSERT_TRUE(state.Generate(1, 1, 0, 0));
  const float vx = state.particles[0].velocity[0];
  // A zero starting velocity would let both checks below pass without showing anything about the
  // shrink.
  ASSERT_NE(vx, 0.0f);
  ASSERT_TRUE(state.Step(0, kNoImages, 0, 0));
  EXPECT_EQ(state.particles[0].velocity[0], vx) << "0 to the power 0 is 1";
  ASSERT_TRUE(state.Step(16, kNoImages, 0, 0));
  EXPECT_EQ(state.particles[0].velocity[0], 0.0f);
}

TEST(ParticleSimulation, ImageSlotsGrowAndShrink) {
  ParticleState state(kSeed);
  ASSERT_EQ(state.imageSlots.size(), 1u);
  state.imageSlots[0]->anchorX = 7;
  state.SetImageLimit(3);
  ASSERT_EQ(state.imageSlots.size(), 3u);
  EXPECT_EQ(state.imageSlots[0]->anchorX, 7) << "existing slots stay";
  EXPECT_EQ(state.imageSlots[2]->anchorX, 0);
  state.SetImageLimit(0);
  EXPECT_TRUE(state.imageSlots.empty());
  // The image count is this argument and not the slot list's size, so 0 has to be passed to reach
  // the case of no images.
  ASSERT_TRUE(state.Generate(4, 0, 0, 0));
  for (const Particle &particle : state.particles) EXPECT_EQ(particle.image, 0u) << "no slots: image 0";
}

}  // namespace
