/*
 * Evaluates the given sequencers at whole frame numbers 0, 1, 2 and so on, and packs each sample
 * into a row-major 4x4 float matrix. The upper 3x3 part is the rotation with its columns scaled by
 * zoom, and the fourth column is the offset from the bone's rest position. Weights go into a
 * parallel array under the same frame index.
 */
#include "scene3d/mesh_editor/baker/s3d_bake_animation_track.h"

#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/model/s3d_model_bone_space.h"

namespace MovenaGL {

std::unique_ptr<S3DModelPose::AnimationEntry> BuildBakeAnimationTrack(
    const S3DSceneComposer::CompositionInfo &composition, S3DModelBoneSpace &bone,
    S3DSceneComposer::Sequencer *position, S3DSceneComposer::Sequencer *rotation,
    S3DSceneComposer::Sequencer *zoom, S3DSceneComposer::Sequencer *weight) {
  // A weight track alone does not make an entry.
  if (position == nullptr && rotation == nullptr && zoom == nullptr) return nullptr;
  // A zero or negative total gives an entry with empty arrays, not null. A total of 5,000,000 is
  // cut to 4,194,304.
  const int64_t total = composition.totalFrames;
  // The caller refuses larger counts before it sizes anything; this is the last guard.
  const uint64_t frames = total <= 0 ? 0 : static_cast<uint64_t>(total) > kMaxBakeFrames ? kMaxBakeFrames
                                                                                        : static_cast<uint64_t>(total);
  auto entry = std::make_unique<S3DModelPose::AnimationEntry>();
  entry->matrixTrack.assign(frames, {});
  if (weight != nullptr) entry->physicsBlendTrack.assign(frames, 0.0f);
  const double *rest = bone.GetPosition();
  const float restF[3] = {static_cast<float>(rest[0]), static_cast<float>(rest[1]), static_cast<float>(rest[2])};
  for (uint64_t i = 0; i < frames; ++i) {
    const double frame = static_cast<double>(i);
    S3DSceneComposer::Matrix3 r;
    if (rotation != nullptr) r = rotation->GetFrameMatrix(frame);
    float m[9];
    for (int k = 0; k < 9; ++k) m[k] = static_cast<float>(r.m[k]);
    // Zoom multiplies columns, so scaling acts before rotation: a zoom of (2, 1, 1) doubles m[0],
    // m[3] and m[6].
    if (zoom != nullptr) {
      const S3DSceneComposer::Vector3 z = zoom->GetFrameVector(frame);
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[row * 3 + col] *= static_cast<float>(z.v[col]);
    }
    float t[3] = {0, 0, 0};
    if (position != nullptr) {
      const S3DSceneComposer::Vector3 p = position->GetFrameVector(frame);
      // Stored relative to rest: with rest x at 10 and sampled x at 12 the track holds 2. Without
      // a position track the offset stays 0.
      for (int k = 0; k < 3; ++k) t[k] = static_cast<float>(p.v[k]) - restF[k];
    }
    std::array<float, 16> &out = entry->matrixTrack[i];
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) out[row * 4 + col] = m[row * 3 + col];
      out[row * 4 + 3] = t[row];
    }
    out[12] = out[13] = out[14] = 0.0f;
    out[15] = 1.0f;
    if (weight != nullptr) entry->physicsBlendTrack[i] = static_cast<float>(weight->GetFrameScalar(frame));
  }
  return entry;
}

}  // namespace MovenaGL
