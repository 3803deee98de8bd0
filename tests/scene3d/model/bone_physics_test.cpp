#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/skeleton/s3d_phys_material_presets.h"
#include "scene3d/model/skeleton/s3d_rotation_between_vectors.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DPhysMaterialParam;

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double kZero[3] = {0, 0, 0};

double Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double AngleBetween(const double a[3], const double b[3]) {
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (Length(a) * Length(b));
  return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / M_PI;
}

class BonePhysicsTest : public model_test::ModelTest {
 protected:
  // A physics bone whose rest handle points up one unit, with nothing acting on it.
  static void MakeQuiet(S3DModelBoneSpace &bone) {
    bone.boneFlags = S3DModelBoneSpace::bonePhysics;
    bone.boneHandle[1] = 1;
    std::memcpy(bone.physicsState.handle, bone.boneHandle, sizeof(bone.boneHandle));
    S3DPhysMaterialParam &p = bone.physics;
    p.attenuation = 0;
    p.hardness = 0;
    p.effect = 0;
    p.limited_angle = 0;
    p.elasticity = 0;
    p.shrinkable = 0;
    p.min_stretch = 0.5;
    p.max_stretch = 2;
  }
  static void Step(S3DModelBoneSpace &bone, double dt, const S3DModelBoneSpace::PhysicsFrame &frame = {},
                   const S3DModelBoneSpace::PhysicsCollisionContext *context = nullptr) {
    S3DModelBoneSpace::StepPhysics(dt, &bone, frame, bone.physics, kIdentity, kZero, context);
  }
  // A quiet bone with a touching radius, stepped once against a collision set.
  static void StepTouching(S3DModelBoneSpace &bone, MovenaGL::S3DCollision &collision, uint32_t group) {
    MakeQuiet(bone);
    bone.physics.collision_radius = 0.1;
    bone.physics.frictional_resistance = 0.5;
    S3DModelBoneSpace::PhysicsCollisionContext context;
    context.collider = &collision;
    context.group = group;
    Step(bone, 1.0 / 60, {}, &context);
  }
};

TEST_F(BonePhysicsTest, RotationsBetweenDirections) {
  struct Row {
    const char *name;
    double from[3], to[3];
    double expected[9];
  };
  const Row rows[] = {
      {"X onto Y: a quarter turn about Z", {1, 0, 0}, {0, 1, 0}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {"opposite along X: a half turn about Y", {1, 0, 0}, {-2, 0, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
      {"opposite along Y: a half turn about Z", {0, 1, 0}, {0, -1, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
      {"parallel of other lengths", {0, 0, 1}, {0, 0, 5}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"short perpendicular inputs", {1e-5, 0, 0}, {0, 1e-5, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"a zero input", {0, 0, 0}, {0, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
  };
  for (const Row &row : rows) {
    double R[9];
    MovenaGL::S3DMakeRotationBetweenVectors(R, row.from, row.to);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(R[i], row.expected[i], 1e-12) << row.name << " element " << i;
  }
  // (1, 2, 3) onto its opposite: symmetric, f turned onto −f.
  const double f[3] = {1, 2, 3}, g[3] = {-1, -2, -3};
  double R[9], turned[3];
  MovenaGL::S3DMakeRotationBetweenVectors(R, f, g);
  for (int r = 0; r < 3; ++r) {
    turned[r] = R[r * 3] * f[0] + R[r * 3 + 1] * f[1] + R[r * 3 + 2] * f[2];
    EXPECT_NEAR(turned[r], g[r], 1e-12);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(R[r * 3 + c], R[c * 3 + r], 1e-12);
  }
}

TEST_F(BonePhysicsTest, PresetsAreFoundByTheirNames) {
  const S3DPhysMaterialParam *cloth = MovenaGL::FindPhysMaterialPreset(u"[@preset:布（厚手）]");
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(cloth, &MovenaGL::kPhysMaterialPresets[4]);
  const double got[] = {cloth->attenuation, cloth->shrinkable, cloth->elasticity,
                        cloth->min_stretch, cloth->max_stretch, cloth->hardness};
  const double want[] = {0.997, 0.7, 0.7, 0.95, 1.05, 0.13};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << i;
  EXPECT_EQ(cloth->effect, 0.5);
  EXPECT_EQ(cloth->frictional_resistance, 0.001);
  EXPECT_EQ(MovenaGL::FindPhysMaterialPreset(u"[@preset:板金]"), &MovenaGL::kPhysMaterialPresets[0]);
  EXPECT_EQ(MovenaGL::FindPhysMaterialPreset(u"[@preset:フィルム]"), &MovenaGL::kPhysMaterialPresets[6]);
  EXPECT_EQ(MovenaGL::FindPhysMaterialPreset(u"[@preset:布]"), nullptr);
}

TEST_F(BonePhysicsTest, HandlesRebuildTheOrientation) {
  // Weight 1 and the rest handle: the identity, whatever the bone held.
  S3DModelBoneSpace bone;
  const double tilted[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  bone.SetMatrix(tilted);
  bone.changedFlags = 0;
  const double rest[3] = {0, 1, 0};
  double handle[3] = {0, 1, 0};
  bone.ApplyHandle(1, rest, handle);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(bone.GetMatrix()[i], kIdentity[i], 1e-12) << i;
  EXPECT_EQ(bone.changedFlags, 0u);
  // A handle twice as long: a stretch along it.
  double along[3] = {0, 2, 0};
  bone.ApplyHandle(1, rest, along);
  const double stretched[9] = {1, 0, 0, 0, 2, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(bone.GetMatrix()[i], stretched[i], 1e-12) << i;
}

TEST_F(BonePhysicsTest, TinyStepsMoveNothing) {
  S3DModelBoneSpace bone;
  MakeQuiet(bone);
  bone.physics.effect = 1;
  bone.physicsState.velocity[0] = 3;
  bone.physicsState.handle[0] = std::sqrt(0.5);  // off the rest direction
  bone.physicsState.handle[1] = std::sqrt(0.5);
  S3DModelBoneSpace::PhysicsFrame frame;
  frame.gravity[1] = -9.8;
  const S3DModelBoneSpace::PhysicsState before = bone.physicsState;
  for (const double dt : {1e-7, 0.0, -1.0, std::nan("")}) {
    Step(bone, dt, frame);
    EXPECT_EQ(std::memcmp(&bone.physicsState, &before, sizeof(before)), 0) << dt;
  }
  // The orientation follows the handle: the rest tip now points along (1, 1, 0).
  const double *m = bone.GetMatrix();
  const double restTip[3] = {m[1], m[4], m[7]};
  const double expected[3] = {1, 1, 0};
  EXPECT_NEAR(AngleBetween(restTip, expected), 0, 1e-9);
}

TEST_F(BonePhysicsTest, TheHandleKeepsItsRestItsStretchAndItsAngle) {
  // Nothing acting: the handle stays.
  S3DModelBoneSpace quiet;
  MakeQuiet(quiet);
  for (int i = 0; i < 10; ++i) Step(quiet, 1.0 / 60);
  EXPECT_NEAR(quiet.physicsState.handle[0], 0, 1e-12);
  EXPECT_NEAR(quiet.physicsState.handle[1], 1, 1e-12);

  // Stretched past max_stretch: pulled back to exactly that length.
  S3DModelBoneSpace stretched;
  MakeQuiet(stretched);
  stretched.physics.max_stretch = 1.05;
  stretched.physics.elasticity = 0;
  stretched.physicsState.handle[1] = 3;
  stretched.physicsState.velocity[1] = 50;  // still moving outwards
  Step(stretched, 1.0 / 60);
  EXPECT_NEAR(Length(stretched.physicsState.handle), 1.05, 1e-12);

  // limited_angle 120 with wp = 1: at most 60° from the target direction.
  S3DModelBoneSpace bent;
  MakeQuiet(bent);
  bent.physics.limited_angle = 120;
  bent.previousPhysicsWeight = 1;
  bent.physicsState.handle[0] = 1;
  bent.physicsState.handle[1] = -0.2;  // about 101° away
  Step(bent, 1.0 / 60);
  EXPECT_NEAR(AngleBetween(bent.physicsState.handle, bent.boneHandle), 60, 1e-9);
  EXPECT_NEAR(Length(bent.physicsState.handle), std::sqrt(1.04), 1e-12);

  // Gravity pulls a free tip down, and a child steps from its parent's frame.
  S3DModelBoneSpace root;
  MakeQuiet(root);
  auto *child = new S3DModelBoneSpace;
  MakeQuiet(*child);
  child->physics.effect = 1;
  root.AddChildSpace(child);
  S3DModelBoneSpace::PhysicsFrame frame;
  frame.gravity[0] = 10;
  Step(root, 0.1, frame);
  EXPECT_EQ(root.physicsState.handle[0], 0);  // effect 0
  EXPECT_GT(child->physicsState.handle[0], 0);
  root.DetachChildSpace(child);
  delete child;
}

TEST_F(BonePhysicsTest, ATipTouchingAPlaneOfACollisionSetIsPushedOff) {
  // The plane x = 0.05 facing -x, two triangles; the tip (0, 1, 0) lies 0.05 from it.
  MovenaGL::S3DCollision collision;
  const float corners[16] = {0.05f, -5, -5, 0, 0.05f, 5, -5, 0, 0.05f, 5, 5, 0, 0.05f, -5, 5, 0};
  const uint32_t indices[6] = {0, 2, 1, 0, 3, 2};
  ASSERT_EQ(collision.AddIndexedPrimitiveList(nullptr, 0, 4, 6, 4, corners, nullptr, nullptr, nullptr, indices), 0);
  S3DModelBoneSpace bone;
  StepTouching(bone, collision, 0xFFFFFFFF);  // every user class, as a model's own collider set is queried
  EXPECT_EQ(bone.physicsState.contactCountdown, 4);
  EXPECT_LT(bone.physicsState.handle[0], 0);  // away from the plane
  EXPECT_NEAR(Length(bone.physicsState.handle), 1, 1e-9);
  EXPECT_NEAR(std::fabs(bone.physicsState.contactNormal[0]), 1, 1e-6);
  // The countdown then runs out by one a step while nothing is touched.
  S3DModelBoneSpace::PhysicsCollisionContext empty;
  MovenaGL::S3DCollision nothing;
  empty.collider = &nothing;
  Step(bone, 1.0 / 60, {}, &empty);
  EXPECT_EQ(bone.physicsState.contactCountdown, 3);
}

TEST_F(BonePhysicsTest, ATipInsideAColliderIsPushedOut) {
  MovenaGL::S3DCollision collision;
  const float centre[3] = {0.4f, 1, 0};
  ASSERT_EQ(collision.AddSolidSphere(centre, 1, 0.5f), 0);
  S3DModelBoneSpace::PhysicsCollisionContext context;
  context.collider = &collision;
  context.group = 0xFFFF;

  struct Row {
    const char *name;
    uint32_t flags;
    bool withContext;
    int64_t countdown;
  };
  for (const Row row : {Row{"pushed out", S3DModelBoneSpace::bonePhysics, true, 4},
                        Row{"no collision", S3DModelBoneSpace::bonePhysics | S3DModelBoneSpace::boneNoCollision, true, 0},
                        Row{"no context", S3DModelBoneSpace::bonePhysics, false, 0}}) {
    S3DModelBoneSpace bone;
    MakeQuiet(bone);
    bone.boneFlags = row.flags;
    bone.physics.collision_radius = 0.1;
    bone.physics.frictional_resistance = 0.5;
    // The tip (0, 1, 0) lies inside the sphere, 0.4 from its centre.
    Step(bone, 1.0 / 60, {}, row.withContext ? &context : nullptr);
    EXPECT_EQ(bone.physicsState.contactCountdown, row.countdown) << row.name;
    const double tipToCentre = std::hypot(bone.physicsState.handle[0] - centre[0],
                                          bone.physicsState.handle[1] - centre[1], bone.physicsState.handle[2]);
    if (row.countdown == 4) {
      EXPECT_GE(tipToCentre, 0.5 - 1e-6) << row.name;
    } else {
      EXPECT_NEAR(tipToCentre, 0.4, 1e-6) << row.name;
    }
  }
}

TEST_F(BonePhysicsTest, AColliderPlacedByItsFramePushesTheTipOutWhereItStands) {
  // The sphere of the test above, put in place by the set's transformation as model markers
  // are: its contacts come in its own frame and are taken into the set's.
  MovenaGL::S3DCollision collision;
  const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1}, at[3] = {0.4, 1, 0};
  collision.AppendMatrixTransformation(turn, at, nullptr, 0);
  const float origin[3] = {0, 0, 0};
  ASSERT_EQ(collision.AddSolidSphere(origin, 1, 0.5f), 0);
  S3DModelBoneSpace bone;
  StepTouching(bone, collision, 0xFFFF);
  EXPECT_EQ(bone.physicsState.contactCountdown, 4);
  const double *h = bone.physicsState.handle;
  EXPECT_GE(std::hypot(h[0] - at[0], h[1] - at[1], h[2]), 0.5 - 1e-6);
  EXPECT_LT(h[0], 0);  // away from the centre, on the side the tip was
  EXPECT_NEAR(std::fabs(bone.physicsState.contactNormal[0]), 1, 1e-6);
}

}  // namespace
