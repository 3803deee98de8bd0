// The spring-mass pendulum of a bone space: the bone's tip, at rest at its handle in the frame
// the bone is linked to, reacts to that frame's motion, springs back to its rest length and
// direction, loses speed, is pushed out of the scene's collision and keeps within its bend
// limit. The bone then shows the rotation from its rest direction to the simulated tip.
#pragma once

#include <cstdint>

#include "common/movenagl/render/context/s3d_quaternion.h"
#include "scene3d/model/s3d_phys_material_param.h"

namespace MovenaGL {

class S3DCollider;

struct S3DBonePhysicsState {
  bool physicsReady = false;  // false: initialised by the next step
  double tipPosition[3] = {0, 0, 1};  // link-frame axes, from the bone's origin
  double tipVelocity[3] = {0, 0, 0};  // world axes, per second
  double frameMotion[3] = {0, 0, 0};  // what the frame's motion gave the tip last step
  double lastLinkMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double lastLinkPosition[3] = {0, 0, 0};
  uint64_t contactFrames = 0;  // steps that still count as touching
  double contactNormal[3] = {0, 0, 1};
};

// Where the bone sits in the step: its link frame (G, P) and its own position p in that frame.
struct S3DBonePhysicsFrame {
  double matrix[9];
  double position[3];
  double ownPosition[3];
};

// How many steps a contact counts as touching.
inline constexpr uint64_t kBoneContactFrames = 4;

// One step of dt seconds. The parent's state, when the parent is a physics bone too, takes the
// reaction of this bone's spring; the collider (null: none) pushes the tip out. Answers the
// rotation the bone shows.
S3DQuaternion S3DStepBonePhysics(S3DBonePhysicsState &state, const S3DPhysMaterialParam &material,
                                 const double handle[3], const S3DBonePhysicsFrame &frame, double dt,
                                 S3DCollider *collider, S3DBonePhysicsState *parent);

// The collision query's excluded classes for a stored mask word: the scene classes sit below bit
// 22, so the word's 22 low bits move above them (44 bits in all).
inline uint64_t BonePhysicsExcludedClasses(uint32_t maskWord) {
  return maskWord == 0 ? 0 : (uint64_t{maskWord} & 0x3FFFFF) << 22;
}

}  // namespace MovenaGL
