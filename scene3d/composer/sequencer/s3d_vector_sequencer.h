// The track of a three-real parameter (position, direction, zoom, colour): linear, natural
// spline or Bezier curves between keyframes, evaluated from a frame table rebuilt on demand.
#pragma once

#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/sequencer/s3d_track_values.h"

namespace MovenaGL {

class S3DSceneComposer::VectorSequencer : public S3DSceneComposer::Sequencer {
  BSL_DECLARE_RUNTIME_CLASS(VectorSequencer)

 public:
  explicit VectorSequencer(int32_t interpolation);

  Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void InsertKeyFrame(int64_t index, const KeyFrame &keyframe) override;
  void RemoveKeyFrame(int64_t index) override;
  void UpdateAllFrameValues() override;
  void SwapKeyFrame(int64_t a, int64_t b) override;
  uint32_t ReadSequenceXML(const SSystem::SXMLDocument &element, int32_t type) override;
  uint32_t WriteSequenceXML(SSystem::SXMLDocument &element, int32_t type) override;
  Vector3 GetFrameVector(double frame) override;
  uint32_t PrepareFrameTable(int32_t firstFrame, int64_t count) override;
  uint32_t SetFrameVector(int32_t frame, const Vector3 &value) override;
  Sequencer *Duplicate() const override;
  // Fills the table for the segments of keyframes first .. last.
  virtual void ComputeFrameValues(uint64_t first, uint64_t last);

  bool IsTableValid() const { return values_.tableValid; }
  uint32_t GetSlotCount() const { return static_cast<uint32_t>(values_.slots.size()); }

 private:
  VectorSequencer(const VectorSequencer &other) = default;
  bool HasBezierSlots() const override { return true; }

  S3DTrackValues<3> values_;
};

}  // namespace MovenaGL
