// The track of a real parameter: eased linear or natural-spline curves precomputed into a
// table of one value a frame, rebuilt on demand.
#pragma once

#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/sequencer/s3d_track_values.h"

namespace MovenaGL {

class S3DSceneComposer::ScalarSequencer : public S3DSceneComposer::Sequencer {
  BSL_DECLARE_RUNTIME_CLASS(ScalarSequencer)

 public:
  ScalarSequencer() : Sequencer(interpolationLinear) {}

  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void InsertKeyFrame(int64_t index, const KeyFrame &keyframe) override;
  void RemoveKeyFrame(int64_t index) override;
  void SwapKeyFrame(int64_t a, int64_t b) override;
  void UpdateAllFrameValues() override;
  uint32_t ReadSequenceXML(const SSystem::SXMLDocument &element, int32_t type) override;
  uint32_t WriteSequenceXML(SSystem::SXMLDocument &element, int32_t type) override;
  double GetFrameScalar(double frame) override;
  uint32_t PrepareFrameTable(int32_t firstFrame, int64_t count) override;
  uint32_t SetFrameScalar(int32_t frame, double value) override;
  Sequencer *Duplicate() const override;

  bool IsTableValid() const { return values_.tableValid; }

 private:
  ScalarSequencer(const ScalarSequencer &other) = default;

  S3DTrackValues<1> values_;
};

}  // namespace MovenaGL
