// Samples a baked bone's position, rotation and zoom tracks once per composition frame into a
// pose animation entry.
#pragma once

#include <memory>

#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/model/pose/s3d_model_pose.h"

namespace MovenaGL {

class S3DModelBoneSpace;

// Frames sampled at most into one entry: the frame count of a damaged file would otherwise
// size the arrays.
constexpr uint64_t kMaxBakeFrames = uint64_t{1} << 22;

// Null when all three transform tracks are absent. `weight`, when given, fills the per-frame
// float array.
std::unique_ptr<S3DModelPose::AnimationEntry> BuildBakeAnimationTrack(
    const S3DSceneComposer::CompositionInfo &composition, S3DModelBoneSpace &bone,
    S3DSceneComposer::Sequencer *position, S3DSceneComposer::Sequencer *rotation,
    S3DSceneComposer::Sequencer *zoom, S3DSceneComposer::Sequencer *weight);

}  // namespace MovenaGL
