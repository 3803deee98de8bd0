// The track of a rotation parameter: quaternions blend spherically along the ease curve and leave as matrices, from
// a frame table or, when the table is stale, from the keyframes.
#pragma once

#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/sequencer/s3d_track_values.h"

namespace MovenaGL {

class S3DSceneComposer::RotationSequencer : public S3DSceneComposer::Sequencer {
  BSL_DECLARE_RUNTIME_CLASS(RotationSequencer)

 public:
  RotationSequencer();

  Matrix3 GetMatrixValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void InsertKeyFrame(int64_t index, const KeyFrame &keyframe) override;
  void RemoveKeyFrame(int64_t index) override;
  void UpdateAllFrameValues() override;
  void SwapKeyFrame(int64_t a, int64_t b) override;
  uint32_t ReadSequenceXML(const SSystem::SXMLDocument &element, int32_t type) override;
  uint32_t WriteSequenceXML(SSystem::SXMLDocument &element, int32_t type) override;
  Matrix3 GetFrameMatrix(double frame) override;
  uint32_t PrepareFrameTable(int32_t firstFrame, int64_t count) override;
  uint32_t SetFrameMatrix(int32_t frame, const Matrix3 &value) override;
  Sequencer *Duplicate() const override;

  bool IsTableValid() const { return values_.tableValid; }

 private:
  RotationSequencer(const RotationSequencer &other) = default;
  // The value between keyframes c and c + 1 (or of a keyframe) at a whole frame.
  S3DTrackValues<4>::Value KeyFrameValueAt(double n) const;

  S3DTrackValues<4> values_;
};

}  // namespace MovenaGL
