// The emitter as a scene sees it: its rate, the lives of its particles, absorption and
// collision, its parameters and its cap.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/scene3d/particles/particle_support.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/s3d_scene.h"

#include <memory>

namespace {

using namespace particle_test;

// 50 a second over 16 ms is 0.8 of a particle. A fraction cannot be emitted, so a random draw
// settles it: one particle in about four frames of five, none in the rest. The fixed seed makes
// the run repeat exactly.
TEST(ParticleEmitter, FiftyASecondAtSixteenMillisecondsEmitsOneFourFramesInFive) {
  S3DParticleSerializer emitter;
  emitter.SetSeed(12345);
  emitter.SetBooleanValue(S3DParticleSerializer::indexUseDuration, true);
  emitter.SetRealValue(S3DParticleSerializer::indexLifeDuration, 1e9);
  emitter.SetRealValue(S3DParticleSerializer::indexEmissionCount, 50);
  int ones = 0;
  for (int frame = 0; frame < 10000; ++frame) {
    emitter.Particles().clear();  // each frame's emission alone
    emitter.UpdateInScene(nullptr, 16);
    const size_t now = emitter.GetParticles().size();
    ASSERT_LE(now, 1u) << frame;
    ones += static_cast<int>(now);
  }
  // With a chance of 0.8, the mean of 10000 frames has a standard deviation of sqrt(0.8 x 0.2 /
  // 10000) = 0.004, so the tolerance is five of them.
  EXPECT_NEAR(ones / 10000.0, 0.8, 0.02);
  // Serials count on from 1.
  EXPECT_EQ(emitter.GetNextSerial(), static_cast<uint64_t>(ones) + 1);
}

// A particle's life is the set duration or, without one, the target's animation length divided by
// the animation speed. With neither, or with a length of 0, the first update removes the particle.
TEST(ParticleEmitter, WithoutADurationOrAnAnimatedTargetNoParticleSurvives) {
  RecordingTarget still;
  still.animated = true;  // an image of one frame: duration 0
  RecordingTarget *targets[] = {nullptr, &still};
  for (RecordingTarget *target : targets) {
    S3DParticleSerializer emitter;
    emitter.SetRenderTarget(target);
    const double origin[3] = {0, 0, 0};
    emitter.EmitParticles(5, origin, nullptr, nullptr, nullptr, nullptr, 1, 1, 1, 0);
    // With the rate at 0 the update adds nothing itself, so an empty list afterwards means that
    // the five were removed.
    emitter.SetRealValue(S3DParticleSerializer::indexEmissionCount, 0);
    ASSERT_EQ(emitter.GetParticles().size(), 5u);
    emitter.UpdateInScene(nullptr, 16);
    EXPECT_TRUE(emitter.GetParticles().empty()) << (target != nullptr ? "still target" : "no target");
  }
  // An animated target of two seconds at double speed: one second of life.
  RecordingTarget moving;
  moving.animated = true;
  moving.duration = 2;
  S3DParticleSerializer emitter;
  emitter.SetRenderTarget(&moving);
  emitter.SetRealValue(S3DParticleSerializer::indexAnimationSpeed, 2);
  emitter.SetRealValue(S3DParticleSerializer::indexEmissionCount, 0);
  const double origin[3] = {0, 0, 0};
  emitter.EmitParticles(1, origin, nullptr, nullptr, nullptr, nullptr, 1, 1, 1, 0);
  emitter.UpdateInScene(nullptr, 900);
  EXPECT_EQ(emitter.GetParticles().size(), 1u);
  EXPECT_NEAR(emitter.GetParticles()[0].animationTime, 1.8, 1e-6);
  // This brings the age to a full second and the animation to its end at 2. Reaching the limit is
  // enough for removal; the particle does not get one more frame.
  emitter.UpdateInScene(nullptr, 100);
  EXPECT_TRUE(emitter.GetParticles().empty());
}

TEST(ParticleEmitter, ParameterTextsAndClamps) {
  S3DParticleSerializer emitter;
  struct IntegerRow {
    int32_t set, read;
  } blurs[] = {{7, 7}, {4, 4}, {-2, 0}, {INT32_MIN, 0}};
  // Negative counts read back as 0, down to the lowest 32-bit value. 7 is stored unchanged,
  // although rendering draws on at most four history points.
  for (const IntegerRow &row : blurs) {
    emitter.SetIntegerValue(S3DParticleSerializer::indexBlurFrames, row.set);
    EXPECT_EQ(emitter.GetIntegerValue(S3DParticleSerializer::indexBlurFrames), row.read) << row.set;
  }
  // The rows run in order on one emitter, and some rest on the row before: "cube" reads back as
  // "disc" because "disc" was just set, while "spin" resets the rotation although "rotation_3d"
  // was set. Keep that order when adding rows.
  struct TextRow {
    int64_t index;
    const wchar_t *set;
    const wchar_t *read;
  } texts[] = {
      {S3DParticleSerializer::indexRotationType, L"rotation_3d", L"rotation_3d"},
      {S3DParticleSerializer::indexRotationType, L"spin", L"no_rotation"},
      {S3DParticleSerializer::indexRotationType, L"rotation_2d", L"rotation_2d"},
      {S3DParticleSerializer::indexRotationType, nullptr, L"no_rotation"},
      {S3DParticleSerializer::indexEmissionShape, L"disc", L"disc"},
      {S3DParticleSerializer::indexEmissionShape, L"cube", L"disc"},  // unknown shapes are ignored
      {S3DParticleSerializer::indexEmissionShape, L"sphere", L"sphere"},
  };
  for (const TextRow &row : texts) {
    emitter.SetStringValue(row.index, row.set);
    EXPECT_STREQ(emitter.GetStringValue(row.index), row.read) << (row.set != nullptr ? row.set : L"(null)");
  }
  // The acceleration is the direction times the velocity, whichever is set.
  emitter.SetRealValue(S3DParticleSerializer::indexAccelerationVelocity, 2);
  // The velocity of 2 is already set, so this checks that a later direction renews the product:
  // (0, -1, 0) x 2 = (0, -2, 0).
  S3DParticleSerializer::Vector3 down;
  down.v[1] = -1;
  emitter.SetVectorValue(S3DParticleSerializer::indexAccelerationDirection, down);
  // With no attenuation, the particle's speed after one second is the acceleration's work alone: 0
  // - 2 x 1 = -2.
  emitter.SetRealValue(S3DParticleSerializer::indexAttenuation, 0);
  emitter.SetRealValue(S3DParticleSerializer::indexEmissionCount, 0);
  emitter.SetBooleanValue(S3DParticleSerializer::indexUseDuration, true);
  emitter.SetRealValue(S3DParticleSerializer::indexLifeDuration, 10);
  emitter.Particles().push_back(MakeParticle(0, 0, 0));
  emitter.UpdateInScene(nullptr, 1000);
  ASSERT_EQ(emitter.GetParticles().size(), 1u);
  EXPECT_NEAR(emitter.GetParticles()[0].velocity[1], -2, 1e-6);
  // The categories and what does not apply.
  EXPECT_STREQ(emitter.GetParameterCategoryName(3), L"物理設定");
  EXPECT_EQ(emitter.GetParameterCategoryName(4), nullptr);
  EXPECT_FALSE(emitter.IsParameterActive(1));
  EXPECT_TRUE(emitter.IsParameterActive(S3DParticleSerializer::indexBlurFrames));
  EXPECT_EQ(emitter.FindParameter(L"absorb_radius"), S3DParticleSerializer::indexAbsorbRadius);
}

TEST(ParticleEmitter, APathThroughTheAbsorptionSphereIsAbsorbed) {
  // The sphere has radius 0.1 and the path runs at y = 0.05, so it passes 0.05 from the centre.
  // The first row starts and ends outside: a check of the end position alone would miss it, so the
  // frame's whole segment has to be tested.
  struct Row {
    const char *name;
    bool absorb;
    float start, speed;
    bool survives;
  } rows[] = {
      {"through the centre", true, -5, 1000, false},  // from -5 to 11 in one frame
      {"without absorption", false, -5, 1000, true},
      {"short of the sphere", true, -5, 100, true},  // to -3.4
      {"ending inside", true, -0.5f, 31.25f, false},
  };
  for (const Row &row : rows) {
    S3DParticleSerializer emitter;
    MakeQuiet(emitter);
    emitter.SetBooleanValue(S3DParticleSerializer::indexWithAbsorption, row.absorb);
    // Without either pull the path stays straight, and the last row ends at -0.5 + 31.25 x 0.016 =
    // 0.
    emitter.SetRealValue(S3DParticleSerializer::indexAbsorbAccel, 0);
    emitter.SetRealValue(S3DParticleSerializer::indexAbsorbExAccel, 0);
    emitter.SetRealValue(S3DParticleSerializer::indexAbsorbRadius, 0.1);
    emitter.Particles().push_back(MakeParticle(row.start, 0.05f, 0, row.speed));
    emitter.UpdateInScene(nullptr, 16);
    EXPECT_EQ(emitter.GetParticles().size(), row.survives ? 1u : 0u) << row.name;
  }
}

// Absorption pulls towards the emitter where it stands; past the emission area the extra pull
// grows with the distance.
TEST(ParticleEmitter, AbsorptionPullsTowardsTheEmitterAndHarderOutsideItsArea) {
  struct Row {
    const char *name;
    double emitterX;
    float accel, exAccel, startX, velocityX;
  } rows[] = {
      {"towards an emitter placed at x = 5", 5, 10, 0, 0, 1},        // 10 per second for 0.1 s
      {"outside the emission area", 0, 0, 0.5f, 10, -5},            // (0 - 10) x 0.5
      {"inside the emission area", 0, 0, 0.5f, 0.5f, 0},
  };
  for (const Row &row : rows) {
    S3DParticleSerializer emitter;
    MakeQuiet(emitter);
    S3DParticleSerializer::Vector3 at;
    at.v[0] = row.emitterX;
    // The pull aims at the item's position in the scene. With the emitter at 5 and the particle at
    // 0 it points to +x; aimed at the scene's origin, it would have no direction.
    emitter.SetVectorValue(MovenaGL::S3DSceneComposer::ItemCommonSerializer::indexPosition, at);
    emitter.SetBooleanValue(S3DParticleSerializer::indexWithAbsorption, true);
    emitter.SetRealValue(S3DParticleSerializer::indexAbsorbAccel, row.accel);
    emitter.SetRealValue(S3DParticleSerializer::indexAbsorbExAccel, row.exAccel);
    emitter.SetRealValue(S3DParticleSerializer::indexAbsorbRadius, 0.1);
    // The area reaches 1 from the emitter, so a start at 0.5 is inside and one at 10 outside. The
    // extra factor is the same in both rows; the distance makes the difference.
    emitter.SetRealValue(S3DParticleSerializer::indexEmissionScale, 1);
    emitter.Particles().push_back(MakeParticle(row.startX, 0, 0));
    emitter.UpdateInScene(nullptr, 100);
    ASSERT_EQ(emitter.GetParticles().size(), 1u) << row.name;
    EXPECT_NEAR(emitter.GetParticles()[0].velocity[0], row.velocityX, 1e-4) << row.name;
  }
}

// Local-space particles are born around the emitter's own origin, whatever its place; 2D
// rotation gives each a roll and a roll speed, and nothing else.
// A birth drawn by hand from the emitter's generator, in the order the shapes draw: the sphere
// takes its polar angle from the first draw and its turn from the second, the disc its radius,
// turn, then the motion's two angles; speed, spread of the base speed and size follow.
TEST(ParticleEmitter, EachShapeDrawsItsBirthInItsOwnOrder) {
  constexpr double kPi = 3.14159265358979323846;
  // Both shapes start from a new emitter and the same seed, and the draws below must match the
  // emitter's one for one. An added, dropped or swapped draw shifts the values after it.
  for (const wchar_t *shape : {L"sphere", L"disc"}) {
    S3DParticleSerializer emitter;
    emitter.SetStringValue(S3DParticleSerializer::indexEmissionShape, shape);
    emitter.SetRealValue(S3DParticleSerializer::indexEmissionAngle, 40);
    emitter.SetRealValue(S3DParticleSerializer::indexEmissionMinAngle, 10);
    emitter.SetRealValue(S3DParticleSerializer::indexEmissionScale, 2);
    emitter.SetRealValue(S3DParticleSerializer::indexParticleZoomIndefinition, 0.25);
    emitter.SetSeed(99);
    uint32_t seed = 99;
    // This relies on 32-bit unsigned wraparound, and the new state is itself the value returned.
    // From 99 the first value is 99 x 251 + 9685387 = 9710236.
    auto next = [&] { return seed = seed * 251u + 9685387u; };
    // Reads the 32 bits as a signed fraction from -1 up to but not including 1: 0x40000000 gives
    // 0.5 and 0x80000000 gives -1.
    auto S = [](uint32_t x) { return static_cast<int32_t>(x) * (1.0 / 2147483648.0); };
    auto U = [](uint32_t x) { return (x >> 8) * (1.0 / 16777216.0); };
    const double angle = 40 * 0.017453292, minAngle = 10 * 0.017453292;
    double o[3], m[3];
    if (shape[0] == L's') {
      // Declarators are evaluated from left to right, so r1 is the first draw. Two calls of next()
      // within one expression could run in either order.
      const uint32_t r1 = next(), r2 = next();
      // The spread goes both ways around the minimum angle, from -30 to almost 50 degrees. The
      // first draw, 9710236, gives S = 0.0045 and theta = 10.18 degrees.
      const double phi = S(r2) * kPi, theta = S(r1) * angle + minAngle;
      o[0] = m[0] = std::cos(phi) * std::sin(theta);
      o[1] = m[1] = std::sin(phi) * std::sin(theta);
      o[2] = m[2] = std::cos(theta);
    } else {
      const uint32_t r1 = next(), r2 = next(), r3 = next(), r4 = next();
      const double rho = S(r1), psi = S(r2) * kPi, theta = S(r3) * angle + minAngle, phi = S(r4) * kPi;
      o[0] = rho * std::cos(psi);
      o[1] = rho * std::sin(psi);
      o[2] = 0;
      m[0] = std::cos(phi) * std::sin(theta);
      m[1] = std::sin(phi) * std::sin(theta);
      m[2] = std::cos(theta);
    }
    // The emission speed 10 times the speed factor 3, plus the added 1, is 31. The draw takes off
    // up to half, which leaves 15.5 to 31. This line and the next two must keep their order, as
    // each takes one draw.
    const double speed = (1 - U(next()) * 0.5) * (10 * 3.0 + 1);
    const double spread = 1 - U(next()) * 0.5;
    const double size = (1 - U(next()) * 0.25) * 1 * 1.5;
    // +Z as the direction: the emission frame is the identity.
    const double origin[3] = {1, 2, 3}, up[3] = {0, 0, 1}, base[3] = {4, 0, 0};
    emitter.EmitParticles(1, origin, up, base, nullptr, nullptr, 1.5f, 1, 3, 1);
    ASSERT_EQ(emitter.GetParticles().size(), 1u);
    const S3DParticleSerializer::Particle &p = emitter.GetParticles()[0];
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(p.position[k], origin[k] + o[k] * 2 * 1.5, 1e-5) << static_cast<char>(shape[0]) << k;
      EXPECT_NEAR(p.velocity[k], m[k] * speed + spread * base[k], 1e-4) << static_cast<char>(shape[0]) << k;
    }
    EXPECT_NEAR(p.size, size, 1e-6) << static_cast<char>(shape[0]);
  }
}

TEST(ParticleEmitter, LocalSpaceBirthsAndTwoDimensionalRotation) {
  S3DParticleSerializer emitter;
  MakeQuiet(emitter);
  emitter.SetSeed(7);
  S3DParticleSerializer::Vector3 at;
  at.v[0] = 5;
  emitter.SetVectorValue(MovenaGL::S3DSceneComposer::ItemCommonSerializer::indexPosition, at);
  emitter.SetBooleanValue(S3DParticleSerializer::indexLocalSpaceParticle, true);
  emitter.SetStringValue(S3DParticleSerializer::indexRotationType, L"rotation_2d");
  emitter.SetRealValue(S3DParticleSerializer::indexRotationSpeed, 90);
  emitter.SetRealValue(S3DParticleSerializer::indexEmissionSpeed, 0);
  emitter.SetRealValue(S3DParticleSerializer::indexEmissionScale, 1);
  emitter.SetRealValue(S3DParticleSerializer::indexEmissionCount, 1000);
  emitter.UpdateInScene(nullptr, 16);
  ASSERT_GE(emitter.GetParticles().size(), 16u);
  bool turning = false;
  for (const S3DParticleSerializer::Particle &p : emitter.GetParticles()) {
    // The emitter stands at x = 5, so births in scene space would lie between 4 and 6. Staying
    // within 1 of zero shows that its position is left out.
    EXPECT_LE(std::fabs(p.position[0]), 1.001f);
    EXPECT_EQ(p.angles[0], 0.0f);
    EXPECT_EQ(p.angularVelocities[1], 0.0f);
    EXPECT_LE(std::fabs(p.angularVelocities[2]), static_cast<float>(M_PI / 2) + 1e-6f);
    // The bounds above would also hold with no rotation at all, so at least one particle must have
    // both a roll and a roll speed.
    turning |= p.angularVelocities[2] != 0.0f && p.angles[2] != 0.0f;
  }
  EXPECT_TRUE(turning);
}

// A scene whose geometry is the plane y = 0, facing up.
class FloorScene : public MovenaGL::S3DScene {
 public:
  // A hit needs a start strictly above the plane and an end on or below it. The divisor start[1] -
  // end[1] is then positive, and a segment that starts on the plane is no hit. On a miss the
  // result is left untouched.
  bool HitTestSegment(const double start[3], const double end[3], Result &result, float) override {
    if (!(start[1] > 0 && end[1] <= 0)) return false;
    const double t = start[1] / (start[1] - end[1]);
    for (int i = 0; i < 3; ++i) result.worldPoint[i] = static_cast<float>(start[i] + t * (end[i] - start[i]));
    result.worldNormal[0] = 0;
    result.worldNormal[1] = 1;
    result.worldNormal[2] = 0;
    return true;
  }
};

TEST(ParticleEmitter, ACollisionReflectsByTheReactionOrEndsTheParticle) {
  FloorScene scene;
  for (bool extinction : {false, true}) {
    S3DParticleSerializer emitter;
    MakeQuiet(emitter);
    emitter.SetBooleanValue(S3DParticleSerializer::indexWithCollision, true);
    emitter.SetBooleanValue(S3DParticleSerializer::indexWithExtinction, extinction);
    emitter.SetRealValue(S3DParticleSerializer::indexReaction, 0.5);
    // In 0.1 s the path would lead from (0, 1) to (0.3, -9); it meets the plane at t = 1 / 10,
    // where x = 0.03.
    emitter.Particles().push_back(MakeParticle(0, 1, 0, 3, -100, 0));
    emitter.UpdateInScene(&scene, 100);
    if (extinction) {
      EXPECT_TRUE(emitter.GetParticles().empty());
      continue;
    }
    ASSERT_EQ(emitter.GetParticles().size(), 1u);
    const S3DParticleSerializer::Particle &p = emitter.GetParticles()[0];
    EXPECT_NEAR(p.position[1], 0, 1e-6);  // at the hit point
    EXPECT_NEAR(p.position[0], 0.03, 1e-5);
    // v - (1 + 0.5)(v . n) n: (3, -100) becomes (3, 50).
    EXPECT_NEAR(p.velocity[0], 3, 1e-5);
    EXPECT_NEAR(p.velocity[1], 50, 1e-4);
  }
}

TEST(ParticleEmitter, AParticleStopsOnASceneColliderWhereItIsAndBouncesOffItsSurface) {
  // A sphere of radius 2 at (10, 0, 0) in the scene's static set: the contact is in scene space,
  // not in the sphere's own unit frame, and the normal is the sphere's outward one.
  MovenaGL::S3DScene scene;
  const float centre[3] = {10, 0, 0};
  scene.GetStaticCollision().AddSolidSphere(centre, 1, 2.0f);
  // At x = 11 the particle is 1 beside the centre, so it meets the surface at height sqrt(4 - 1) =
  // sqrt(3). There v . n is about -86.6, which gives a new velocity of about (64.95, 12.5).
  const float h = std::sqrt(3.0f);
  const struct {
    const char *name;
    float x;
    float at[2], velocity[2];
  } rows[] = {
      {"on top", 10, {10, 2}, {0, 50}},
      // n = (0.5, h / 2): v - 1.5 (v . n) n with v = (0, -100).
      {"off the top", 11, {11, h}, {75 * h / 2, 150 * 0.75f - 100}},
  };
  for (const auto &row : rows) {
    S3DParticleSerializer emitter;
    MakeQuiet(emitter);
    emitter.SetBooleanValue(S3DParticleSerializer::indexWithCollision, true);
    emitter.SetRealValue(S3DParticleSerializer::indexReaction, 0.5);
    emitter.Particles().push_back(MakeParticle(row.x, 5, 0, 0, -100, 0));
    emitter.UpdateInScene(&scene, 100);
    ASSERT_EQ(emitter.GetParticles().size(), 1u) << row.name;
    const S3DParticleSerializer::Particle &p = emitter.GetParticles()[0];
    EXPECT_NEAR(p.position[0], row.at[0], 1e-3) << row.name;
    EXPECT_NEAR(p.position[1], row.at[1], 1e-3) << row.name;
    EXPECT_NEAR(p.velocity[0], row.velocity[0], 1e-2) << row.name;
    EXPECT_NEAR(p.velocity[1], row.velocity[1], 1e-2) << row.name;
  }
}

TEST(ParticleEmitter, EmissionStopsAtTheCap) {
  S3DParticleSerializer emitter;
  emitter.SetBooleanValue(S3DParticleSerializer::indexUseDuration, true);
  emitter.SetRealValue(S3DParticleSerializer::indexLifeDuration, 1e9);
  // Rates that ask for nothing emit nothing.
  for (double rate : {std::nan(""), -1.0, -HUGE_VAL}) {
    // NaN compares false with everything, so a check such as rate < 0 would not stop it.
    emitter.SetRealValue(S3DParticleSerializer::indexEmissionCount, rate);
    emitter.UpdateInScene(nullptr, 1000);
    EXPECT_TRUE(emitter.GetParticles().empty()) << rate;
  }
  // 10^9 a second asks for gigabytes; the emitter holds the cap and drops the rest.
  emitter.SetRealValue(S3DParticleSerializer::indexEmissionCount, 1e9);
  emitter.UpdateInScene(nullptr, 16);
  EXPECT_EQ(emitter.GetParticles().size(), S3DParticleSerializer::kMaxParticles);
  const double origin[3] = {0, 0, 0};
  // The list is already full, and its size plus 2^64 - 1 would wrap to one less than the size,
  // which looks like it fits. The count has to be held against the room left instead.
  emitter.EmitParticles(UINT64_MAX, origin, nullptr, nullptr, nullptr, nullptr, 1, 1, 1, 0);
  EXPECT_EQ(emitter.GetParticles().size(), S3DParticleSerializer::kMaxParticles);
  // A rate past 2^64 a frame counts as the cap, not as a wrapped count.
  emitter.Particles().resize(10);
  emitter.SetRealValue(S3DParticleSerializer::indexEmissionCount, 1e30);
  // Converting a double too large for the integer type is undefined in C++, so the limit has to
  // come before the conversion.
  EXPECT_EQ(emitter.DrawCount(1e30), S3DParticleSerializer::kMaxParticles);
}

TEST(ParticleEmitter, TheSerialNeverHandsOutZero) {
  S3DParticleSerializer emitter;
  emitter.SetNextSerial(UINT64_MAX);
  const double origin[3] = {0, 0, 0};
  // The first particle takes 2^64 - 1. The next value would wrap to 0, which is skipped, so the
  // second gets 1.
  emitter.EmitParticles(2, origin, nullptr, nullptr, nullptr, nullptr, 1, 1, 1, 0);
  EXPECT_EQ(emitter.GetParticles()[1].serial, 1);
}

}  // namespace

namespace {

TEST(ParticleItems, ScenesMakeThemByTag) {
  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<MovenaGL::S3DSceneComposer::ItemSerializer> emitter(manager.CreateItem(L"particle_emitter"));
  std::unique_ptr<MovenaGL::S3DSceneComposer::ItemSerializer> shooter(manager.CreateItem(L"particle_shooter"));
  ASSERT_NE(emitter, nullptr);
  ASSERT_NE(shooter, nullptr);
  // This is a second view of the object that the unique_ptr owns, so it must not be deleted or
  // outlive it.
  auto *made = BSLCast<S3DParticleSerializer>(static_cast<BSLObject *>(emitter.get()));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRenderClass(), 2);  // "prerender"
  EXPECT_NE(made->MovenaGL::S3DScene::Item::GetItemFlags() & MovenaGL::sceneItemUpdate, 0u);
  EXPECT_STREQ(made->GetStringValue(S3DParticleSerializer::indexEmissionShape), L"sphere");
  EXPECT_NEAR(made->GetRealValue(S3DParticleSerializer::indexAccelerationVelocity), 9.8, 1e-12);
  EXPECT_NE(BSLCast<S3DParticleShootSerializer>(static_cast<BSLObject *>(shooter.get())), nullptr);
}

}  // namespace
