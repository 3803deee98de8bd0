// The simulation of the inertial poser: each chosen bone's tip is a point mass on a damped
// spring that pulls it back to where the pose puts it, pushed by the change of the motion that
// carries it and kept within a cone around its posed direction. The result is laid over the
// bones' local rotations every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/string/s_string.h"

namespace MovenaGL {

class S3DModelBoneSpace;
class S3DModelBuffer;

class S3DBasicInertialPoser {
 public:
  struct BoneState {
    double direction[3];  // the simulated tip in the bone's frame
    double velocity[3];   // global axes, per second
    double unused6[3];
    double carried[3];    // smoothed velocity with which the motion carries the tip
    double matrix[9];     // the bone's model-space frame at the last step
    double position[3];
    double unused24[7];
    double local[9];      // the local rotation this poser last wrote
  };

  // Words beyond this many bones are refused: counts come from files and scripts.
  static constexpr uint32_t kMaxBones = 256;

  // Makes the bone and state arrays as long as the names and looks each name up in the model.
  void BindBones();
  // One frame: captures the bones after a reset, re-applies the last rotations when no time
  // passed, else moves every tip by the time gathered. The frame is the model root's in the
  // scene.
  void Step(const double frameMatrix[9], const double framePosition[3], S3DModelBuffer *model);

  double freeAngle = 5.0;
  double attenuation = 0.2;
  double hardness = 0.05;
  double effect = 0.3;
  std::vector<SSystem::SString> boneNames;
  S3DModelBuffer *model = nullptr;
  std::vector<S3DModelBoneSpace *> bones;
  std::vector<BoneState> states;
  double currentMatrix[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  double currentPosition[3] = {0, 0, 0};
  double previousMatrix[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  double previousPosition[3] = {0, 0, 0};
  double spare[6] = {0, 0, 0, 0, 0, 0};
  bool resetRequest = true;
  double elapsed = 0;

 private:
  void Capture(const double frameMatrix[9], const double framePosition[3]);
  void StepBone(S3DModelBoneSpace *bone, BoneState &state, double dt);
};

static_assert(sizeof(S3DBasicInertialPoser::BoneState) == 40 * sizeof(double));
static_assert(offsetof(S3DBasicInertialPoser::BoneState, carried) == 9 * sizeof(double));
static_assert(offsetof(S3DBasicInertialPoser::BoneState, matrix) == 12 * sizeof(double));
static_assert(offsetof(S3DBasicInertialPoser::BoneState, local) == 31 * sizeof(double));

}  // namespace MovenaGL
